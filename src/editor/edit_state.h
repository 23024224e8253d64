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
#include "key.h"
#include "keymap.h"
#include "line.h"
#include "vi_state.h"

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
    // The step's change put another line's text in place of the whole
    // line: its undo leaves the cursor at the end of the line it puts back,
    // as readline puts the old text back whole.
    bool whole_line[STEPS] = {};
};

// What the keys being read have begun: a sequence not yet whole (its
// bytes), a numeric argument (Alt and digits, Alt-minus), a function that
// takes the next byte as its own (Ctrl-V, Ctrl-]), a keyboard macro being
// recorded, text to be read again before the next typed byte (a macro).
struct Keying {
    char sequence[SEQUENCE_SIZE];
    std::size_t length = 0;
    // A sequence of an unbound key (Esc [ and more) skipped to its end.
    bool skipping = false;
    // The argument: given, its digits' value, and whether it is negative.
    bool argument = false;
    int value = 0;
    bool negative = false;
    bool digits = false;
    // The function being done was given an argument.
    bool given = false;
    // A character beyond ASCII typed with a count: its bytes so far, how
    // many it has, and the count, until it is whole and put in that often.
    char counted[4];
    std::size_t counted_length = 0, counted_need = 0;
    int counted_count = 0;
    // A function that waits for the next byte.
    Command takes_next = Command::UNBOUND;
    int next_count = 1;
    // Ctrl-X ( records the bytes read, until Ctrl-X ).
    bool recording = false;
    static constexpr std::size_t MACRO_SIZE = 4096;
    char macro[MACRO_SIZE];
    std::size_t macro_length = 0;
    char recorded[MACRO_SIZE];
    std::size_t recorded_length = 0;
    // Bytes to be read again, before the source's (a macro played).
    static constexpr std::size_t AGAIN_SIZE = 8192;
    char again[AGAIN_SIZE];
    std::size_t again_start = 0, again_end = 0;
    // How long the next byte may take, in ms (-1: for ever): 500 where a
    // bound sequence may go on, 0 for an Esc in a search.
    int wait = -1;
    // A paste is on: its bytes are text (into the search where one is on).
    bool pasting = false;
    char paste_end[8];
    std::size_t paste_end_length = 0;
    // The paste has its undo step on this line; a CR pasted ends the
    // line, and a line feed after it is the same end.
    bool paste_step = false;
    bool skip_line_feed = false;
    // A paste's text while a search is on, looked for at its end.
    char search_paste[256];
    std::size_t search_paste_length = 0;
    // The argument Ctrl-R or Ctrl-S was given, for the key that ends the
    // search to act with.
    bool search_given = false;
    int search_count = 1;
    // A search typed for Alt-P and Alt-N (non-incremental): its text.
    bool typing_search = false;
    bool search_backwards = true;
    char search_text[256];
    std::size_t search_length = 0;
    char last_search[256];
    std::size_t last_search_length = 0;
    // The history line where the last of these searches stands: the text
    // empty, the last one is looked for again from there.
    int last_search_at = -1;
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
    // Page Up and Page Down: one after another they look for the text
    // before the cursor where the first looked (its length here).
    bool last_was_history_search = false, this_is_history_search = false;
    std::size_t history_search_prefix = 0;
    // The key asks for the bell (nothing to undo, to yank, to find).
    bool bell = false;
    Keying keying;
    // Set-mark's place (NO_MARK: none yet).
    static constexpr std::size_t NO_MARK = ~std::size_t(0);
    std::size_t mark = NO_MARK;
    // Typed characters replace those under the cursor (Insert).
    bool overwrite = false;
    // operate-and-get-next: the history line to show on the next line.
    int next_line = -1;
    // The last completion (Tab, a listing, Alt-*) found no name, on this
    // line or one before: readline's next listing that finds one puts it in.
    bool completion_failed = false;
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
    CLEAR_SCREEN,   // Ctrl-L
    PASTE_BEGINS,
    PASTE_ENDS,
    MORE,               // the key goes on: the next byte, within keying.wait
    LIST_COMPLETIONS,   // Alt-= and Alt-?: the choices listed, the line kept
    INSERT_COMPLETIONS, // Alt-*: every choice put in
    READ_INIT_FILE,     // C-x C-r: the inputrc read again
    MENU_COMPLETE,              // the next of Tab's choices in place of the word
    MENU_COMPLETE_BACKWARD,     // the one before
    DUMP_FUNCTIONS,             // the functions and their keys listed
    DUMP_FUNCTIONS_AS_INPUTRC,  // the same as inputrc lines (with an argument)
};

// What a byte of no key stands for: the wait for the next byte ran out.
constexpr int TIMED_OUT = -2;

// A new line to edit: the history's line being typed, nothing to undo, no
// search; what the line already holds (the rest of a full line) stays.
void start_line(EditState &state);
// One typed byte (or TIMED_OUT) through the keymap: MORE while a key's
// sequence, its argument or the byte a function waits for is not whole;
// then the function bound done, and what the loop is to do.
Outcome apply_key(EditState &state, int byte);
// The next key read from the source (bytes to be read again first) and
// done: what the loop does with the outcome; NO_KEY's INPUT_ENDED where the
// input ends. The pure step of the editor's loop, which a test drives.
Outcome take_key(EditState &state, const KeySource &source);
// Ctrl-V's next byte.
void insert_literal(EditState &state, int byte);
// Bytes to be read again before the next typed one (a byte that did not
// fit a full line, an answer's key that begins a paste).
void read_again(EditState &state, const char *bytes, std::size_t length);
bool reads_again(const EditState &state);
// After Enter: the line kept in the history (not an empty one, nor the one
// before it again), and the edits to recalled lines dropped.
void remember_line(EditState &state);
// The prompt to show: the search's while it is on, else the one given.
const char *shown_prompt(const EditState &state, const char *prompt);

// The line's text replaced, as a completion or a recalled line replaces it
// (an undo step first, where `undoable`), the cursor at `cursor`.
void replace_line(EditState &state, const char *text, std::size_t length, std::size_t cursor, bool undoable);

// The parts of the emacs keys that vi's commands are made of (vi.cpp):
// a function of emacs mode's, bound in a vi keymap, done once for `key`
// (the key typed, a terminal's key for its sequence), and a byte typed as it is (a control byte
// too), in emacs mode's undo steps of typing; text put in at the cursor (false where the
// line has no room); a kill of the bytes from `from` to `to` into the kill
// ring (added to the last entry only where the key before killed too);
// the newest kill put in at the cursor, `times` times; the line kept as an
// undo step, and the newest step of the line shown undone (false where it
// has none).
Outcome emacs_command(EditState &state, Command command, int key);
Outcome type_key(EditState &state, int byte);
bool put_text(EditState &state, const char *text, std::size_t length);
void kill_text(EditState &state, std::size_t from, std::size_t to);
bool put_kill(EditState &state);
void remember_step(EditState &state);
bool undo_step(EditState &state);

// ---- vi mode's keys, defined in vi.cpp, to which the dispatch above hands
// a key where vi mode is on; vi.cpp in turn types and edits through the
// functions above.

// A key in vi mode (apply_key's, for a state whose vi.on is set).
Outcome vi_key(EditState &state, int key);
// A byte typed in insert mode as it is (after C-v, or pasted).
Outcome vi_type(EditState &state, int byte);
// Each line begins in insert mode.
void start_vi_line(EditState &state);
// M-C-j from emacs mode: vi's insert mode; C-e in command mode: emacs.
void enter_vi_mode(EditState &state);
// The prompt shown: the search's while / or ? is typed, else the one given
// after the mode's mark where show-mode-in-prompt asks for it.
const char *vi_prompt(const ViState &vi, const char *prompt);

#endif
