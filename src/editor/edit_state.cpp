// The keys' effects on the edit state; see edit_state.h.
#include "edit_state.h"

#include <algorithm>
#include <cstring>

#include "completion.h"
#include "key.h"
#include "words.h"

namespace {

// ---- The line ----

// Puts text in at the cursor; a line that has no room for it rings, once
// until it shrinks.
void insert(EditState &state, const char *text, std::size_t length) {
    Line &line = state.line;
    if (line.length + length >= LINE_SIZE) {
        if (!line.rung_for_full)
            state.bell = true;
        line.rung_for_full = true;
        return;
    }
    std::memmove(line.text + line.cursor + length, line.text + line.cursor, line.length - line.cursor);
    std::memcpy(line.text + line.cursor, text, length);
    line.length += length;
    line.cursor += length;
}

// ---- The kill ring ----

void kill(EditState &state, std::size_t from, std::size_t to) {
    if (from >= to)
        return;
    Line &line = state.line;
    KillRing &ring = state.kill_ring;
    state.this_is_kill = true;
    std::size_t taken = to - from;
    if (!state.last_was_kill || ring.newest < 0) {
        ring.newest = (ring.newest + 1) % KillRing::SLOTS;
        ring.count = std::min(ring.count + 1, KillRing::SLOTS);
        ring.length[ring.newest] = 0;
    }
    char *entry = ring.text[ring.newest];
    std::size_t &length = ring.length[ring.newest];
    taken = std::min(taken, LINE_SIZE - length);
    if (to <= line.cursor && from < line.cursor) {
        // Killed backwards: in front of what the entry holds.
        std::memmove(entry + taken, entry, length);
        std::memcpy(entry, line.text + to - taken, taken);
    } else {
        std::memcpy(entry + length, line.text + from, taken);
    }
    length += taken;
    erase(line, from, to);
}

void yank(EditState &state, int entry) {
    KillRing &ring = state.kill_ring;
    if (ring.count == 0) {
        state.bell = true;
        return;
    }
    state.this_is_yank = true;
    ring.yanked = entry;
    ring.yank_start = state.line.cursor;
    insert(state, ring.text[entry], ring.length[entry]);
    ring.yank_end = state.line.cursor;
}

// Alt-Y: only where the yank just made stands before the cursor (a search
// since may have shown another line).
void yank_pop(EditState &state) {
    KillRing &ring = state.kill_ring;
    const Line &line = state.line;
    bool yank_before_cursor = ring.yank_end == line.cursor && ring.yank_start <= ring.yank_end &&
                              ring.yank_end <= line.length &&
                              ring.yank_end - ring.yank_start == ring.length[ring.yanked] &&
                              std::memcmp(line.text + ring.yank_start, ring.text[ring.yanked],
                                          ring.length[ring.yanked]) == 0;
    if (!state.last_was_yank || ring.count < 2 || !yank_before_cursor) {
        state.bell = true;
        return;
    }
    erase(state.line, ring.yank_start, ring.yank_end);
    state.line.cursor = ring.yank_start;
    // The entry before the one yanked, round to the newest after the oldest.
    int back = (ring.newest - ring.yanked + KillRing::SLOTS) % KillRing::SLOTS;
    back = (back + 1) % ring.count;
    yank(state, (ring.newest - back + KillRing::SLOTS) % KillRing::SLOTS);
}

// ---- Undo ----

// The steps from `from` on moved down one, over the step at from.
void drop_step(Undo &undo, int from) {
    int after = undo.count - from - 1;
    std::memmove(undo.text[from], undo.text[from + 1], sizeof undo.text[0] * std::size_t(after));
    std::memmove(undo.length + from, undo.length + from + 1, sizeof undo.length[0] * std::size_t(after));
    std::memmove(undo.cursor + from, undo.cursor + from + 1, sizeof undo.cursor[0] * std::size_t(after));
    std::memmove(undo.line_of + from, undo.line_of + from + 1, sizeof undo.line_of[0] * std::size_t(after));
    std::memmove(undo.step_typed_start + from, undo.step_typed_start + from + 1,
                 sizeof undo.step_typed_start[0] * std::size_t(after));
    std::memmove(undo.step_typed_end + from, undo.step_typed_end + from + 1,
                 sizeof undo.step_typed_end[0] * std::size_t(after));
    std::memmove(undo.cursor_after + from, undo.cursor_after + from + 1,
                 sizeof undo.cursor_after[0] * std::size_t(after));
    --undo.count;
}

void remember_for_undo(EditState &state) {
    Undo &undo = state.undo;
    const Line &line = state.line;
    if (undo.count == Undo::STEPS)
        drop_step(undo, 0);
    if (undo.count > 0) {
        undo.step_typed_start[undo.count - 1] = undo.typed_start;
        undo.step_typed_end[undo.count - 1] = undo.typed_end;
    }
    std::memcpy(undo.text[undo.count], line.text, line.length);
    undo.length[undo.count] = line.length;
    undo.cursor[undo.count] = line.cursor;
    undo.cursor_after[undo.count] = line.cursor;
    undo.line_of[undo.count] = state.history.recalled;
    ++undo.count;
    undo.typed_end = Undo::NO_TYPING;
}

// Whether longer (its length) is shorter (its length) with the bytes it has
// more put in at `at`.
bool put_in_at(const char *longer, std::size_t longer_length, const char *shorter, std::size_t shorter_length,
               std::size_t at) {
    std::size_t extra = longer_length - shorter_length;
    return at <= shorter_length && std::memcmp(longer, shorter, at) == 0 &&
           std::memcmp(longer + at + extra, shorter + at, shorter_length - at) == 0;
}

// Where an undo that neither took out nor put in one run of text (a word
// replaced) leaves the cursor: after what came back where the texts part,
// text having been taken out; where they part, text having been put in.
std::size_t where_they_part(const char *restored, std::size_t restored_length, const char *now,
                            std::size_t now_length) {
    std::size_t shorter = restored_length < now_length ? restored_length : now_length;
    std::size_t prefix = 0, suffix = 0;
    while (prefix < shorter && restored[prefix] == now[prefix])
        ++prefix;
    while (suffix < shorter - prefix && restored[restored_length - 1 - suffix] == now[now_length - 1 - suffix])
        ++suffix;
    return restored_length > now_length ? restored_length - suffix : prefix;
}

// The newest step of the line shown, -1 where it has none; and where the
// typing that step holds ends (NO_TYPING where it holds none). A line
// left and come back to goes on in its own newest step, as readline keeps
// a line's undo with it.
int shown_step(const EditState &state) {
    const Undo &undo = state.undo;
    int step = undo.count - 1;
    while (step >= 0 && undo.line_of[step] != state.history.recalled)
        --step;
    return step;
}

std::size_t &typed_end_of(Undo &undo, int step) {
    return step == undo.count - 1 ? undo.typed_end : undo.step_typed_end[step];
}

// The newest step of the line shown: its line back.
void undo_change(EditState &state) {
    Undo &undo = state.undo;
    Line &line = state.line;
    int step = undo.count - 1;
    while (step >= 0 && undo.line_of[step] != state.history.recalled)
        --step;
    if (step < 0) {
        state.bell = true;
        return;
    }
    // The cursor as readline leaves it: where text taken out comes back,
    // after it; where text put in goes, where it began. (A step that
    // replaced text with as much again leaves it where it was then.)
    const char *restored = undo.text[step];
    std::size_t restored_length = undo.length[step], cursor = undo.cursor[step], after = undo.cursor_after[step];
    bool newest = step == undo.count - 1;
    if (typed_end_of(undo, step) != Undo::NO_TYPING) {
        cursor = newest ? undo.typed_start : undo.step_typed_start[step];
    } else if (restored_length > line.length) {
        std::size_t cut = restored_length - line.length;
        cursor = put_in_at(restored, restored_length, line.text, line.length, after)
                     ? after + cut
                     : where_they_part(restored, restored_length, line.text, line.length);
    } else if (restored_length < line.length) {
        std::size_t added = line.length - restored_length;
        cursor = after >= added && put_in_at(line.text, line.length, restored, restored_length, after - added)
                     ? after - added
                     : where_they_part(restored, restored_length, line.text, line.length);
    }
    std::memcpy(line.text, restored, restored_length);
    line.length = restored_length;
    line.cursor = cursor;
    drop_step(undo, step);
    // Where the newest step was undone, the one before it, now the newest,
    // holds its typing again as it stood (a step of another line undone
    // leaves the newest step's typing as it is).
    if (step == undo.count) {
        undo.typed_start = step > 0 ? undo.step_typed_start[step - 1] : 0;
        undo.typed_end = step > 0 ? undo.step_typed_end[step - 1] : Undo::NO_TYPING;
    }
}

// Whether a byte typed at the cursor goes on in the newest step of the
// line shown: typing that ends at the cursor, of fewer than 20 bytes. A
// byte that goes on a character always does; one that begins a character
// beyond ASCII never, as readline puts such a character in whole.
bool goes_on_typing(EditState &state, unsigned char byte) {
    Undo &undo = state.undo;
    int step = shown_step(state);
    if (step < 0 || typed_end_of(undo, step) != state.line.cursor)
        return false;
    if ((byte & 0xC0) == 0x80)
        return true;
    std::size_t start = step == undo.count - 1 ? undo.typed_start : undo.step_typed_start[step];
    return byte < 0x80 && typed_end_of(undo, step) - start < 20;
}

// Alt-.: the last word of the line before, put in at the cursor; again at
// once, the last word of the line before that, in its place. Each word put
// in is an undo step of its own; again, the word before is taken out as its
// undo takes it out, so that undo then goes back past it, and typing before
// it goes on, as in readline.
void insert_last_word(EditState &state) {
    History &history = state.history;
    Line &line = state.line;
    // No line before the one shown.
    if (history.recalled == 0) {
        state.bell = true;
        return;
    }
    if (state.last_was_last_word) {
        if (history.last_word_end > history.last_word_start)
            undo_change(state);
        ++history.last_word_from;
    } else {
        history.last_word_from = 1;
    }
    state.this_is_last_word = true;
    history.last_word_start = history.last_word_end = line.cursor;
    // The line before the one shown: on a recalled line, an older one.
    // Past the oldest, as readline: the word put in last is taken out,
    // nothing takes its place, and the bell rings.
    int index = history.recalled - history.last_word_from;
    if (index < 0) {
        state.bell = true;
        return;
    }
    // Edits to it count, as on the line it is when recalled.
    std::size_t length = 0;
    const char *text = line_as_shown(history, index, &length);
    while (length > 0 && is_white_space((unsigned char)text[length - 1]))
        --length;
    std::size_t start = word_to_complete(text, length, length).start;
    // Where nothing goes in (no word, or a full line), no step.
    if (start < length && line.length + (length - start) < LINE_SIZE)
        remember_for_undo(state);
    insert(state, text + start, length - start);
    if (line.cursor > history.last_word_start) {
        history.last_word_end = line.cursor;
        state.undo.cursor_after[state.undo.count - 1] = line.cursor;
    }
}

// ---- Keys ----

bool line_is_full(const Line &line) {
    return line.length + 1 >= LINE_SIZE;
}

// Puts in one typed byte; false where the line is full at its end, and the
// byte is to be typed again on the line after the words handed on.
bool type_byte(EditState &state, int c) {
    if (line_is_full(state.line) && state.line.cursor == state.line.length)
        return false;
    Undo &undo = state.undo;
    auto byte = (unsigned char)c;
    if (!goes_on_typing(state, byte)) {
        remember_for_undo(state);
        undo.typed_start = state.line.cursor;
    }
    char text = char(c);
    insert(state, &text, 1);
    typed_end_of(undo, shown_step(state)) = state.line.cursor;
    return true;
}

// Ctrl-T: the two characters before the cursor swapped at the line's end,
// else the one before the cursor and the one under it, the cursor after
// both.
void transpose(EditState &state) {
    Line &line = state.line;
    std::size_t at = line.cursor == line.length ? previous_character(line, line.cursor) : line.cursor;
    if (at == 0 || line.length < 2) {
        state.bell = true;
        return;
    }
    std::size_t before = previous_character(line, at), after = next_character(line, at);
    char swapped[16];
    std::size_t first = at - before, second = after - at;
    if (first + second > sizeof swapped)
        return;
    remember_for_undo(state);
    // Undone, the cursor stands between the two, as readline leaves it.
    state.undo.cursor[state.undo.count - 1] = at;
    std::memcpy(swapped, line.text + at, second);
    std::memcpy(swapped + second, line.text + before, first);
    std::memcpy(line.text + before, swapped, first + second);
    line.cursor = after;
}

// The key's change, with the control keys that stand for others taken as
// those.
Outcome edit(EditState &state, int c) {
    Line &line = state.line;
    switch (c) {
    case '\r':
    case '\n':
        line.cursor = line.length;
        return Outcome::ENTERED;
    case 0x04:  // Ctrl-D
        if (line.length == 0)
            return Outcome::INPUT_ENDED;
        c = DELETE;
        break;
    case 0x7F:
    case 0x08:
        if (line.cursor > 0) {
            remember_for_undo(state);
            erase(line, previous_character(line, line.cursor), line.cursor);
        }
        return Outcome::GOES_ON;
    case '\t': return Outcome::COMPLETE;
    case 0x01: c = HOME; break;
    case 0x05: c = END; break;
    case 0x02: c = LEFT; break;
    case 0x06: c = RIGHT; break;
    case 0x10: c = UP; break;
    case 0x0E: c = DOWN; break;
    case 0x0B:
        remember_for_undo(state);
        kill(state, line.cursor, line.length);
        return Outcome::GOES_ON;
    case 0x15:
        remember_for_undo(state);
        kill(state, 0, line.cursor);
        return Outcome::GOES_ON;
    case 0x17:
        remember_for_undo(state);
        kill(state, spaced_word_before(line, line.cursor), line.cursor);
        return Outcome::GOES_ON;
    case 0x19: {  // Ctrl-Y
        // An insertion, as readline keeps one for undo: of a single byte,
        // it goes on in the typing before it; typing after it goes on in it.
        const KillRing &ring = state.kill_ring;
        int entry = ring.newest < 0 ? 0 : ring.newest;
        if (ring.count == 0) {
            state.bell = true;
            return Outcome::GOES_ON;
        }
        if (ring.length[entry] != 1 || !goes_on_typing(state, (unsigned char)ring.text[entry][0])) {
            remember_for_undo(state);
            state.undo.typed_start = line.cursor;
        }
        yank(state, entry);
        typed_end_of(state.undo, shown_step(state)) = line.cursor;
        return Outcome::GOES_ON;
    }
    case 0x14: transpose(state); return Outcome::GOES_ON;  // Ctrl-T
    case 0x1F: undo_change(state); return Outcome::GOES_ON;  // Ctrl-_
    case 0x12:  // Ctrl-R
    case 0x13:  // Ctrl-S
        // As readline, the search and its keys are no key for a run of
        // kills, yanks or Alt-.: the key after the search goes on in it.
        start_search(state.search, state.history, line, c == 0x12);
        state.this_is_kill = state.last_was_kill;
        state.this_is_yank = state.last_was_yank;
        state.this_is_last_word = state.last_was_last_word;
        return Outcome::GOES_ON;
    case 0x16: return Outcome::LITERAL_NEXT;  // Ctrl-V
    case 0x0C: return Outcome::CLEAR_SCREEN;
    case PASTE_START: return Outcome::PASTE_BEGINS;
    default:
        if (c >= 0x20 && c < 0x100 && c != 0x7F)
            return type_byte(state, c) ? Outcome::GOES_ON : Outcome::LINE_FULL;
    }
    switch (c) {
    case UP: recall(state.history, line, state.history.recalled - 1); break;
    case DOWN: recall(state.history, line, state.history.recalled + 1); break;
    case LEFT: line.cursor = previous_character(line, line.cursor); break;
    case RIGHT: line.cursor = next_character(line, line.cursor); break;
    case HOME: line.cursor = 0; break;
    case END: line.cursor = line.length; break;
    case WORD_LEFT: line.cursor = word_start_before(line, line.cursor); break;
    case WORD_RIGHT: line.cursor = word_end_after(line, line.cursor); break;
    case DELETE:
        if (line.cursor < line.length) {
            remember_for_undo(state);
            erase(line, line.cursor, next_character(line, line.cursor));
        }
        break;
    case KILL_WORD:
        remember_for_undo(state);
        kill(state, line.cursor, word_end_after(line, line.cursor));
        break;
    case RUB_OUT_WORD:
        remember_for_undo(state);
        kill(state, word_start_before(line, line.cursor), line.cursor);
        break;
    case LAST_WORD: insert_last_word(state); break;
    case YANK_POP: yank_pop(state); break;
    case VI_EDITING: enter_vi_mode(state); break;
    default: break;
    }
    return Outcome::GOES_ON;
}

// What this key did, for the next one.
void end_key(EditState &state) {
    state.last_was_kill = state.this_is_kill;
    state.last_was_yank = state.this_is_yank;
    state.last_was_last_word = state.this_is_last_word;
}

}  // namespace

Outcome emacs_key(EditState &state, int key) {
    return edit(state, key);
}

Outcome type_key(EditState &state, int byte) {
    return type_byte(state, byte) ? Outcome::GOES_ON : Outcome::LINE_FULL;
}

bool put_text(EditState &state, const char *text, std::size_t length) {
    if (state.line.length + length >= LINE_SIZE)
        return false;
    insert(state, text, length);
    return true;
}

void kill_text(EditState &state, std::size_t from, std::size_t to) {
    kill(state, from, to);
}

bool put_kill(EditState &state) {
    const KillRing &ring = state.kill_ring;
    if (ring.count == 0)
        return false;
    yank(state, ring.newest);
    return true;
}

void remember_step(EditState &state) {
    remember_for_undo(state);
}

bool undo_step(EditState &state) {
    int steps = state.undo.count;
    undo_change(state);
    return state.undo.count < steps;
}

void start_line(EditState &state) {
    state.line.cursor = state.line.length;
    state.history.recalled = state.history.count;
    state.history.edit_count = 0;
    state.undo.count = 0;
    state.search.on = false;
    state.undo.typed_end = Undo::NO_TYPING;
    state.last_was_kill = state.last_was_yank = state.last_was_last_word = false;
    start_vi_line(state);
}

Outcome apply_key(EditState &state, int key) {
    state.bell = false;
    bool not_found = false;
    // Ctrl-V in a search quotes the next byte into the text searched for.
    if (state.search.on && key == 0x16)
        return Outcome::LITERAL_NEXT;
    if (state.search.on && search_key(state.search, state.history, state.line, key, &not_found)) {
        state.bell = not_found;
        // Ended by Ctrl-G or a lone Esc, which act on nothing else: the
        // run of kills, yanks or Alt-. before it ends too.
        if (!state.search.on)
            state.last_was_kill = state.last_was_yank = state.last_was_last_word = false;
        return Outcome::GOES_ON;
    }
    state.this_is_kill = state.this_is_yank = state.this_is_last_word = false;
    // vi keeps its own undo steps: a command, or a whole insert, is one.
    if (state.vi.on) {
        Outcome outcome = vi_key(state, key);
        end_key(state);
        return outcome;
    }
    Undo &undo = state.undo;
    int steps = undo.count;
    std::size_t typed_end = undo.typed_end;
    Outcome outcome = edit(state, key);
    // A key that changed nothing leaves no step, and the typing before it
    // goes on; but for Ctrl-T, which readline remembers even where the two
    // characters are the same.
    if (undo.count == steps + 1 && key != 0x14 && undo.length[undo.count - 1] == state.line.length &&
        std::memcmp(undo.text[undo.count - 1], state.line.text, state.line.length) == 0) {
        --undo.count;
        undo.typed_end = typed_end;
    }
    if (undo.count == steps + 1)
        undo.cursor_after[undo.count - 1] = state.line.cursor;
    end_key(state);
    return outcome;
}

Outcome apply_pasted_key(EditState &state, int key) {
    state.bell = false;
    Outcome outcome = Outcome::GOES_ON;
    // A paste is text: a Tab is a Tab, a line end ends the line.
    if (key == PASTE_END) {
        outcome = Outcome::PASTE_ENDS;
    } else if (key == '\r' || key == '\n') {
        state.line.cursor = state.line.length;
        outcome = Outcome::ENTERED;
    } else if (key == '\t' || (key >= 0x20 && key < 0x100 && key != 0x7F)) {
        if (state.vi.on && !state.vi.command)
            outcome = vi_type(state, key);
        else if (!type_byte(state, key))
            outcome = Outcome::LINE_FULL;
    }
    return outcome;
}

// Any byte, Enter's CR too, which the path reader then takes for white
// space, as readline puts it in: as a typed byte, in the typing's undo step;
// while searching, into the text searched for.
void insert_literal(EditState &state, int byte) {
    state.bell = false;
    if (byte == NO_KEY)
        return;
    if (state.search.on)
        search_literal(state.search, state.history, state.line, byte, &state.bell);
    else if (state.vi.on && !state.vi.command)
        (void)vi_type(state, byte);
    else
        (void)type_byte(state, byte);
}

void remember_line(EditState &state) {
    remember_line(state.history, state.line);
}

const char *shown_prompt(const EditState &state, const char *prompt) {
    if (state.search.on)
        return state.search.prompt;
    return vi_prompt(state.vi, prompt);
}

void replace_line(EditState &state, const char *text, std::size_t length, std::size_t cursor, bool undoable) {
    if (undoable)
        remember_for_undo(state);
    std::memmove(state.line.text, text, length);
    state.line.length = length;
    state.line.cursor = cursor;
    if (undoable)
        state.undo.cursor_after[state.undo.count - 1] = cursor;
}
