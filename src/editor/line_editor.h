// Lines typed at a Linux terminal (terminal.h keeps its modes). Where the
// terminal can move its cursor, lines are edited here with GNU readline's
// keys (edit_state.h), drawn as they change (drawing.h), with file and
// folder names completed by Tab (completion_screen.h); elsewhere they are
// taken as typed. The loop: a key read (keys.h), applied, its outcome acted
// on (outcome_actions.h), and the line drawn once all keys that came are
// taken. Nothing is kept after the run.
#ifndef MZINSPECT_LINE_EDITOR_H
#define MZINSPECT_LINE_EDITOR_H

#include <cstddef>

// Shows the prompt and reads an edited line into buffer (size bytes) with
// its line end; a line longer than the buffer comes in parts, and the prompt
// is shown only for a new line. Returns the length, 0 at the end of input
// (Ctrl-D on an empty line). Only after start_terminal (terminal.h); the
// prompt is null where the terminal cannot move its cursor.
std::size_t read_edited_line(const char *prompt, char *buffer, std::size_t size);

#endif
