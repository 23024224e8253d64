// What the line editor holds, and what each key does to it, as GNU
// readline's keys do: the line and its cursor, the kill ring, undo, this
// run's history with the edits to its lines, and the incremental search.
// One plain struct, passed to every function; nothing here touches a file
// descriptor or a global, so that a table of keys can be tried in-process.
// Characters are the terminal's (typed_names.h): a byte that begins none is
// a character of its own.
#ifndef MZINSPECT_EDIT_STATE_H
#define MZINSPECT_EDIT_STATE_H

#include <cstddef>
#include <cstdint>

constexpr std::size_t LINE_SIZE = 8192;

struct Line {
    char text[LINE_SIZE];
    std::size_t length = 0;
    std::size_t cursor = 0;
    // A full line rings once, not once a key, until it shrinks.
    bool rung_for_full = false;
};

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

// The line before each change, the newest last; keys typed one after
// another are one change.
struct Undo {
    static constexpr int STEPS = 16;
    char text[STEPS][LINE_SIZE];
    std::size_t length[STEPS] = {};
    std::size_t cursor[STEPS] = {};
    int count = 0;
};

// This run's lines back to back, each with its zero, and where each begins;
// the oldest go when the room runs out. Edits to a recalled line are kept
// apart, until Enter.
struct History {
    static constexpr std::size_t ROOM = 1 << 16;
    char lines[ROOM];
    // Each line at least one byte and its zero: at most ROOM / 2 of them.
    std::uint32_t starts[ROOM / 2];
    std::size_t used = 0;
    int count = 0;
    // The line shown: count for the one being typed.
    int recalled = 0;
    // Edited lines: which line each is, and its text.
    static constexpr int EDITS = 32;
    int edited[EDITS];
    char edits[EDITS][LINE_SIZE];
    std::size_t edit_length[EDITS] = {};
    int edit_count = 0;
    // Alt-.: how far back the last word came from, and where it stands.
    int last_word_from = 0;
    std::size_t last_word_start = 0, last_word_end = 0;
};

// Ctrl-R back and Ctrl-S on through this run's lines: the text typed so far
// looked for, the line found shown with the cursor on it.
struct Search {
    bool on = false;
    char text[256];
    std::size_t length = 0;
    bool backwards = true;
    bool failed = false;
    int found = 0;
    // The line as it was, for Ctrl-G.
    char saved[LINE_SIZE];
    std::size_t saved_length = 0, saved_cursor = 0;
    // The prompt shown while the search is on.
    char prompt[512];
};

struct EditState {
    Line line;
    KillRing kill_ring;
    Undo undo;
    History history;
    Search search;
    // What the last key did: the next kill adds to the same entry, Alt-Y
    // follows only a yank, typing goes on in one undo step, Alt-. again
    // goes further back; and this key's, as it is applied.
    bool last_was_kill = false, last_was_yank = false, last_was_insert = false, last_was_last_word = false;
    bool this_is_kill = false, this_is_yank = false, this_is_insert = false, this_is_last_word = false;
    // The key asks for the bell (nothing to undo, to yank, to find).
    bool bell = false;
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

// The line's characters (typed_names.h's rule): the length of the one at
// `at`, the start of the one before it, and the columns one takes.
std::size_t character_length(const char *text, std::size_t left);
std::size_t previous_character(const Line &line, std::size_t at);
int character_width(const char *text, std::size_t length);
// Ctrl-W's word before `at`: up to white space.
std::size_t spaced_word_before(const Line &line, std::size_t at);

// The line's text replaced, as a completion or a recalled line replaces it
// (an undo step first, where `undoable`), the cursor at `cursor`.
void replace_line(EditState &state, const char *text, std::size_t length, std::size_t cursor, bool undoable);

#endif
