// What the line editor holds, and what each key does to it, as GNU
// readline's keys do: the line and its cursor, the kill ring, undo, this
// run's history with the edits to its lines, and the incremental search.
// One plain struct, passed to every function; nothing here touches a file
// descriptor or a global, so that a table of keys can be tried in-process.
// The line's characters and words are line.h's, the history and search
// history.h's.
#ifndef MZINSPECT_EDIT_STATE_H
#define MZINSPECT_EDIT_STATE_H

#include <cstddef>

#include "history.h"
#include "line.h"
#include "vi.h"

// What Ctrl-K, Ctrl-U, Ctrl-W, Alt-D and Alt-Backspace took off, for Ctrl-Y
// (and Alt-Y after it) to put back. Kills one after another make one entry,
// as readline has them.
struct KillRing {
    static constexpr int SLOTS = 8;
    char text[SLOTS][LINE_SIZE];
    std::size_t length[SLOTS] = {};
    int newest = -1;
    int count = 0;
    // The yank just made, for Alt-Y to replace: where it stands, and which
    // entry it is.
    std::size_t yank_start = 0, yank_end = 0;
    int yanked = 0;
};

// The line before each change, the newest last, each with the line of the
// history it was made on (a recalled line undoes its own changes). As
// readline groups them: bytes typed one after another are one change, up
// to 20 of them, and a character beyond ASCII begins a change of its own; a
// key that changes nothing makes none.
struct Undo {
    static constexpr int STEPS = 16;
    char text[STEPS][LINE_SIZE];
    std::size_t length[STEPS] = {};
    std::size_t cursor[STEPS] = {};
    int line_of[STEPS] = {};
    int count = 0;
    // The typing that the newest step holds: where it begins and ends
    // (NO_TYPING where the newest step is no typing).
    static constexpr std::size_t NO_TYPING = ~std::size_t(0);
    std::size_t typed_start = 0;
    std::size_t typed_end = NO_TYPING;
    // Each step's typing as it stood when the next step began: once that
    // next one is undone, typing goes on in it again, as in readline.
    std::size_t step_typed_start[STEPS] = {};
    std::size_t step_typed_end[STEPS] = {};
    // The cursor just after each step's change: where what it took out
    // stood, or just after what it put in, for where its undo leaves it.
    std::size_t cursor_after[STEPS] = {};
};

struct EditState {
    Line line;
    KillRing kill_ring;
    Undo undo;
    History history;
    Search search;
    // What the last key did: the next kill adds to the same entry, Alt-Y
    // follows only a yank, Alt-. again goes further back; and this key's,
    // as it is applied.
    bool last_was_kill = false, last_was_yank = false, last_was_last_word = false;
    bool this_is_kill = false, this_is_yank = false, this_is_last_word = false;
    // The key asks for the bell (nothing to undo, to yank, to find).
    bool bell = false;
    // vi's modes and what its commands remember (vi.h); off in emacs mode.
    ViState vi;
};

// What a key asks of the loop beyond the state's change.
enum class Outcome {
    GOES_ON,
    ENTERED,        // Enter: the line is done
    INPUT_ENDED,    // Ctrl-D on an empty line
    LINE_FULL,      // a byte typed at the end of a full line, left to be typed again
    COMPLETE,       // Tab
    LITERAL_NEXT,   // Ctrl-V: the next byte as it is (insert_literal)
    CLEAR_SCREEN,   // Ctrl-L
    PASTE_BEGINS,
    PASTE_ENDS,
};

// A new line to edit: the history's line being typed, nothing to undo, no
// search; what the line already holds (the rest of a full line) stays.
void start_line(EditState &state);
// A key (a byte, or a Key of keys.h) outside a paste, and one inside it,
// where every byte is text and a line end ends the line.
Outcome apply_key(EditState &state, int key);
Outcome apply_pasted_key(EditState &state, int key);
// Ctrl-V's next byte.
void insert_literal(EditState &state, int byte);
// After Enter: the line kept in the history (not an empty one, nor the one
// before it again), and the edits to recalled lines dropped.
void remember_line(EditState &state);
// The prompt to show: the search's while it is on, else the one given.
const char *shown_prompt(const EditState &state, const char *prompt);

// The line's text replaced, as a completion or a recalled line replaces it
// (an undo step first, where `undoable`), the cursor at `cursor`.
void replace_line(EditState &state, const char *text, std::size_t length, std::size_t cursor, bool undoable);

// The parts of the emacs keys that vi's commands are made of (vi.cpp):
// a key as emacs mode takes it, and a byte typed as it is (a control byte
// too), in emacs mode's undo steps of typing; text put in at the cursor (false where the
// line has no room); a kill of the bytes from `from` to `to` into the kill
// ring (added to the last entry only where the key before killed too);
// the newest kill put in at the cursor, `times` times; the line kept as an
// undo step, and the newest step of the line shown undone (false where it
// has none).
Outcome emacs_key(EditState &state, int key);
Outcome type_key(EditState &state, int byte);
bool put_text(EditState &state, const char *text, std::size_t length);
void kill_text(EditState &state, std::size_t from, std::size_t to);
bool put_kill(EditState &state);
void remember_step(EditState &state);
bool undo_step(EditState &state);

#endif
