// Lines typed at a Linux terminal. The terminal is kept in the modes that
// the program reads in for the whole run, and put back as it was found on
// every way out: the end of input, a signal that ends the program, a crash,
// and Ctrl-Z (until fg). Where the terminal can move its cursor, lines are
// edited here: the usual editing keys, file and folder names completed with
// Tab, and the lines typed before in this run recalled with Up and Down.
// Nothing is kept after the run.
#ifndef MZINSPECT_LINE_EDITOR_H
#define MZINSPECT_LINE_EDITOR_H

#include <cstddef>

// Once, when standard input is a terminal. With `editing` (standard output
// is the same terminal, and it can move its cursor) the terminal stays in
// the editor's raw mode, so that every key reaches the editor as typed,
// also while a pass prints. Without it, the terminal's own line mode reads
// the lines; with `utf8` its Backspace erases whole UTF-8 characters.
void start_terminal(bool editing, bool utf8);

// Puts the terminal back in the modes it was found in.
void stop_terminal();

// A file opened from a typed path that is this terminal itself (/dev/tty,
// /dev/stdin) is read as cat reads it: in the terminal's own line mode, with
// its echo, until Ctrl-D; the editor's modes come back with
// take_back_terminal. Returns whether the terminal was lent.
bool lend_terminal_to(int file);
void take_back_terminal();

// Shows the prompt and reads an edited line into buffer (size bytes) with
// its line end; a line longer than the buffer comes in parts, and the prompt
// is shown only for a new line. Returns the length, 0 at the end of input
// (Ctrl-D on an empty line). Only after start_terminal with `editing`.
std::size_t read_edited_line(const char *prompt, char *buffer, std::size_t size);

#endif
