// vi's editing mode; see vi.h. What each command does to the line and the
// cursor is readline's as bash's read -e gives it, tried key by key.
#include "vi.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <strings.h>

#include "edit_state.h"
#include "keys.h"

namespace {

// ---- Characters and words ----

std::size_t next(const Line &line, std::size_t at) {
    return next_character(line, at);
}

std::size_t prev(const Line &line, std::size_t at) {
    return previous_character(line, at);
}

// Command mode keeps the cursor on a character: on the last one at most.
std::size_t last_character(const Line &line) {
    return line.length == 0 ? 0 : prev(line, line.length);
}

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// vi's words: letters, digits and '_' (ASCII: a character beyond it is
// punctuation, as in readline), runs of other characters, and blanks
// between them. A big word (W, B, E) is a run of anything but blanks.
enum Class { BLANK, LETTER, OTHER };

Class class_at(const Line &line, std::size_t at, bool big) {
    auto c = (unsigned char)line.text[at];
    if (is_blank(char(c)))
        return BLANK;
    if (big)
        return LETTER;
    return c < 0x80 && (std::isalnum(c) || c == '_') ? LETTER : OTHER;
}

std::size_t word_forward(const Line &line, std::size_t at, int count, bool big) {
    for (int i = 0; i < count && at < line.length; ++i) {
        Class c = class_at(line, at, big);
        if (c != BLANK)
            while (at < line.length && class_at(line, at, big) == c)
                at = next(line, at);
        while (at < line.length && class_at(line, at, big) == BLANK)
            at = next(line, at);
    }
    return at;
}

std::size_t word_end(const Line &line, std::size_t at, int count, bool big) {
    for (int i = 0; i < count; ++i) {
        std::size_t after = next(line, at);
        if (after >= line.length)
            break;
        at = after;
        while (next(line, at) < line.length && class_at(line, at, big) == BLANK)
            at = next(line, at);
        Class c = class_at(line, at, big);
        while (next(line, at) < line.length && class_at(line, next(line, at), big) == c)
            at = next(line, at);
    }
    return at;
}

std::size_t word_back(const Line &line, std::size_t at, int count, bool big) {
    for (int i = 0; i < count && at > 0; ++i) {
        at = prev(line, at);
        while (at > 0 && class_at(line, at, big) == BLANK)
            at = prev(line, at);
        Class c = class_at(line, at, big);
        while (at > 0 && class_at(line, prev(line, at), big) == c)
            at = prev(line, at);
        // A word that only one character of another kind comes before, at
        // the line's start: readline's b and B go to that character.
        if (at > 0 && prev(line, at) == 0)
            at = 0;
    }
    return at;
}

// C-w's letters: vi's, and, unlike vi's motions, a character beyond ASCII
// too.
bool rubout_letter(const Line &line, std::size_t at) {
    return (unsigned char)line.text[at] >= 0x80 || class_at(line, at, false) == LETTER;
}

// C-w in either mode (readline's vi-unix-word-rubout), as it behaves: at
// the line's end the blanks before the cursor first; then the letters before it, or else
// all that are not letters, blanks too. Letters before a character that is
// none are not taken (readline takes nothing there).
std::size_t rubout_start(const Line &line, std::size_t at) {
    bool at_end = at == line.length, blanks = false;
    if (at_end)
        while (at > 0 && is_blank(line.text[prev(line, at)])) {
            at = prev(line, at);
            blanks = true;
        }
    if (at == 0)
        return 0;
    bool letters = rubout_letter(line, prev(line, at));
    if (letters && !at_end && !rubout_letter(line, at))
        return at;
    std::size_t end = at;
    while (at > 0 && rubout_letter(line, prev(line, at)) == letters)
        at = prev(line, at);
    // After blanks at the line's end, a word of one letter takes the
    // characters that are no letters before it too (readline's). One byte:
    // a character beyond ASCII alone is not such a word.
    if (letters && blanks && at + 1 == end)
        while (at > 0 && !rubout_letter(line, prev(line, at)))
            at = prev(line, at);
    return at;
}

// %: the bracket under the cursor or the first after it, and its match,
// counting brackets of its kind alone. An opening bracket with no match is
// its own (readline goes to it, and an operator takes the text up to it);
// a closing one with no match is no bracket.
bool match_bracket(const Line &line, std::size_t from, std::size_t *to) {
    static const char opening[] = "([{", closing[] = ")]}";
    std::size_t at = from;
    while (at < line.length && !std::strchr("()[]{}", line.text[at]))
        at = next(line, at);
    if (at >= line.length)
        return false;
    char c = line.text[at];
    const char *open = std::strchr(opening, c);
    char pair = open ? closing[open - opening] : opening[std::strchr(closing, c) - closing];
    int depth = 1;
    std::size_t look = at;
    for (;;) {
        if (open) {
            look = next(line, look);
            if (look >= line.length)
                break;
        } else {
            if (look == 0)
                break;
            look = prev(line, look);
        }
        if (line.text[look] == c)
            ++depth;
        else if (line.text[look] == pair && --depth == 0) {
            *to = look;
            return true;
        }
    }
    *to = at;
    return open != nullptr;
}

// f F t T: the count'th character `ch` after (or before) the cursor, or
// the last there is where fewer are (as readline's); t and T stop one short
// of it. readline's ; and , after t or T look from the character after the
// cursor, and so may find the same one again.
bool find_character(const Line &line, int kind, const char *ch, std::size_t length, int count, std::size_t from,
                    std::size_t *to) {
    bool forward = kind == 'f' || kind == 't';
    std::size_t at = from;
    int found = 0;
    for (std::size_t look = from; found < count;) {
        if (forward) {
            look = next(line, look);
            if (look >= line.length)
                break;
        } else {
            if (look == 0)
                break;
            look = prev(line, look);
        }
        if (next(line, look) - look == length && std::memcmp(line.text + look, ch, length) == 0) {
            at = look;
            ++found;
        }
    }
    if (found == 0)
        return false;
    if (kind == 't')
        at = prev(line, at);
    else if (kind == 'T')
        at = next(line, at);
    *to = at;
    return true;
}

// ---- Undo steps and the change that '.' plays again ----

// A change about to be made: its undo step, but while '.' plays one again,
// whose one step is made before it.
int begin_change(EditState &state) {
    int steps = state.undo.count;
    if (!state.vi.replaying)
        remember_step(state);
    return steps;
}

// The change made: its step dropped where it changed nothing, else the
// cursor after it kept, for where its undo leaves the cursor.
void end_change(EditState &state, int steps) {
    Undo &undo = state.undo;
    if (state.vi.replaying || undo.count == 0 || undo.count == steps)
        return;
    int step = undo.count - 1;
    if (undo.length[step] == state.line.length &&
        std::memcmp(undo.text[step], state.line.text, state.line.length) == 0) {
        --undo.count;
        return;
    }
    undo.cursor_after[step] = state.line.cursor;
}

void record(ViState &vi, int key) {
    if (!vi.recording_on || vi.replaying)
        return;
    if (vi.recording.length == ViChange::KEYS)
        vi.recording.too_long = true;
    else
        vi.recording.keys[vi.recording.length++] = key;
}

void start_recording(ViState &vi, int key, int count) {
    if (vi.replaying)
        return;
    vi.recording.length = 0;
    vi.recording.too_long = false;
    vi.recording.count = count;
    vi.recording_on = true;
    record(vi, key);
}

void finish_recording(ViState &vi) {
    if (!vi.recording_on || vi.replaying)
        return;
    vi.recording_on = false;
    vi.last_change = vi.recording;
}

// ---- Modes ----

void clamp_cursor(EditState &state) {
    Line &line = state.line;
    if (line.length == 0)
        line.cursor = 0;
    else if (line.cursor >= line.length)
        line.cursor = last_character(line);
}

// Insert mode, from a command. Its undo steps begin at `first_step` (the
// step of the change that the command made, where it made one): within the
// insert they are emacs mode's, for C-_; at Esc they become one, for u.
void begin_insert(EditState &state, int first_step) {
    ViState &vi = state.vi;
    vi.command = false;
    vi.replacing = false;
    vi.first_insert = false;
    vi.insert_step_undone = false;
    vi.insert_first_step = first_step;
    vi.insert_typing_step = state.undo.count;
    vi.keeps_inserted = false;
    state.undo.typed_end = Undo::NO_TYPING;
}

// R's typing: a step for each character, as readline undoes them one by
// one while R goes on (at Esc they become one, as an insert's).
void replace_changes(EditState &state) {
    if (!state.vi.replaying)
        remember_step(state);
}

// The steps of the line shown from `from` on, taken out.
void drop_steps_from(Undo &undo, int from, int line) {
    int kept = from;
    for (int step = from; step < undo.count; ++step) {
        if (undo.line_of[step] == line)
            continue;
        if (kept != step) {
            std::memcpy(undo.text[kept], undo.text[step], undo.length[step]);
            undo.length[kept] = undo.length[step];
            undo.cursor[kept] = undo.cursor[step];
            undo.cursor_after[kept] = undo.cursor_after[step];
            undo.line_of[kept] = undo.line_of[step];
        }
        ++kept;
    }
    undo.count = kept;
}

// What '.' puts in again after the command that began an insert, as
// readline keeps it: the text of the last insert's last undo step, where
// that is typing (a run of up to 20 bytes, or a character beyond ASCII and
// what follows it). An insert that typed nothing last leaves no text, but
// the one a line begins with, where it changed nothing at all, leaves the
// text before it.
void record_typing(EditState &state, int first) {
    ViState &vi = state.vi;
    const Undo &undo = state.undo;
    if (vi.replaying || vi.keeps_inserted)
        return;
    int newest = undo.count - 1;
    std::size_t start = undo.typed_start, end = undo.typed_end;
    const Line &line = state.line;
    bool changed = newest >= first && newest >= 0 && undo.line_of[newest] == state.history.recalled &&
                   (undo.length[newest] != line.length ||
                    std::memcmp(undo.text[newest], line.text, line.length) != 0);
    if (changed && end != Undo::NO_TYPING && start < end && end <= line.length) {
        std::memcpy(vi.inserted, line.text + start, end - start);
        vi.inserted_length = end - start;
    } else if (!vi.first_insert || changed) {
        vi.inserted_length = 0;
    }
}

// Where u after R leaves the cursor, as readline's: where R began; after
// C-_ within it, a character before that, unless it took back fewer
// characters than R typed. Kept as the step's typing, where undo puts the
// cursor (R's one step is the newest once its Esc has made it one).
void place_undone_replace(EditState &state) {
    ViState &vi = state.vi;
    Undo &undo = state.undo;
    if (vi.replaying || undo.count == 0 || undo.count - 1 < vi.insert_first_step)
        return;
    std::size_t at = vi.replace_start;
    if (vi.replace_undos > 0 && vi.replace_undos >= vi.replace_typed)
        at = prev(state.line, at);
    undo.typed_start = undo.typed_end = at;
}

// Esc: the insert ends, the cursor goes back one character, and the
// insert's steps become one. The typing the line began with is forgotten
// for undo, as readline forgets it: u and U then go back to the line as it
// stood at this Esc. What '.' puts in again is the text typed after the
// last key that was not typing.
void end_insert(EditState &state) {
    ViState &vi = state.vi;
    Undo &undo = state.undo;
    int first = vi.insert_first_step < undo.count ? vi.insert_first_step : undo.count;
    if (!vi.replacing)
        record_typing(state, first);
    int line = state.history.recalled;
    bool no_step = false;
    if (vi.first_insert) {
        drop_steps_from(undo, 0, line);
    } else {
        // The line shown's oldest step of the insert stands for them all
        // (an insert that went to another line by Up leaves its steps
        // there as they are).
        int oldest = first;
        while (oldest < undo.count && undo.line_of[oldest] != line)
            ++oldest;
        // An insert that changed nothing (i, a, A or I, then Esc) is
        // still a step of readline's: u undoes it, not the change before,
        // and leaves the cursor where Esc left it.
        no_step = oldest >= undo.count && !vi.replacing && !vi.replaying && !vi.insert_step_undone;
        if (oldest < undo.count) {
            undo.cursor_after[oldest] = state.line.cursor;
            drop_steps_from(undo, oldest + 1, line);
            // An insert that left the line as it found it (C on an empty
            // line, nothing typed) is no step.
            if (undo.length[oldest] == state.line.length &&
                std::memcmp(undo.text[oldest], state.line.text, state.line.length) == 0)
                drop_steps_from(undo, oldest, line);
        }
    }
    undo.typed_end = Undo::NO_TYPING;
    if (vi.replacing)
        place_undone_replace(state);
    vi.first_insert = false;
    vi.replacing = false;
    vi.command = true;
    if (!(vi.replaying && vi.replay_keeps_cursor) && state.line.cursor > 0)
        state.line.cursor = prev(state.line, state.line.cursor);
    if (no_step)
        remember_step(state);
    finish_recording(vi);
}

// R's typing is what '.' types again after R.
void replaced_typing(EditState &state, int byte) {
    ViState &vi = state.vi;
    if (!vi.replaying && vi.inserted_length < sizeof vi.inserted)
        vi.inserted[vi.inserted_length++] = char(byte);
}

// A byte typed in an insert, or over the line in R.
Outcome type_in_insert(EditState &state, int byte) {
    ViState &vi = state.vi;
    Line &line = state.line;
    if (!vi.replacing)
        return type_key(state, byte);
    if (line.length + 1 >= LINE_SIZE && line.cursor == line.length)
        return Outcome::LINE_FULL;
    bool lead = (byte & 0xC0) != 0x80;
    // The steps as readline undoes them while R goes on: the line as it
    // was, then each time a character has been taken out and its new one
    // is about to go in (C-_ takes the new one out, then with the next
    // C-_ the one before comes out and the old one back).
    if (lead && vi.replaced_length == 0)
        replace_changes(state);
    if (lead)
        ++vi.replace_typed;
    if (lead && vi.replaced_length < sizeof vi.replaced) {
        // What the character takes the place of: the character (none past
        // the line's end), then one byte, its length.
        std::size_t size = line.cursor < line.length ? next(line, line.cursor) - line.cursor : 0;
        if (vi.replaced_length + 1 + size <= sizeof vi.replaced) {
            std::memcpy(vi.replaced + vi.replaced_length, line.text + line.cursor, size);
            vi.replaced[vi.replaced_length + size] = char(size);
            vi.replaced_length += size + 1;
            erase(line, line.cursor, line.cursor + size);
            if (vi.replaced_length > size + 1 || size > 0)
                replace_changes(state);
        }
    }
    char c = char(byte);
    if (!put_text(state, &c, 1))
        state.bell = true;
    return Outcome::GOES_ON;
}

// Backspace in R: the character typed last taken back, and what it took
// the place of put back; before where R began, only the cursor moves.
void replace_back(EditState &state) {
    ViState &vi = state.vi;
    Line &line = state.line;
    if (line.cursor == 0)
        return;
    if (line.cursor <= vi.replace_start || vi.replaced_length == 0) {
        line.cursor = prev(line, line.cursor);
        return;
    }
    std::size_t size = (unsigned char)vi.replaced[vi.replaced_length - 1];
    vi.replaced_length -= size + 1;
    std::size_t at = prev(line, line.cursor);
    erase(line, at, line.cursor);
    line.cursor = at;
    put_text(state, vi.replaced + vi.replaced_length, size);
    line.cursor = at;
}

// ---- The keymaps ----

// The terminal's keys as they come with no modifier: where a key's own
// sequence is bound to nothing (Shift-Up), the plain key's binding is its.
struct PlainKey {
    int key;
    const char *sequence;
};
const PlainKey PLAIN_KEYS[] = {{UP, "\x1b[A"},          {DOWN, "\x1b[B"},          {RIGHT, "\x1b[C"},
                               {LEFT, "\x1b[D"},        {HOME, "\x1b[H"},          {END, "\x1b[F"},
                               {DELETE, "\x1b[3~"},     {WORD_LEFT, "\x1b[1;5D"},  {WORD_RIGHT, "\x1b[1;5C"}};

// What a key is bound to in one of vi's keymaps: a byte by itself, Esc
// alone, a terminal's key by the sequence it came as, else as it comes
// plain; nothing (UNBOUND) where the keymap has none of them.
Binding bound_to(const ViState &vi, Keymap keymap, int key) {
    char byte = char(key == ESCAPE ? ESC : key);
    const char *sequence = &byte;
    std::size_t length = key == ESCAPE || (key >= 0 && key < 0x100) ? 1 : 0;
    if (key >= 0x100 && key != ESCAPE && vi.key_sequence_length > 0) {
        sequence = vi.escape;
        length = vi.key_sequence_length;
    } else if (key >= 0x100 && key != ESCAPE) {
        for (const PlainKey &plain : PLAIN_KEYS)
            if (plain.key == key) {
                sequence = plain.sequence;
                length = std::strlen(plain.sequence);
            }
    }
    Binding binding;
    Match match = length > 0 ? look_up_in(keymap, sequence, length, &binding) : Match::NONE;
    if (match == Match::BOUND || match == Match::BOUND_AND_PREFIX)
        return binding;
    // The terminal's paste is one in command mode too, where vi-command
    // binds no bracketed-paste-begin.
    binding = Binding{};
    if (key == PASTE_START)
        binding.command = Command::BRACKETED_PASTE_BEGIN;
    return binding;
}

// A macro bound in a vi keymap: its text read again as typed keys.
bool play_macro(EditState &state, const Binding &binding) {
    if (binding.macro == nullptr)
        return false;
    read_again(state, binding.macro, binding.macro_length);
    return true;
}

// ---- Insert mode ----

// A key in insert mode, by its function in vi-insert: vi's own, or emacs
// mode's (which vi-insert binds most keys to) done as emacs mode does it.
Outcome insert_key(EditState &state, int key) {
    ViState &vi = state.vi;
    Line &line = state.line;
    Binding binding = bound_to(vi, Keymap::VI_INSERT, key);
    // R's keymap, readline's own copy of vi-insert, has its functions but
    // not its macros.
    if (!vi.replacing && play_macro(state, binding))
        return Outcome::GOES_ON;
    switch (binding.command) {
    case Command::SELF_INSERT:
        if (key >= 0x100) {
            state.bell = true;
            return Outcome::GOES_ON;
        }
        if (vi.replacing)
            replaced_typing(state, key);
        return type_in_insert(state, key);
    case Command::VI_MOVEMENT_MODE: end_insert(state); return Outcome::GOES_ON;
    case Command::VI_UNDO: {
        Undo &undo = state.undo;
        if (vi.replacing) {
            // R's own steps alone: its first, the line as it was, is for
            // u after Esc.
            if (undo.count > vi.insert_first_step + 1) {
                undo_step(state);
                ++vi.replace_undos;
            } else {
                state.bell = true;
            }
        } else if (vi.first_insert || undo.count > vi.insert_typing_step) {
            undo_step(state);
        } else if (!vi.insert_step_undone) {
            // The insert's own step, which stands for nothing typed (after
            // c's or s's kill, below it): the line stays; the next C-_
            // undoes the change before.
            vi.insert_step_undone = true;
        } else if (undo_step(state)) {
            if (vi.insert_first_step > undo.count)
                vi.insert_first_step = undo.count;
            vi.insert_typing_step = undo.count;
        } else {
            state.bell = true;
        }
        return Outcome::GOES_ON;
    }
    case Command::VI_UNIX_WORD_RUBOUT: {
        std::size_t from = rubout_start(line, line.cursor);
        if (from < line.cursor) {
            remember_step(state);
            state.last_was_kill = false;
            kill_text(state, from, line.cursor);
        }
        return Outcome::GOES_ON;
    }
    case Command::BACKWARD_DELETE_CHAR:
        if (vi.replacing) {
            replace_back(state);
            return Outcome::GOES_ON;
        }
        return emacs_command(state, binding.command, key);
    case Command::VI_EOF_MAYBE:  // the end of input on an empty line, else Enter
        if (line.length == 0)
            return Outcome::INPUT_ENDED;
        key = '\r';
        [[fallthrough]];
    case Command::ACCEPT_LINE:
        // Enter ends the insert too: its typing is what '.' puts in again.
        if (!vi.replacing)
            record_typing(state, vi.insert_first_step);
        finish_recording(vi);
        return emacs_command(state, Command::ACCEPT_LINE, key);
    default: return emacs_command(state, binding.command, key);
    }
}

// ---- Command mode ----

void reset_command(ViState &vi) {
    vi.count = 0;
    vi.op = 0;
    vi.op_count = 0;
    vi.waiting = 0;
    vi.waited_length = 0;
}

// The text from `from` to `to` copied to the kill ring as an entry of its
// own, the line left as it is.
void copy_to_ring(EditState &state, std::size_t from, std::size_t to) {
    KillRing &ring = state.kill_ring;
    ring.newest = (ring.newest + 1) % KillRing::SLOTS;
    if (ring.count < KillRing::SLOTS)
        ++ring.count;
    std::memcpy(ring.text[ring.newest], state.line.text + from, to - from);
    ring.length[ring.newest] = to - from;
}

void kill_range(EditState &state, std::size_t from, std::size_t to) {
    state.last_was_kill = false;
    kill_text(state, from, to);
    state.line.cursor = from;
}

// An operator over the range a motion gave.
void operate(EditState &state, int op, std::size_t from, std::size_t to) {
    if (op == 'y') {
        if (from < to)
            copy_to_ring(state, from, to);
        finish_recording(state.vi);
        return;
    }
    int steps = begin_change(state);
    if (op == 'c' && state.vi.replaying && from < to) {
        // readline's '.' of a change takes the text out without killing it.
        erase(state.line, from, to);
        state.line.cursor = from;
    } else if (from < to) {
        kill_range(state, from, to);
    } else {
        state.line.cursor = from;
    }
    if (op == 'c') {
        // Undone, where the line comes back as long as the insert left it,
        // the cursor after what comes back, as readline's.
        if (state.undo.count > steps)
            state.undo.cursor[state.undo.count - 1] = to;
        begin_insert(state, steps);
        return;
    }
    end_change(state, steps);
    finish_recording(state.vi);
}

// The motion a key stands for, from the cursor: where it goes, and whether
// the character there is taken too by an operator. False where it cannot
// move as asked (or, with *later, where it waits for a character).
bool motion(EditState &state, int key, int count, bool for_operator, std::size_t *to, bool *inclusive) {
    Line &line = state.line;
    std::size_t at = line.cursor;
    *inclusive = false;
    // A terminal's keys move the cursor, but are no operator's motion:
    // readline's c, d and y after one change nothing.
    if (for_operator && (key == LEFT || key == RIGHT || key == HOME || key == END))
        return false;
    switch (key) {
    case 'w': case 'W': *to = word_forward(line, at, count, key == 'W'); return true;
    case 'b': case 'B': *to = word_back(line, at, count, key == 'B'); return *to < at || !for_operator;
    case 'e': case 'E':
        if (line.length == 0)
            return false;
        *to = word_end(line, at, count, key == 'E');
        *inclusive = true;
        return true;
    case '0': *to = 0; return true;
    case '^':
    case HOME:
        at = 0;
        while (key == '^' && at < line.length && is_blank(line.text[at]))
            at = next(line, at);
        *to = at;
        return true;
    case '$':
    case END: *to = line.length; return true;
    case 'h': case 0x08: case LEFT:
        if (at == 0)
            return false;
        for (int i = 0; i < count && at > 0; ++i)
            at = prev(line, at);
        *to = at;
        return true;
    case 'l': case ' ': case RIGHT:
        if (line.length == 0 || (!for_operator && next(line, at) >= line.length))
            return false;
        for (int i = 0; i < count && at < line.length; ++i)
            at = next(line, at);
        *to = at;
        return true;
    case '|':
        at = 0;
        for (int i = 1; i < count && at < line.length; ++i)
            at = next(line, at);
        *to = at;
        return true;
    case '%':
        // readline's y% leaves the far bracket out; c% and d% take it.
        *inclusive = state.vi.op != 'y';
        return match_bracket(line, at, to);
    default: return false;
    }
}

// The cursor where a motion took it in command mode.
void move_to(EditState &state, std::size_t to) {
    state.line.cursor = to;
    clamp_cursor(state);
}

// A motion done: the cursor moved, or the waiting operator applied.
void do_motion(EditState &state, std::size_t to, bool inclusive) {
    ViState &vi = state.vi;
    Line &line = state.line;
    int op = vi.op;
    if (op == 0) {
        move_to(state, to);
        return;
    }
    std::size_t from = line.cursor;
    if (to > from)
        to = inclusive ? next(line, to) : to;
    else if (to == from)
        to = inclusive ? next(line, to) : to;
    else
        std::swap(from, to);
    std::size_t cursor = line.cursor;
    operate(state, op, from, to);
    if (op == 'y')
        line.cursor = cursor;
    if (op != 'c')
        clamp_cursor(state);
}

// The other case of the character at `at`, as the locale has it, written
// to `out` (MB_LEN_MAX bytes): its length, 0 where the character has none.
std::size_t other_case(const Line &line, std::size_t at, char *out) {
    std::size_t size = next(line, at) - at;
    std::mbstate_t in{};
    wchar_t c;
    if (std::mbrtowc(&c, line.text + at, size, &in) != size)
        return 0;
    std::wint_t other = std::iswupper(wint_t(c)) ? std::towlower(wint_t(c)) : std::towupper(wint_t(c));
    if (other == wint_t(c))
        return 0;
    std::mbstate_t made{};
    std::size_t length = std::wcrtomb(out, wchar_t(other), &made);
    return length == std::size_t(-1) ? 0 : length;
}

// ~: the case of `count` characters turned, the cursor after each; at the
// line's end the cursor stays on the last, which the count left then turns
// again, as readline's. readline takes a character that has another case
// out into the kill ring (an entry of its own) and puts the other case in
// its place, so that p then puts the character as it was.
void toggle_case(EditState &state, int count) {
    Line &line = state.line;
    for (int i = 0; i < count && line.cursor < line.length; ++i) {
        // Each character a step of its own, as readline undoes them.
        int steps = begin_change(state);
        std::size_t at = line.cursor, size = next(line, at) - at;
        char other[MB_LEN_MAX];
        std::size_t length = other_case(line, at, other);
        if (length > 0 && line.length - size + length < LINE_SIZE) {
            copy_to_ring(state, at, at + size);
            erase(line, at, at + size);
            put_text(state, other, length);
            size = length;
        }
        std::size_t after = at + size;
        if (!state.vi.replaying && state.undo.count > steps)
            state.undo.cursor[state.undo.count - 1] = after;
        line.cursor = after;
        end_change(state, steps);
        clamp_cursor(state);
    }
}

void replace_characters(EditState &state, const char *ch, std::size_t length, int count) {
    Line &line = state.line;
    if (line.length == 0) {
        // readline's r on an empty line is still an undo step, one that
        // changes nothing: u after it undoes that, not the change before.
        begin_change(state);
        return;
    }
    int steps = begin_change(state);
    std::size_t start = line.cursor, at = line.cursor, last = at;
    for (int i = 0; i < count && at < line.length; ++i) {
        std::size_t after = next(line, at);
        if (line.length - (after - at) + length >= LINE_SIZE)
            break;
        // Each character replaced is a kill of its own, as readline's.
        copy_to_ring(state, at, after);
        erase(line, at, after);
        line.cursor = at;
        put_text(state, ch, length);
        last = at;
        at += length;
    }
    line.cursor = last;
    if (!state.vi.replaying && state.undo.count > steps)
        state.undo.cursor[state.undo.count - 1] = start + length;
    end_change(state, steps);
}

// p and P: the newest kill put in, `count` times, the cursor on its last
// character; p puts it after the cursor's character. readline makes each
// time a step of its own, but joins inserts of a single byte into one.
void put(EditState &state, bool after, int count) {
    Line &line = state.line;
    if (after && line.length > 0)
        line.cursor = next(line, line.cursor);
    if (state.kill_ring.count == 0) {
        // readline's cursor stays where p moved it, past the last
        // character too, for the next command to start from.
        state.vi.past_end = true;
        return;
    }
    const KillRing &ring = state.kill_ring;
    bool one_step = ring.length[ring.newest] == 1;
    int steps = one_step ? begin_change(state) : 0;
    for (int i = 0; i < count; ++i) {
        int each = one_step ? 0 : begin_change(state);
        if (!put_kill(state))
            break;
        if (!one_step)
            end_change(state, each);
    }
    if (one_step)
        end_change(state, steps);
    if (line.cursor > 0)
        line.cursor = prev(line, line.cursor);
    clamp_cursor(state);
}

void delete_characters(EditState &state, bool before, int count) {
    Line &line = state.line;
    std::size_t from = line.cursor, to = line.cursor;
    for (int i = 0; i < count; ++i) {
        if (before && from > 0)
            from = prev(line, from);
        else if (!before && to < line.length)
            to = next(line, to);
    }
    if (from == to)
        return;
    int steps = begin_change(state);
    kill_range(state, from, to);
    end_change(state, steps);
    clamp_cursor(state);
}

// History: back (k, -), on (j, +), to a line by its number (G); a line
// recalled has the cursor at its start, the line being typed at its end.
void go_to_line(EditState &state, int index) {
    History &history = state.history;
    if (index < 0 || index > history.count || index == history.recalled) {
        state.bell = index != history.recalled;
        return;
    }
    recall(history, state.line, index);
    state.line.cursor = index == history.count ? state.line.length : 0;
    clamp_cursor(state);
}

// The line before (back) or after line `from` that holds the search's
// text (a leading ^ anchors it to the line's start), or -1. Looking on
// toward the line being typed (? and N after /, n after ?), readline passes
// over every line shorter than the text and two bytes more.
int line_holding(const ViState &vi, const History &history, bool back, int from) {
    const char *text = vi.pattern;
    std::size_t length = vi.pattern_length;
    bool anchored = length > 0 && text[0] == '^';
    if (anchored) {
        ++text;
        --length;
    }
    for (int index = from + (back ? -1 : 1); index >= 0 && index < history.count; index += back ? -1 : 1) {
        std::size_t line_length;
        const char *line = line_as_shown(history, index, &line_length);
        if (!back && line_length < length + 2)
            continue;
        for (std::size_t at = 0; at + length <= line_length && (!anchored || at == 0); ++at)
            if (std::memcmp(line + at, text, length) == 0)
                return index;
    }
    return -1;
}

// / ? n and N: the line found shown with the cursor at its start; false
// where none holds the text, the line left as it is shown (readline 8.3;
// 8.2 showed its saved line there, the line being typed or the one a k
// after a search left).
bool search_history(EditState &state, bool back, int from) {
    ViState &vi = state.vi;
    int found = line_holding(vi, state.history, back, from);
    if (found < 0) {
        state.bell = true;
        return false;
    }
    vi.search_at = found;
    recall(state.history, state.line, found);
    state.line.cursor = 0;
    return true;
}

void start_search_typing(EditState &state, bool back) {
    ViState &vi = state.vi;
    Line &line = state.line;
    vi.searching = true;
    vi.search_back = back;
    std::memcpy(vi.saved, line.text, line.length);
    vi.saved_length = line.length;
    vi.saved_cursor = line.cursor;
    line.length = line.cursor = 0;
}

void end_search_typing(EditState &state, bool search) {
    ViState &vi = state.vi;
    Line &line = state.line;
    std::size_t length = line.length < sizeof vi.pattern ? line.length : sizeof vi.pattern - 1;
    char typed[sizeof vi.pattern];
    std::memcpy(typed, line.text, length);
    vi.searching = false;
    std::memcpy(line.text, vi.saved, vi.saved_length);
    line.length = vi.saved_length;
    line.cursor = vi.saved_cursor;
    if (!search)
        return;
    if (length > 0) {
        std::memcpy(vi.pattern, typed, length);
        vi.pattern_length = length;
        vi.have_pattern = true;
        vi.search_at = state.history.recalled;
    } else if (!vi.have_pattern) {
        // Nothing typed, nothing searched before: readline 8.3 leaves the
        // line, the cursor at its end (8.2 emptied it).
        line.cursor = line.length;
        clamp_cursor(state);
        return;
    }
    // Nothing typed looks for the text before, on from the line it was
    // last found on, as n does, but the way this / or ? looks (readline
    // 8.3). One that finds nothing puts the cursor back where the search
    // began (8.3; 8.2 put it at the line's start).
    vi.pattern_back = vi.search_back;
    // Back on a character: past the end (after a p with nothing to put)
    // no longer.
    if (!search_history(state, vi.search_back, vi.search_at))
        clamp_cursor(state);
}

Outcome search_typing_key(EditState &state, int key) {
    Line &line = state.line;
    switch (key) {
    case '\r':
    case '\n': end_search_typing(state, true); break;
    case 0x07:
    case ESCAPE: end_search_typing(state, false); break;
    case 0x7F:
    case 0x08:
        if (line.length == 0)
            end_search_typing(state, false);
        else
            erase(line, prev(line, line.length), line.length);
        break;
    case 0x15: line.length = line.cursor = 0; break;
    default:
        if (key >= 0x20 && key < 0x100 && key != 0x7F) {
            char c = char(key);
            put_text(state, &c, 1);
        } else {
            // The text has no cursor to move: a terminal's key, or a
            // control key, changes nothing.
            state.bell = true;
        }
    }
    return Outcome::GOES_ON;
}

// The character a command waits for, whole: true once it has come.
bool take_waited_byte(ViState &vi, int key) {
    if (key < 0 || key >= 0x100) {
        vi.waited_length = 0;
        return false;
    }
    vi.waited[vi.waited_length++] = char(key);
    std::mbstate_t mb{};
    std::size_t got = std::mbrlen(vi.waited, vi.waited_length, &mb);
    return got != std::size_t(-2) || vi.waited_length == sizeof vi.waited;
}

// c whose motion cannot move still goes on in insert mode; where the
// motion looks forward for a character or a bracket (f t ; , %), readline
// takes the character under the cursor first.
void change_over_failed_motion(EditState &state, bool takes_character) {
    int steps = begin_change(state);
    if (takes_character && state.line.cursor < state.line.length)
        kill_range(state, state.line.cursor, next(state.line, state.line.cursor));
    begin_insert(state, steps);
}

// The waiting operator given the character under the cursor alone: c
// changes it and goes on in insert mode, d and y take it.
void operate_on_character(EditState &state) {
    Line &line = state.line;
    if (state.vi.op == 'c')
        change_over_failed_motion(state, true);
    else if (line.cursor < line.length)
        do_motion(state, next(line, line.cursor), false);
    else
        finish_recording(state.vi);
}

Outcome command_key(EditState &state, int key);

// The character f F t T or r waits for. Esc gives the command up; so does
// a terminal's key, which then acts as itself (readline reads its Esc as
// the giving up and the rest of its sequence as a key).
Outcome waited_key(EditState &state, int key) {
    ViState &vi = state.vi;
    if (key == ESCAPE || key < 0 || key >= 0x100) {
        reset_command(vi);
        vi.recording_on = false;
        return key >= 0x100 ? command_key(state, key) : Outcome::GOES_ON;
    }
    record(vi, key);
    if (!take_waited_byte(vi, key))
        return Outcome::GOES_ON;
    int kind = vi.waiting, count = vi.count > 0 ? vi.count : 1;
    if (kind == 'r') {
        replace_characters(state, vi.waited, vi.waited_length, count);
        finish_recording(vi);
        reset_command(vi);
        return Outcome::GOES_ON;
    }
    vi.search_kind = kind;
    std::memcpy(vi.search_char, vi.waited, vi.waited_length);
    vi.search_length = vi.waited_length;
    std::size_t to;
    bool found = find_character(state.line, kind, vi.waited, vi.waited_length, count, state.line.cursor, &to);
    // Given a count, an operator's t or T that comes no further than the
    // cursor (fewer found) finds nothing (readline 8.3).
    if (found && to == state.line.cursor && count > 1 && vi.op != 0)
        found = false;
    // An operator's f or t for a blank that none follows takes the text to
    // the line's end (readline's; for any other character, nothing).
    bool to_end = !found && vi.op != 0 && (kind == 'f' || kind == 't') && vi.waited_length == 1 &&
                  vi.waited[0] == ' ' && state.line.cursor < state.line.length;
    // d and y whose t finds its character next to the cursor take nothing
    // (readline's; c takes the character under the cursor).
    if (to_end) {
        do_motion(state, last_character(state.line), true);
    } else if (found && !(to == state.line.cursor && (vi.op == 'd' || vi.op == 'y'))) {
        do_motion(state, to, kind == 'f' || kind == 't');
    } else if (vi.op != 0) {
        // c whose character is not found changes nothing either and stays
        // in command mode (readline 8.3; 8.2 took the character under the
        // cursor and went on in insert mode).
        finish_recording(vi);
    }
    // Past the end (after a p with nothing to put) no longer.
    if (vi.command)
        clamp_cursor(state);
    reset_command(vi);
    return Outcome::GOES_ON;
}

// '.': the last change played again, its count or the one typed (which it
// keeps), as one undo step.
void play_again(EditState &state, int typed_count) {
    ViState &vi = state.vi;
    ViChange &change = vi.last_change;
    if (change.length == 0 || change.too_long)
        return;
    if (typed_count > 0)
        change.count = typed_count;
    int steps = begin_change(state);
    vi.replaying = true;
    int first = change.keys[0];
    vi.replay_keeps_cursor = first == 'c' || first == 's' || first == 'S' || first == 'C';
    reset_command(vi);
    vi.count = change.count;
    for (int i = 0; i < change.length; ++i)
        vi_key(state, change.keys[i]);
    // A command that began an insert: the last insert's text (as many times
    // as a count typed before '.' asks, after i, a, A, I or R: after c, s, S
    // or C the count was the command's), then Esc; with no text, insert
    // mode goes on after i, a, A, I and R, not after c, s, S and C.
    if (!vi.command && (vi.inserted_length > 0 || vi.replay_keeps_cursor)) {
        bool repeats = typed_count > 0 && std::strchr("iaAIR", first) != nullptr;
        for (int i = 0; i < (repeats ? typed_count : 1); ++i)
            for (std::size_t at = 0; at < vi.inserted_length; ++at)
                type_in_insert(state, (unsigned char)vi.inserted[at]);
        end_insert(state);
    }
    vi.replaying = false;
    if (state.undo.count > steps + 1)
        state.undo.count = steps + 1;
    if (!vi.command)
        vi.insert_first_step = steps;
    end_change(state, steps);
}

bool is_motion(int key) {
    return key != 0 && key < 0x100 && std::strchr("wWbBeE0^$hl |%\x08", key) != nullptr;
}

bool is_change(int key) {
    return key != 0 && key < 0x100 && std::strchr("xXsSrR~iaAIcdyCDYpP", key) != nullptr;
}

// The key of vi's own that a function acts as, as readline's functions
// look at the key that invoked them (c and C are both vi-change-to): the
// key typed where readline binds it to that function, else the function's
// first key; 0 for a function that has none.
int acting_key(Command command, int key) {
    if (key >= 0 && key < 0x100 && vi_command_default(char(key)) == command)
        return key;
    switch (command) {
    case Command::BACKWARD_CHAR: return 'h';
    case Command::FORWARD_CHAR: return 'l';
    case Command::BEGINNING_OF_LINE: return '0';
    case Command::END_OF_LINE: return '$';
    case Command::VI_FIRST_PRINT: case Command::VI_BACK_TO_INDENT: return '^';
    case Command::VI_COLUMN: return '|';
    case Command::VI_MATCH: return '%';
    case Command::VI_NEXT_WORD: case Command::VI_FORWARD_WORD: case Command::VI_FWORD: return 'w';
    case Command::VI_FORWARD_BIGWORD: case Command::VI_F_BIG_WORD: return 'W';
    case Command::VI_PREV_WORD: case Command::VI_BACKWARD_WORD: case Command::VI_BWORD: return 'b';
    case Command::VI_BACKWARD_BIGWORD: case Command::VI_B_BIG_WORD: return 'B';
    case Command::VI_END_WORD: case Command::VI_EWORD: return 'e';
    case Command::VI_END_BIGWORD: case Command::VI_E_BIG_WORD: return 'E';
    case Command::VI_CHANGE_TO: return 'c';
    case Command::VI_DELETE_TO: return 'd';
    case Command::VI_YANK_TO: return 'y';
    case Command::VI_CHAR_SEARCH: return 'f';
    case Command::VI_CHANGE_CHAR: return 'r';
    case Command::VI_DELETE: return 'x';
    case Command::VI_RUBOUT: return 'X';
    case Command::VI_SUBST: return 's';
    case Command::VI_INSERTION_MODE: return 'i';
    case Command::VI_APPEND_MODE: return 'a';
    case Command::VI_APPEND_EOL: return 'A';
    case Command::VI_INSERT_BEG: return 'I';
    case Command::VI_REPLACE: return 'R';
    case Command::VI_CHANGE_CASE: return '~';
    case Command::VI_PUT: return 'p';
    case Command::VI_REDO: return '.';
    case Command::VI_UNDO: return 'u';
    case Command::REVERT_LINE: return 'U';
    case Command::PREVIOUS_HISTORY: return 'k';
    case Command::NEXT_HISTORY: return 'j';
    case Command::VI_FETCH_HISTORY: return 'G';
    case Command::VI_SEARCH: return '/';
    case Command::VI_SEARCH_AGAIN: return 'n';
    case Command::INSERT_COMMENT: return '#';
    default: return 0;
    }
}

// The motion an operator (c, d, y) waits for, read as vi's own key: its
// count times the operator's.
void motion_after_operator(EditState &state, int key, int count) {
    ViState &vi = state.vi;
    Line &line = state.line;
    int op = vi.op;
    // A count typed between the operator and its motion.
    bool counted_between = vi.count > 0;
    if (vi.op_count > 0)
        count *= vi.op_count;
    vi.count = count;
    std::size_t to;
    bool inclusive;
    if (key == op && counted_between) {
        // c3c, d2d, y2y: readline 8.3 does nothing (8.2 read on past the
        // line), and stays in command mode.
        finish_recording(vi);
    } else if (key == op) {
        // cc, dd, yy: the whole line.
        std::size_t cursor = line.cursor;
        operate(state, op, 0, line.length);
        if (op == 'y')
            line.cursor = cursor;
        if (op != 'c')
            clamp_cursor(state);
    } else if (key == 'f' || key == 'F' || key == 't' || key == 'T') {
        vi.waiting = key;
        return;
    } else if (key == ';' || key == ',') {
        int kind = vi.search_kind;
        if (key == ',')
            kind = kind == 'f' ? 'F' : kind == 'F' ? 'f' : kind == 't' ? 'T' : 't';
        // ; and , that find their character where the cursor stands
        // (after t or T): once, the operator takes the character under the
        // cursor; given a count, they find nothing. That find none,
        // nothing (readline 8.3, as f and t; 8.2 took the character for c
        // alone, count or not).
        bool found = vi.search_kind != 0 &&
                     find_character(line, kind, vi.search_char, vi.search_length, count, line.cursor, &to);
        if (found && to != line.cursor)
            do_motion(state, to, kind == 'f' || kind == 't');
        else if (found && count == 1)
            operate_on_character(state);
        else
            finish_recording(vi);
    } else if (op == 'c' && (key == 'w' || key == 'W') && line.cursor < line.length) {
        // cw: to the end of the word, not over the blanks after it; on
        // a blank, that blank alone.
        to = word_forward(line, line.cursor, count, key == 'W');
        if (to < line.length)
            while (to > line.cursor + 1 && is_blank(line.text[to - 1]))
                --to;
        do_motion(state, to, false);
    } else if (motion(state, key, count, true, &to, &inclusive)) {
        do_motion(state, to, inclusive);
    } else if (op == 'c' && is_motion(key)) {
        change_over_failed_motion(state, key == '%');
    } else if (op == 'd' && key == '%') {
        // d% with no bracket deletes the character under the cursor, as
        // c% takes it (readline 8.3; 8.2 deleted nothing).
        operate_on_character(state);
    } else {
        // readline keeps even an operator whose motion is no motion as
        // the change '.' plays again.
        finish_recording(vi);
        state.bell = key == ESCAPE;
    }
    // Past the end (after a p with nothing to put) no longer.
    if (vi.command)
        clamp_cursor(state);
    reset_command(vi);
}

// A function of emacs mode's bound in vi-command: one undo step, the cursor
// kept on a character.
Outcome emacs_in_command_mode(EditState &state, Command command, int key) {
    int steps = state.undo.count;
    Outcome outcome = emacs_command(state, command, key);
    if (state.undo.count > steps + 1)
        state.undo.count = steps + 1;
    end_change(state, steps);
    if (outcome != Outcome::ENTERED)
        clamp_cursor(state);
    return outcome;
}

// C, D and Y: c, d and y to the line's end.
void operate_to_end(EditState &state, int key) {
    Line &line = state.line;
    std::size_t cursor = line.cursor;
    operate(state, std::tolower(key), line.cursor, line.length);
    // What C's insert types is not what '.' types again (readline keeps
    // the text of the insert before it).
    state.vi.keeps_inserted = key == 'C';
    if (key == 'Y')
        line.cursor = cursor;
    if (key != 'C')
        clamp_cursor(state);
}

void repeat_character_search(EditState &state, int key, int count) {
    ViState &vi = state.vi;
    int kind = vi.search_kind;
    std::size_t to;
    if (key == ',')
        kind = kind == 'f' ? 'F' : kind == 'F' ? 'f' : kind == 't' ? 'T' : 't';
    if (vi.search_kind != 0 && find_character(state.line, kind, vi.search_char, vi.search_length, count,
                                              state.line.cursor, &to))
        move_to(state, to);
}

void substitute(EditState &state, int key, int count) {
    Line &line = state.line;
    int steps = begin_change(state);
    if (key == 'S') {
        kill_range(state, 0, line.length);
    } else {
        std::size_t end = line.cursor;
        for (int i = 0; i < count && end < line.length; ++i)
            end = next(line, end);
        kill_range(state, line.cursor, end);
    }
    begin_insert(state, steps);
}

void replace_mode(EditState &state) {
    ViState &vi = state.vi;
    begin_insert(state, state.undo.count);
    vi.replacing = true;
    vi.replaced_length = 0;
    if (!vi.replaying)
        vi.inserted_length = 0;
    vi.replace_start = state.line.cursor;
    vi.replace_typed = vi.replace_undos = 0;
}

void undo_count(EditState &state, int count) {
    // A count undoes as many steps.
    for (int i = 0; i < count; ++i)
        if (!undo_step(state)) {
            state.bell = true;
            break;
        }
    clamp_cursor(state);
}

void revert(EditState &state) {
    // revert-line: every change to the line shown undone.
    bool undone = false;
    while (undo_step(state))
        undone = true;
    state.bell = false;
    if (undone)
        state.line.cursor = 0;
    clamp_cursor(state);
}

void fetch_history(EditState &state, bool counted) {
    ViState &vi = state.vi;
    if (!counted)
        go_to_line(state, 0);
    else if (vi.count <= state.history.count)
        go_to_line(state, vi.count - 1);
    else
        state.bell = true;
}

Outcome vi_insert_comment(EditState &state) {
    // insert-comment: the line with a # before it, taken.
    Line &line = state.line;
    int steps = begin_change(state);
    line.cursor = 0;
    put_text(state, "#", 1);
    end_change(state, steps);
    line.cursor = line.length;
    return Outcome::ENTERED;
}

void command_rubout(EditState &state) {
    Line &line = state.line;
    std::size_t from = rubout_start(line, line.cursor);
    if (from < line.cursor) {
        int steps = begin_change(state);
        kill_range(state, from, line.cursor);
        end_change(state, steps);
    }
    clamp_cursor(state);
}

void delete_under_cursor(EditState &state) {
    Line &line = state.line;
    if (line.length > 0) {
        int steps = begin_change(state);
        kill_range(state, line.cursor, next(line, line.cursor));
        end_change(state, steps);
        clamp_cursor(state);
    }
}

// A function of vi-command done: `as` the key of vi's own it acts as
// (acting_key), `key` the key typed.
Outcome command_function(EditState &state, Command command, int as, int key, int count, bool counted) {
    ViState &vi = state.vi;
    Line &line = state.line;
    std::size_t to;
    bool inclusive;
    switch (command) {
    case Command::VI_CHANGE_TO: case Command::VI_DELETE_TO: case Command::VI_YANK_TO:
        if (std::isupper(as)) {
            operate_to_end(state, as);
            break;
        }
        vi.op = as;
        vi.op_count = vi.count;
        vi.count = 0;
        return Outcome::GOES_ON;
    case Command::VI_CHAR_SEARCH:
        if (as == ';' || as == ',') {
            repeat_character_search(state, as, count);
            break;
        }
        vi.waiting = as;
        return Outcome::GOES_ON;
    case Command::VI_CHANGE_CHAR: vi.waiting = 'r'; return Outcome::GOES_ON;
    case Command::VI_DELETE: delete_characters(state, false, count); finish_recording(vi); break;
    case Command::VI_RUBOUT: delete_characters(state, true, count); finish_recording(vi); break;
    case Command::DELETE_CHAR: delete_under_cursor(state); break;
    case Command::VI_SUBST: substitute(state, as, count); break;
    case Command::VI_INSERTION_MODE: begin_insert(state, state.undo.count); break;
    case Command::VI_APPEND_MODE:
        if (line.length > 0)
            line.cursor = next(line, line.cursor);
        begin_insert(state, state.undo.count);
        break;
    case Command::VI_APPEND_EOL: line.cursor = line.length; begin_insert(state, state.undo.count); break;
    case Command::VI_INSERT_BEG: line.cursor = 0; begin_insert(state, state.undo.count); break;
    case Command::VI_REPLACE: replace_mode(state); break;
    case Command::VI_CHANGE_CASE: toggle_case(state, count); finish_recording(vi); break;
    case Command::VI_PUT:
        // A put with nothing to put is not the change '.' plays again.
        if (state.kill_ring.count == 0)
            vi.recording_on = false;
        put(state, as == 'p', count);
        finish_recording(vi);
        break;
    case Command::VI_REDO: play_again(state, counted ? vi.count : 0); break;
    case Command::VI_UNDO: undo_count(state, count); break;
    case Command::REVERT_LINE: revert(state); break;
    case Command::PREVIOUS_HISTORY:
        go_to_line(state, state.history.recalled - count < 0 ? 0 : state.history.recalled - count);
        break;
    case Command::NEXT_HISTORY: {
        int index = state.history.recalled + count;
        go_to_line(state, index > state.history.count ? state.history.count : index);
        break;
    }
    case Command::VI_FETCH_HISTORY: fetch_history(state, counted); break;
    case Command::VI_SEARCH: start_search_typing(state, as == '/'); break;
    case Command::VI_SEARCH_AGAIN:
        // n and N that find nothing put the cursor at the line's start.
        if (vi.have_pattern && !search_history(state, as == 'n' ? vi.pattern_back : !vi.pattern_back, vi.search_at))
            line.cursor = 0;
        break;
    case Command::INSERT_COMMENT: return vi_insert_comment(state);
    case Command::EMACS_EDITING_MODE: vi.on = false; break;
    case Command::VI_EDITING_MODE: enter_vi_mode(state); break;
    case Command::VI_UNIX_WORD_RUBOUT: command_rubout(state); break;
    case Command::VI_EOF_MAYBE:  // the end of input on an empty line, else Enter
        return line.length == 0 ? Outcome::INPUT_ENDED : emacs_in_command_mode(state, Command::ACCEPT_LINE, '\r');
    case Command::BACKWARD_CHAR: case Command::FORWARD_CHAR: case Command::BEGINNING_OF_LINE:
    case Command::END_OF_LINE: case Command::VI_FIRST_PRINT: case Command::VI_BACK_TO_INDENT:
    case Command::VI_COLUMN: case Command::VI_MATCH: case Command::VI_NEXT_WORD: case Command::VI_FORWARD_WORD:
    case Command::VI_FWORD: case Command::VI_FORWARD_BIGWORD: case Command::VI_F_BIG_WORD:
    case Command::VI_PREV_WORD: case Command::VI_BACKWARD_WORD: case Command::VI_BWORD:
    case Command::VI_BACKWARD_BIGWORD: case Command::VI_B_BIG_WORD: case Command::VI_END_WORD:
    case Command::VI_EWORD: case Command::VI_END_BIGWORD: case Command::VI_E_BIG_WORD:
        if (motion(state, as, count, false, &to, &inclusive))
            move_to(state, to);
        else if (as != '%')
            state.bell = true;
        break;
    // vi's functions that the tool has no code for yet ring, as readline's
    // bash's own (v) and an unbound key do.
    case Command::UNBOUND: case Command::VI_SET_MARK: case Command::VI_GOTO_MARK: case Command::VI_TILDE_EXPAND:
    case Command::VI_YANK_ARG: case Command::VI_YANK_POP: case Command::VI_COMPLETE: case Command::VI_OVERSTRIKE:
    case Command::VI_OVERSTRIKE_DELETE: case Command::VI_ARG_DIGIT: case Command::VI_MOVEMENT_MODE:
        state.bell = true;
        break;
    default: return emacs_in_command_mode(state, command, key);
    }
    return Outcome::GOES_ON;
}

Outcome command_key(EditState &state, int key) {
    ViState &vi = state.vi;
    if (vi.waiting != 0)
        return waited_key(state, key);
    // '.' plays vi's own keys again, as readline binds them.
    Binding binding;
    if (vi.op == 0 && vi.replaying)
        binding.command = key >= 0 && key < 0x100 ? vi_command_default(char(key)) : Command::UNBOUND;
    else if (vi.op == 0)
        binding = bound_to(vi, Keymap::VI_COMMAND, key);
    // A count's digits: those bound to vi-arg-digit, and once it has begun
    // (or after an operator) any digit, 0 too.
    bool digit = key >= '0' && key <= '9' &&
                 ((key != '0' && (vi.op != 0 || binding.command == Command::VI_ARG_DIGIT)) || vi.count > 0);
    // Past the end until the next command is done.
    if (vi.op == 0 && !digit)
        vi.past_end = false;
    if (digit) {
        record(vi, key);
        vi.count = vi.count < 100000 ? vi.count * 10 + (key - '0') : vi.count;
        return Outcome::GOES_ON;
    }
    int as = vi.op != 0 ? key : acting_key(binding.command, key);
    if (vi.op == 0 && is_change(as))
        start_recording(vi, as, vi.count);
    else
        record(vi, as != 0 ? as : key);
    int count = vi.count > 0 ? vi.count : 1;
    if (vi.op != 0) {
        motion_after_operator(state, key, count);
        return Outcome::GOES_ON;
    }
    if (play_macro(state, binding)) {
        reset_command(vi);
        return Outcome::GOES_ON;
    }
    Outcome outcome = command_function(state, binding.command, as, key, count, vi.count > 0);
    // An operator or a search that waits for what follows.
    if (binding.command != Command::VI_REDO && (vi.op != 0 || vi.waiting != 0))
        return outcome;
    if (vi.command && !vi.past_end)
        clamp_cursor(state);
    reset_command(vi);
    return outcome;
}

}  // namespace

Outcome vi_key(EditState &state, int key) {
    ViState &vi = state.vi;
    if (vi.searching)
        return search_typing_key(state, key);
    if (!vi.command)
        return insert_key(state, key);
    return command_key(state, key);
}

// A byte that quoted-insert puts in: in R too before the character under
// the cursor, not in its place, and no part of the text that '.' types
// again after R (readline's).
Outcome vi_type(EditState &state, int byte) {
    if (state.vi.replacing)
        return type_key(state, byte);
    return type_in_insert(state, byte);
}

void start_vi_line(EditState &state) {
    ViState &vi = state.vi;
    vi.command = false;
    vi.replacing = false;
    vi.searching = false;
    vi.first_insert = true;
    vi.keeps_inserted = false;
    vi.insert_first_step = state.undo.count;
    reset_command(vi);
    vi.recording_on = false;
}

void enter_vi_mode(EditState &state) {
    state.vi.on = true;
    state.vi.command = false;
    state.vi.first_insert = false;
    state.vi.insert_first_step = state.undo.count;
    reset_command(state.vi);
}

namespace {

bool named(const char *name, std::size_t length, const char *as) {
    return std::strlen(as) == length && strncasecmp(name, as, length) == 0;
}

// A mode string as readline takes it: its escapes (\e, \1 and \2 around
// what takes no room, which the drawing leaves uncounted) as the bytes they
// stand for, the quotes around it dropped.
void set_mark(char *mark, std::size_t size, const char *value, std::size_t length) {
    if (length >= 2 && value[0] == '"' && value[length - 1] == '"') {
        ++value;
        length -= 2;
    }
    std::size_t out = 0;
    for (std::size_t i = 0; i < length && out + 1 < size; ++i) {
        char c = value[i];
        if (c == '\\' && i + 1 < length) {
            char e = value[++i];
            c = e == 'e' ? '\x1b' : e == '1' ? '\x01' : e == '2' ? '\x02' : e;
        }
        mark[out++] = c;
    }
    mark[out] = 0;
}

}  // namespace

bool vi_setting(ViState &vi, const char *name, std::size_t name_length, const char *value,
                std::size_t value_length) {
    if (named(name, name_length, "editing-mode")) {
        if (named(value, value_length, "vi"))
            vi.on = true;
        else if (named(value, value_length, "emacs"))
            vi.on = false;
    } else if (named(name, name_length, "show-mode-in-prompt")) {
        vi.show_mode = value_length == 0 || named(value, value_length, "on") || named(value, value_length, "1");
    } else if (named(name, name_length, "vi-ins-mode-string")) {
        set_mark(vi.insert_mark, sizeof vi.insert_mark, value, value_length);
    } else if (named(name, name_length, "vi-cmd-mode-string")) {
        set_mark(vi.command_mark, sizeof vi.command_mark, value, value_length);
    } else if (named(name, name_length, "emacs-mode-string")) {
        set_mark(vi.emacs_mark, sizeof vi.emacs_mark, value, value_length);
    } else {
        return false;
    }
    return true;
}

Keymap keymap_in_force(const ViState &vi) {
    return !vi.on ? Keymap::EMACS : vi.command ? Keymap::VI_COMMAND : Keymap::VI_INSERT;
}

const char *vi_prompt(const ViState &vi, const char *prompt) {
    if (vi.on && vi.searching) {
        std::snprintf(vi.prompt, sizeof vi.prompt, "%c", vi.search_back ? '/' : '?');
        return vi.prompt;
    }
    if (!vi.show_mode)
        return prompt;
    const char *mark = !vi.on ? vi.emacs_mark : vi.command ? vi.command_mark : vi.insert_mark;
    std::snprintf(vi.prompt, sizeof vi.prompt, "%s%s", mark, prompt);
    return vi.prompt;
}
