// Typed bytes to keys: escape sequences read whole (their bytes may come up
// to 500 ms apart, as readline waits for them), Esc and a key as Alt and
// the key, and the terminal's marks around a paste, inside which every byte
// is text. The bytes come from the terminal (terminal.h), or from a test.
#ifndef MZINSPECT_KEYS_H
#define MZINSPECT_KEYS_H

#include <cstddef>

#include "key.h"

// Whether bytes that came are not taken yet: the line is drawn only once
// all are, so that a paste costs one drawing, not one a byte.
bool keys_pending();
// Waits up to timeout ms (-1: for ever) for bytes; false when none came in
// time or the input has ended. While it waits, a resize or a return from
// Ctrl-Z calls redraw (set_redraw).
bool wait_for_keys(int timeout);
void set_redraw(void (*redraw)());

// The next typed byte, or NO_KEY when none comes within timeout ms or the
// input has ended; the byte just taken given back, to be taken again.
int next_byte(int timeout);
void put_back();
// Takes the next byte where it has come and is `byte` (a pasted CR LF).
bool take_byte_if(char byte);

// In vi mode Esc is a key of its own (vi's insert mode ends with it) unless
// the rest of a sequence (Esc [ or Esc O) comes within keyseq-timeout, as
// readline waits for it; in emacs mode Esc is a prefix. In vi's R, whose
// keymap readline binds no sequence in, Esc is alone whatever follows.
void set_escape_alone(bool on, bool even_before_sequences = false);
// keyseq-timeout: how long the rest of a sequence may take (ms).
void set_sequence_time(int ms);

// The next key: a byte, or a Key; NO_KEY at the end of input. Inside a
// paste only its end mark is a key, and every other sequence is dropped.
int next_key();

// Whether a paste has begun and not ended.
bool in_paste();
void set_in_paste(bool on);

// For tests: the bytes that the keys are read from, after which the input
// ends.
void feed_keys(const char *bytes, std::size_t length);

#endif
