// vi's editing mode, as GNU readline gives it: an insert mode, where keys
// type as in emacs mode but for a few, and a command mode, where keys are
// vi's commands: counts, the operators c, d and y with their motions, the
// character searches, put, replace, undo and redo, history by k, j, G and
// by / and ?. Plain functions over the edit state (edit_state.h), so that a
// table of keys can be tried in-process.
#ifndef MZINSPECT_VI_H
#define MZINSPECT_VI_H

#include <cstddef>

#include "keymap.h"
#include "vi_state.h"

struct EditState;
enum class Outcome;


// The keys of vi mode themselves, which the edit state's dispatch hands
// on to, are declared with it (edit_state.h): vi_key, vi_type,
// start_vi_line, enter_vi_mode, vi_prompt.
// A `set` line of the inputrc that vi mode takes: editing-mode,
// show-mode-in-prompt, vi-ins-mode-string, vi-cmd-mode-string and
// emacs-mode-string; false for any other name.
bool vi_setting(ViState &vi, const char *name, std::size_t name_length, const char *value,
                std::size_t value_length);
// The keymap that keys go to: emacs, or vi's insert or command mode's.
Keymap keymap_in_force(const ViState &vi);

#endif
