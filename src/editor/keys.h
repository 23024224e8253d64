// The typed bytes, as the terminal gives them: waited for (for ever, or up
// to a time, as readline waits for the rest of a key's sequence), taken one
// by one, and given back. The keymap (keymap.h) makes keys of them.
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

// The terminal's bytes as the editor's source of keys (take_key of
// edit_state.h reads them through the keymap).
KeySource terminal_keys();

#endif
