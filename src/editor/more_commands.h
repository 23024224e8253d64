// Functions of readline's that its emacs map leaves unbound and users bind
// most in their inputrc: the history searched for the text before the
// cursor anywhere in a line, and the listing of the functions and their
// keys (dump-functions). menu-complete, which needs the folder's names, is
// Tab's (completion_screen.h).
#ifndef MZINSPECT_MORE_COMMANDS_H
#define MZINSPECT_MORE_COMMANDS_H

#include <cstddef>

#include "history.h"

// history-substring-search-backward (direction -1) and -forward (1): the
// line before (after) the one shown that holds the text from the line's
// start to the cursor, the cursor at where it stands in it; again at once,
// the same text. False (for the bell) where none holds it.
bool history_substring_search(History &history, Line &line, int direction);

// dump-functions: each of the tool's functions with the keys bound to it, as
// readline lists them ("NAME can be found on "\C-a", ...", five keys at
// most, or "NAME is not bound to any keys"), or, where `as_inputrc`, in the
// inputrc's own form ("\C-a": NAME, "# NAME (not bound)"); each line to
// `write` with its line end.
void dump_functions(bool as_inputrc, void (*write)(const char *text, std::size_t length));

// revert-all-at-newline off: the line entered kept as remember_line keeps
// it, and the edits to the other recalled lines kept with it, as readline
// keeps them (the line entered, itself a recalled line, as it was).
void remember_keeping_edits(History &history, const Line &line);

// history-size: the newest `keep` lines kept, the older ones gone (keep
// below 0: all that the history's room holds).
void keep_newest(History &history, int keep);

// A key sequence as readline writes it in an inputrc (\C-a, \e, \C-?, \\,
// \", octal beyond ASCII), into out (4 bytes a byte of room); its length.
std::size_t written_sequence(const char *sequence, std::size_t length, char *out);

#endif
