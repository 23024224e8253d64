// The terminal that the paths are typed at: its modes found and kept for the
// whole run, put back on every way out (the end of input here, signals
// through signal_exits.h), bracketed paste on and off, the window's size,
// and the waiting for typed bytes with the signals that redraw the line let
// in. The one part of the program that touches the terminal's modes.
#ifndef MZINSPECT_TERMINAL_H
#define MZINSPECT_TERMINAL_H

#include <termios.h>

#include <cstddef>

#include "editor_terminal.h"

// Once, when standard input is a terminal. With `editing` (standard output
// is the same terminal, and it can move its cursor) the terminal stays in
// the editor's raw mode, so that every key reaches the editor as typed,
// also while a pass prints. Without it, keys are still taken one by one
// (not in the terminal's line mode), and `utf8` gives the terminal's own
// Backspace whole UTF-8 characters.
void start_terminal(bool editing, bool utf8);

// Puts the terminal back in the modes it was found in.
void stop_terminal();

// A file opened from a typed path that is this terminal itself (/dev/tty,
// /dev/stdin) is read as cat reads it: in the terminal's own line mode, with
// its echo, until Ctrl-D; the editor's modes come back with
// take_back_terminal. Returns whether the terminal was lent.
bool lend_terminal_to(int file);
void take_back_terminal();

// What the line editor asks of the terminal (editor_terminal.h: its bytes,
// its size, the screen's writes, the keys and echo of a line typed without
// the editor) is given here.

#endif
