// The terminal that the paths are typed at: its modes found and kept for the
// whole run, put back on every way out (the end of input here, signals
// through signal_exits.h), bracketed paste on and off, the window's size,
// and the waiting for typed bytes with the signals that redraw the line let
// in. The one part of the line editor that touches the terminal's modes.
#ifndef MZINSPECT_TERMINAL_H
#define MZINSPECT_TERMINAL_H

#include <termios.h>

#include <cstddef>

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

// Whether lines are edited (the terminal can move its cursor).
bool terminal_edits();
// The terminal's own editing keys as found (VERASE and so on).
const cc_t *found_keys();
// The terminal's size, as last read (at the start, and after each resize).
int terminal_columns();
int terminal_rows();

// Where the plain reading echoes typed keys: the descriptor (-1: nowhere,
// as the terminal was found not echoing), and how many bytes typed before
// the program took the terminal its own line mode echoed already.
int echo_descriptor();
int echoed_ahead();

// Waits up to timeout ms (-1: for ever) for typed bytes and reads them into
// bytes: their count, 0 where none came in time, -1 at the end of input.
// While it waits, a resize or a return from Ctrl-Z calls redraw.
long read_terminal_bytes(char *bytes, std::size_t size, int timeout, void (*redraw)());

void write_text(const char *text);
void ring_bell();

#endif
