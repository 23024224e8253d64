// What the line editor asks of the terminal it edits on: its bytes waited
// for, its size, the writing of the drawn line, the terminal's own keys
// for lines typed where it cannot move its cursor, and the rule for the
// characters it shows. Declared here, where the editor stands, and given by
// the platform (posix/terminal.cpp and posix/typed_names.cpp), so that the
// editor is a library that its platform builds on, not one that reaches
// into it.
#ifndef MZINSPECT_EDITOR_TERMINAL_H
#define MZINSPECT_EDITOR_TERMINAL_H

#include <cstddef>

// Whether lines are edited (the terminal can move its cursor).
bool terminal_edits();
// The terminal's size, as last read (at the start, and after each resize).
int terminal_columns();
int terminal_rows();

// Waits up to timeout ms (-1: for ever) for typed bytes and reads them into
// bytes: their count, 0 where none came in time, -1 at the end of input.
// While it waits, a resize or a return from Ctrl-Z calls redraw.
long read_terminal_bytes(char *bytes, std::size_t size, int timeout, void (*redraw)());

// Bytes for the screen, all of them (a terminal that takes no more drops
// the rest); a string; the bell.
void write_screen(const char *bytes, std::size_t length);
void write_text(const char *text);
void ring_bell();
// Bytes of a message on standard error (the inputrc's faults), all of them
// as far as it takes them.
void write_errors_text(const char *bytes, std::size_t length);
// Whether the terminal marks pastes while the editor runs (the inputrc's
// enable-bracketed-paste): on at the start.
void mark_pastes(bool on);
// Whether the key that makes a signal (Ctrl-C, Ctrl-\, Ctrl-Z) is echoed
// as the editor leaves the terminal by it: while the editor reads a line,
// where the inputrc's echo-control-characters is on.
void echo_signal_keys(bool on);

// The terminal's own keys for a line typed without the editor, as it was
// found (-1 where one is disabled): end of input, erase, kill and erase a
// word.
struct TypingKeys {
    int end_of_input = -1;
    int erase = -1;
    int kill = -1;
    int erase_word = -1;
    int literal_next = -1;
};
TypingKeys typing_keys();
// Echoes what such a line takes, but for what the terminal's own line mode
// echoed before the program took the terminal; nowhere where the terminal
// was found not echoing.
void echo_typed(const char *text, std::size_t length);

// The one rule for a name shown at a terminal (standard error, Tab's list,
// the edit line): the length of the character at text (left bytes) shown as
// it is, or 0 where its first byte is shown escaped as \xHH: a control
// character (C0, DEL, or C1, U+0080 to U+009F, which some terminals take as
// commands), a character that disguises the text around it (disguising.h),
// a character the terminal cannot print, or bytes that are no text of the
// locale.
std::size_t shown_character(const char *text, std::size_t left);

// The name (length bytes) as shown by that rule, into shown (size bytes, with
// its zero, cut short where it does not fit); returns the length shown.
std::size_t escape_name(const char *name, std::size_t length, char *shown, std::size_t size);

// The name as it is typed at the terminal, into typed (size bytes, with its
// zero): a GBK name that is no text of the terminal's set converted, every
// other name as its bytes. False where it does not fit.
bool typed_name(const char *name, char *typed, std::size_t size);

// The path on disk that a typed path means: the path as typed where that
// exists; else each part that does not exist as typed is tried converted to
// GBK, the parts that exist as typed staying as they are. Returns typed
// itself where nothing better is found, else a buffer of its own.
const char *find_typed_path(const char *typed);

#endif
