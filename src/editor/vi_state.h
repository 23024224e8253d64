// What vi mode holds between keys, a part of the edit state (edit_state.h);
// what its keys do is vi.h's.
#ifndef MZINSPECT_VI_STATE_H
#define MZINSPECT_VI_STATE_H

#include <cstddef>

// The keys of one change, to be played again by '.': the key that began it
// and the rest (its motion, its character), without the count before it,
// which is kept apart. Before any, readline's '.' is i's.
struct ViChange {
    static constexpr int KEYS = 256;
    int keys[KEYS] = {'i'};
    int length = 1;
    int count = 0;
    // The keys did not fit: '.' does nothing.
    bool too_long = false;
};

struct ViState {
    // vi mode, and within it command mode (else insert mode).
    bool on = false;
    bool command = false;
    // The bytes of a terminal's sequence that an Esc began, while they come
    // (or the lone Esc, until keyseq-timeout passes).
    char escape[16];
    std::size_t escape_length = 0;
    // The whole sequence of the terminal's key being done, kept in escape
    // meanwhile, for the key's binding in the mode's keymap (0: none).
    std::size_t key_sequence_length = 0;
    // R: typed characters take the place of those under the cursor; what
    // they took the place of, for Backspace to put back.
    bool replacing = false;
    char replaced[4096];
    std::size_t replaced_length = 0;
    std::size_t replace_start = 0;
    // The characters R has typed, and the C-_ within it: readline's u after
    // it leaves the cursor by them.
    int replace_typed = 0;
    int replace_undos = 0;
    // The count typed so far (0: none), and, once an operator (c, d, y) is
    // typed, the operator and the count before it.
    int count = 0;
    int op = 0;
    int op_count = 0;
    // The cursor left past the last character (by a p with nothing to put)
    // until the next command.
    bool past_end = false;
    // A command that waits for a character (f F t T r), with the bytes of a
    // character beyond ASCII come so far.
    int waiting = 0;
    char waited[8];
    std::size_t waited_length = 0;
    // The last f, F, t or T and its character, for ; and ,.
    int search_kind = 0;
    char search_char[8];
    std::size_t search_length = 0;
    // The insert under way is the one each line begins in, whose typing
    // readline forgets for undo at its Esc.
    bool first_insert = false;
    // An insert's own step, the one that stands for nothing typed, undone
    // by C-_ (readline's undo takes it before the change before the insert).
    bool insert_step_undone = false;
    // The undo steps from here on are the insert's typing (c's or s's
    // kill, where there is one, is the step below).
    int insert_typing_step = 0;
    // The insert's first undo step; and the text '.' puts in again after a
    // command that begins an insert (what the last insert typed).
    int insert_first_step = 0;
    char inserted[8192];
    std::size_t inserted_length = 0;
    // The insert was C's, whose typing '.' does not keep.
    bool keeps_inserted = false;
    // The change being recorded, and the last one, for '.'; and whether
    // '.' is playing one again (its keys then make no step of their own
    // and are not recorded).
    ViChange recording;
    bool recording_on = false;
    ViChange last_change;
    bool replaying = false;
    // The text of a change that '.' plays again was typed after c, s or S:
    // its Esc leaves the cursor after it.
    bool replay_keeps_cursor = false;
    // / and ?: the text being typed for the search (in the line, the line
    // edited kept here meanwhile), and the last text searched.
    bool searching = false;
    bool search_back = true;
    char saved[8192];
    std::size_t saved_length = 0, saved_cursor = 0;
    char pattern[256];
    std::size_t pattern_length = 0;
    bool have_pattern = false;
    bool pattern_back = true;
    // Where n and N go on from, as readline's: the line the last search
    // found, or the one it began on (on the line it was typed on, where it
    // found none; a later line's n goes on from there too).
    int search_at = 0;
    // The prompt shown while a search is typed, or with the mode's mark,
    // made when it is asked for.
    mutable char prompt[512];
    // show-mode-in-prompt and the marks it shows (readline's defaults).
    bool show_mode = false;
    char insert_mark[64] = "(ins)";
    char command_mark[64] = "(cmd)";
    char emacs_mark[64] = "@";
};

#endif
