// The ways out of the program by a signal, and Ctrl-Z, where standard input
// or output is a terminal: what the program wrote is ended cleanly first
// (no character and no escape sequence cut in half by the signal, the
// colour ended), the terminal's owner (the line editor) puts its modes
// back, and the signal then takes its course: the program ends by it as it
// would have without a handler, or stops until fg, when the modes and the
// colour come back. A signal ignored when the program started stays ignored.
#ifndef MZINSPECT_SIGNAL_EXITS_H
#define MZINSPECT_SIGNAL_EXITS_H

// How the terminal's bytes make characters, for a character cut by a
// signal: UTF-8, GBK's pairs, or a byte each.
enum class TerminalBytes { SINGLE, UTF8, GBK };

// The one way the program sets a handler (or SIG_DFL): sigaction with
// `flags` (SA_RESTART, say) and no signal blocked while it runs.
void set_handler(int signal_number, void (*handler)(int), int flags);

// What the terminal's owner does on the way out (its modes as found), told
// the signal it leaves by (0 for none: the program's own end), and on the
// way back from Ctrl-Z (its modes again, the line drawn anew); called from
// the handlers, so only what is safe there. Either may be null.
void set_terminal_owner(void (*leave)(int signal_number), void (*resume)());

// Once, with the handlers' knowledge of the terminal: whether the program
// writes escape sequences there (colour, or the line editor's), whether its
// output is coloured, and how its bytes make characters. Watches standard
// output's writes where it is a terminal.
void handle_exit_signals(bool output_to_terminal, bool with_sequences, bool coloured, TerminalBytes bytes);

// The bytes needed after the first `done` of bytes (length in all) for them
// to end on a whole character outside an escape sequence; apart for tests.
unsigned long rest_of_unit(const char *bytes, unsigned long done, unsigned long length, TerminalBytes kind);

#endif
