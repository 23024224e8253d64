// Lines typed at a Linux terminal, read with libedit: the usual editing
// keys, file and folder names completed with Tab, and the lines typed before
// in this run recalled with Up and Down. Nothing is kept after the run.
#ifndef MZINSPECT_LINE_EDITOR_H
#define MZINSPECT_LINE_EDITOR_H

#include <cstddef>

// Once, when standard input and output are both a terminal; false where
// libedit (libedit.so.2) cannot be loaded, and lines are read as they come.
bool start_line_editor();

// Shows the prompt and reads an edited line into buffer (size bytes) with
// its line end; a line longer than the buffer comes in parts, and the prompt
// is shown only for a new line. Returns the length, 0 at the end of input.
std::size_t read_edited_line(const char *prompt, char *buffer, std::size_t size);

#endif
