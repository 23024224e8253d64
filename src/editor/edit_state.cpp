// The keys' effects on the edit state; see edit_state.h.
#include "edit_state.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "completion.h"
#include "key.h"
#include "settings.h"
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
    // The mark at the start of what is put in, as readline sets it.
    state.mark = ring.yank_start;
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
    std::memmove(undo.whole_line + from, undo.whole_line + from + 1, sizeof undo.whole_line[0] * std::size_t(after));
    --undo.count;
}

// The step at `step` taken out. Where it was the newest, the one before
// it, now the newest, holds its typing again as it stood (a step of another
// line taken out leaves the newest step's typing as it is).
void give_up_step(Undo &undo, int step) {
    drop_step(undo, step);
    if (step == undo.count) {
        undo.typed_start = step > 0 ? undo.step_typed_start[step - 1] : 0;
        undo.typed_end = step > 0 ? undo.step_typed_end[step - 1] : Undo::NO_TYPING;
    }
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
    undo.whole_line[undo.count] = false;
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
// as readline takes the new text out and puts the old back (a name that Tab
// quoted, undone: after the name as typed); where only text was put in,
// that is where they part.
std::size_t where_they_part(const char *restored, std::size_t restored_length, const char *now,
                            std::size_t now_length) {
    std::size_t shorter = restored_length < now_length ? restored_length : now_length;
    std::size_t prefix = 0, suffix = 0;
    while (prefix < shorter && restored[prefix] == now[prefix])
        ++prefix;
    while (suffix < shorter - prefix && restored[restored_length - 1 - suffix] == now[now_length - 1 - suffix])
        ++suffix;
    return restored_length - suffix;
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
    if (undo.whole_line[step]) {
        cursor = restored_length;
    } else if (typed_end_of(undo, step) != Undo::NO_TYPING) {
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
    give_up_step(undo, step);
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

// The count-th word of a line, its words parted by white space (0 the
// first): false where it has none. A count below 0 counts from the end,
// as readline counts it: -1 the word before the last.
bool nth_word(const char *text, std::size_t length, int count, std::size_t *start, std::size_t *end) {
    int words = 0;
    for (std::size_t at = 0; at < length;) {
        while (at < length && is_white_space((unsigned char)text[at]))
            ++at;
        if (at < length)
            ++words;
        while (at < length && !is_white_space((unsigned char)text[at]))
            ++at;
    }
    int index = count < 0 ? words + count - 1 : count;
    if (index < 0 || index >= words)
        return false;
    std::size_t at = 0;
    for (int word = 0;; ++word) {
        while (at < length && is_white_space((unsigned char)text[at]))
            ++at;
        *start = at;
        while (at < length && !is_white_space((unsigned char)text[at]))
            ++at;
        if (word == index)
            break;
    }
    *end = at;
    return true;
}

// Where the last word of a line begins, as the tool reads its paths: a
// word in quotes is whole, from its opening quote to the one that closes
// it (the four bytes '\'' in single quotes one apostrophe), and the word
// after the closing quote begins there; an open quote runs to the end.
std::size_t last_word_start(const char *text, std::size_t length) {
    std::size_t start = length;
    for (std::size_t at = 0; at < length;) {
        if (is_white_space((unsigned char)text[at])) {
            ++at;
            continue;
        }
        start = at;
        char quote = text[at];
        if (!is_quote(quote)) {
            while (at < length && !is_white_space((unsigned char)text[at]))
                ++at;
            continue;
        }
        for (++at; at < length; ++at) {
            if (text[at] != quote)
                continue;
            if (quote == '\'' && length - at >= 4 && std::memcmp(text + at, "'\\''", 4) == 0) {
                at += 3;
                continue;
            }
            break;
        }
        if (at < length)
            ++at;
    }
    return start;
}

// The word Alt-. takes from a line: its last, quotes and all, as the tool
// reads its paths; where the first Alt-. of the run was given an argument,
// the word of that count, as Alt-Ctrl-Y takes it (readline's yank-last-arg
// given one is yank-nth-arg, again with the same count). False where the
// line has none.
bool word_to_take(const History &history, const char *text, std::size_t length, std::size_t *start,
                  std::size_t *end) {
    if (history.last_word_given)
        return nth_word(text, length, history.last_word_count, start, end);
    while (length > 0 && is_white_space((unsigned char)text[length - 1]))
        --length;
    *start = last_word_start(text, length);
    *end = length;
    return *start < length;
}

// Alt-.: the last word of the line before, put in at the cursor, the mark
// at its start; again at once, the last word of the line before that, in
// its place. Each word put in is an undo step of its own; again, the word
// before is taken out as its undo takes it out, so that undo then goes
// back past it, and typing before it goes on, as in readline.
void insert_last_word(EditState &state, int count) {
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
        history.last_word_given = state.keying.given;
        history.last_word_count = count;
    }
    state.this_is_last_word = true;
    history.last_word_start = history.last_word_end = line.cursor;
    // The line before the one shown: on a recalled line, an older one.
    // Past the oldest, as readline: the word put in last is taken out,
    // nothing takes its place, and the bell rings.
    int index = history.recalled - history.last_word_from;
    if (index < 0) {
        // As readline, whose repeat undid the word before: the step that
        // put it in goes, and an undo then undoes what came before.
        Undo &undo = state.undo;
        if (state.last_was_last_word && undo.count > 0 && undo.length[undo.count - 1] == line.length &&
            std::memcmp(undo.text[undo.count - 1], line.text, line.length) == 0) {
            drop_step(undo, undo.count - 1);
            undo.typed_start = undo.count > 0 ? undo.step_typed_start[undo.count - 1] : 0;
            undo.typed_end = undo.count > 0 ? undo.step_typed_end[undo.count - 1] : Undo::NO_TYPING;
        }
        state.bell = true;
        return;
    }
    // Edits to it count, as on the line it is when recalled.
    std::size_t length = 0, start = 0, end = 0;
    const char *text = line_as_shown(history, index, &length);
    if (!word_to_take(history, text, length, &start, &end))
        start = end = 0;
    // Where nothing goes in (no word, or a full line), no step.
    if (start < end && line.length + (end - start) < LINE_SIZE) {
        remember_for_undo(state);
        state.mark = line.cursor;
    }
    insert(state, text + start, end - start);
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

// ---- readline's functions ----

// Text to be read again before the next typed byte, ahead of what waits.
void read_again(Keying &keying, const char *text, std::size_t length) {
    std::size_t waiting = keying.again_end - keying.again_start;
    if (waiting + length > Keying::AGAIN_SIZE)
        return;
    std::memmove(keying.again + length, keying.again + keying.again_start, waiting);
    std::memcpy(keying.again, text, length);
    keying.again_start = 0;
    keying.again_end = waiting + length;
}

// A paste begun: its text one undo step, put in whole.
void start_paste(EditState &state) {
    state.keying.pasting = true;
    state.keying.paste_end_length = 0;
    state.keying.paste_step = false;
    state.keying.search_paste_length = 0;
}

// The count a function is given: the argument, 1 without one; Alt-minus
// alone is -1.
int count_of(const Keying &keying) {
    if (!keying.argument)
        return 1;
    int value = keying.digits ? keying.value : 1;
    return keying.negative ? -value : value;
}

// A kill leaves the mark where the text was taken out (the cursor after
// it), as readline's do, also where nothing was there to take.
void kill_to(EditState &state, std::size_t to) {
    Line &line = state.line;
    remember_for_undo(state);
    if (to < line.cursor)
        kill(state, to, line.cursor);
    else
        kill(state, line.cursor, to);
    state.mark = line.cursor;
}

std::size_t chars_forward(const Line &line, std::size_t at, int count) {
    for (int i = 0; i < count; ++i)
        at = next_character(line, at);
    return at;
}

std::size_t chars_back(const Line &line, std::size_t at, int count) {
    for (int i = 0; i < count && at > 0; ++i)
        at = previous_character(line, at);
    return at;
}

std::size_t words_forward(const Line &line, std::size_t at, int count) {
    for (int i = 0; i < count; ++i)
        at = word_end_after(line, at);
    return at;
}

std::size_t words_back(const Line &line, std::size_t at, int count) {
    for (int i = 0; i < count; ++i)
        at = word_start_before(line, at);
    return at;
}

bool is_letter(const Line &line, std::size_t at) {
    auto byte = (unsigned char)line.text[at];
    return byte >= 0x80 || std::isalnum(byte);
}

// Alt-U, Alt-L, Alt-C: the words from the cursor on (back from it, the
// cursor staying, where the count is negative) in capitals, in small
// letters, or with a capital first. Letters beyond ASCII stay as they are.
enum class Case { UP, DOWN, CAPITAL };
void change_case(EditState &state, int count, Case to) {
    Line &line = state.line;
    std::size_t from = line.cursor, end;
    if (count < 0) {
        end = from;
        from = words_back(line, from, -count);
    } else {
        end = words_forward(line, from, count);
    }
    if (from == end)
        return;
    // Undone, the cursor at the end of the words changed, as readline puts
    // their text back.
    remember_for_undo(state);
    state.undo.cursor[state.undo.count - 1] = end;
    bool in_word = false;
    for (std::size_t at = from; at < end; at = next_character(line, at)) {
        bool letter = is_letter(line, at);
        auto &c = line.text[at];
        auto byte = (unsigned char)c;
        if (letter && byte < 0x80) {
            bool up = to == Case::UP || (to == Case::CAPITAL && !in_word);
            c = char(up ? std::toupper(byte) : std::tolower(byte));
        }
        in_word = letter;
    }
    if (count > 0)
        line.cursor = end;
}

// Alt-T: the word before the cursor and the one after it swapped, the
// cursor after both; at the line's end, the last two words.
void transpose_words(EditState &state) {
    Line &line = state.line;
    std::size_t second_end = word_end_after(line, line.cursor);
    std::size_t second_start = word_start_before(line, second_end);
    std::size_t first_start = word_start_before(line, second_start);
    std::size_t first_end = word_end_after(line, first_start);
    if (first_start == second_start || first_end > second_start || !is_letter(line, first_start)) {
        state.bell = true;
        return;
    }
    remember_for_undo(state);
    char swapped[LINE_SIZE];
    std::size_t length = 0;
    auto add = [&](std::size_t from, std::size_t to) {
        std::memcpy(swapped + length, line.text + from, to - from);
        length += to - from;
    };
    add(second_start, second_end);
    add(first_end, second_start);
    add(first_start, first_end);
    std::memcpy(line.text + first_start, swapped, length);
    line.cursor = second_end;
}

// Alt-\: the spaces and Tabs around the cursor taken out.
void delete_horizontal_space(EditState &state) {
    Line &line = state.line;
    std::size_t from = line.cursor, to = line.cursor;
    while (from > 0 && (line.text[from - 1] == ' ' || line.text[from - 1] == '\t'))
        --from;
    while (to < line.length && (line.text[to] == ' ' || line.text[to] == '\t'))
        ++to;
    if (from == to)
        return;
    remember_for_undo(state);
    erase(line, from, to);
    line.cursor = from;
}

// Ctrl-] and Alt-Ctrl-]: the cursor to the count-th next (or before)
// `byte` in the line; where there are fewer, to the last of them, as
// readline goes as far as it finds; the bell where there is none.
void character_search(EditState &state, int byte, int count, bool backwards) {
    Line &line = state.line;
    if (count < 0) {
        backwards = !backwards;
        count = -count;
    }
    std::size_t at = line.cursor;
    for (int found = 0; found < count;) {
        if (backwards) {
            if (at == 0) {
                state.bell = found == 0;
                return;
            }
            at = previous_character(line, at);
        } else {
            at = next_character(line, at);
            if (at >= line.length) {
                state.bell = found == 0;
                return;
            }
        }
        if ((unsigned char)line.text[at] == byte) {
            ++found;
            line.cursor = at;
        }
    }
}

// Alt-R: every change to the line shown undone.
void revert_line(EditState &state) {
    while (shown_step(state) >= 0)
        undo_change(state);
}

// Alt-#: a '#' put at the line's start (with an argument, one there taken
// out instead), and the line accepted.
void insert_comment(EditState &state, bool argument) {
    Line &line = state.line;
    remember_for_undo(state);
    if (argument && line.length > 0 && line.text[0] == '#') {
        erase(line, 0, 1);
    } else {
        std::size_t cursor = line.cursor;
        line.cursor = 0;
        insert(state, "#", 1);
        line.cursor = cursor + 1;
    }
    line.cursor = line.length;
}

// A line shown by a move through the history: the mark at its start, as
// readline sets it for a line of the history (the line being typed, come
// back to, leaves the mark where it was).
void show_history_line(EditState &state, int index) {
    History &history = state.history;
    int was = history.recalled;
    recall(history, state.line, index);
    if (history.recalled != was && history.recalled < history.count)
        state.mark = 0;
}

// Page Up and Page Down: the line before (after) that begins with the text
// before the cursor, the cursor kept, the mark at the line's end, found or
// not. With nothing before the cursor, as Up and Down. One after another,
// they look for the text the first one looked for; only with no text does
// a look on come back to the line being typed, as readline 8.3's (8.2's
// came back to it only where the first look began there).
void history_search(EditState &state, int direction) {
    History &history = state.history;
    Line &line = state.line;
    if (!state.last_was_history_search) {
        state.history_search_prefix = line.cursor;
    }
    state.this_is_history_search = true;
    std::size_t prefix = std::min(state.history_search_prefix, line.length);
    int last = prefix == 0 ? history.count : history.count - 1;
    for (int index = history.recalled + direction; index >= 0 && index <= last; index += direction) {
        std::size_t length;
        const char *text = index == history.count ? "" : line_as_shown(history, index, &length);
        if (index == history.count)
            length = 0;
        if (length >= prefix && std::memcmp(text, line.text, prefix) == 0 &&
            !(length == line.length && std::memcmp(text, line.text, length) == 0)) {
            show_history_line(state, index);
            // With nothing before the cursor, as previous-history: the
            // cursor at the line's end.
            line.cursor = prefix > 0 ? prefix : line.length;
            if (prefix > 0)
                state.mark = line.length;
            return;
        }
    }
    if (prefix > 0)
        state.mark = line.length;
    state.bell = true;
}

// Alt-P and Alt-N's search: the line before (after) the line `from` that
// holds the text, the cursor where it stands there (its last place looking
// back, its first looking on), the mark after it (at the line's start, the
// mark at the line's end); where none does, the line shown and its cursor
// stay, as readline 8.3 leaves them (8.2 put the cursor at the line's
// start).
void search_history_for(EditState &state, const char *text, std::size_t text_length, bool backwards, int from) {
    History &history = state.history;
    int direction = backwards ? -1 : 1;
    for (int index = from + direction; index >= 0 && index < history.count; index += direction) {
        std::size_t length;
        const char *line = line_as_shown(history, index, &length);
        // Looking back, the text's last place in the line; on, its first.
        for (std::size_t i = 0; i + text_length <= length; ++i) {
            std::size_t at = backwards ? length - text_length - i : i;
            if (std::memcmp(line + at, text, text_length) == 0) {
                recall(history, state.line, index);
                state.line.cursor = at;
                state.mark = at > 0 ? at + text_length : state.line.length;
                state.keying.last_search_at = index;
                return;
            }
        }
    }
    state.bell = true;
}

// Alt-Ctrl-Y: the count-th word (the first without an argument) of the
// line before, the mark at its start.
void yank_nth_arg(EditState &state, int count) {
    History &history = state.history;
    if (history.recalled == 0) {
        state.bell = true;
        return;
    }
    std::size_t length;
    const char *text = line_as_shown(history, history.recalled - 1, &length);
    std::size_t start, end;
    if (!nth_word(text, length, count, &start, &end)) {
        state.bell = true;
        return;
    }
    remember_for_undo(state);
    state.mark = state.line.cursor;
    insert(state, text + start, end - start);
}

// Alt-&: a '~' that begins the word before the cursor as the home folder.
void tilde_expand(EditState &state) {
    Line &line = state.line;
    std::size_t start = spaced_word_before(line, line.cursor);
    const char *home = std::getenv("HOME");
    if (start >= line.length || line.text[start] != '~' || home == nullptr ||
        (start + 1 < line.length && line.text[start + 1] != '/' && !is_white_space((unsigned char)line.text[start + 1])))
        return;
    remember_for_undo(state);
    std::size_t cursor = line.cursor;
    line.cursor = start;
    erase(line, start, start + 1);
    insert(state, home, std::strlen(home));
    line.cursor = cursor + std::strlen(home) - 1;
}

// The line taken whole: accepted with the cursor at its end.
Outcome accept(EditState &state) {
    state.line.cursor = state.line.length;
    return Outcome::ENTERED;
}

// Puts a byte in, over the one under the cursor in overwrite mode.
// Each character an undo step of its own, also at the line's end, as
// readline keeps them in overwrite mode; the bytes that go on a character
// go on in its step, over nothing.
bool self_insert(EditState &state, int c) {
    Line &line = state.line;
    if (state.overwrite && (c & 0xC0) == 0x80 && !line_is_full(line) && state.undo.count > 0) {
        char text = char(c);
        insert(state, &text, 1);
        return true;
    }
    if (state.overwrite && c != '\t' && (line.cursor < line.length || !line_is_full(line))) {
        std::size_t at = line.cursor;
        remember_for_undo(state);
        if (at < line.length)
            erase(line, at, next_character(line, at));
        line.cursor = at;
        state.undo.typed_end = Undo::NO_TYPING;
        char text = char(c);
        insert(state, &text, 1);
        return true;
    }
    return type_byte(state, c);
}

// A character (length bytes) put in `count` times as one undo step.
void put_in_counted(EditState &state, const char *character, std::size_t length, int count) {
    Line &line = state.line;
    remember_for_undo(state);
    state.undo.typed_start = line.cursor;
    for (int i = 0; i < count; ++i) {
        if (line.length + length >= LINE_SIZE) {
            state.bell = true;
            break;
        }
        if (state.overwrite && line.cursor < line.length && character[0] != '\t')
            erase(line, line.cursor, next_character(line, line.cursor));
        insert(state, character, length);
        state.undo.typed_end = state.overwrite ? Undo::NO_TYPING : line.cursor;
    }
}

// The function bound, with the count of its argument; `key` the last byte
// of its sequence.
// The bytes between `a` and `b` copied into the kill ring as a kill takes
// them (added to the last kill after one), the line and cursor kept.
void copy_as_kill(EditState &state, std::size_t a, std::size_t b) {
    Line &line = state.line;
    char kept[LINE_SIZE];
    std::size_t length = line.length, cursor = line.cursor;
    std::memcpy(kept, line.text, length);
    kill(state, std::min(a, b), std::max(a, b));
    std::memcpy(line.text, kept, length);
    line.length = length;
    line.cursor = cursor;
}

Outcome run(EditState &state, Command command, int key, int count) {
    Line &line = state.line;
    History &history = state.history;
    switch (command) {
    case Command::UNBOUND:
    case Command::ABORT: state.bell = true; break;
    case Command::ACCEPT_LINE: return accept(state);
    case Command::OPERATE_AND_GET_NEXT:
        state.next_line = history.recalled < history.count ? history.recalled + 1 : -1;
        return accept(state);
    case Command::FORWARD_CHAR:
    case Command::FORWARD_BYTE:
        line.cursor = count < 0 ? chars_back(line, line.cursor, -count) : chars_forward(line, line.cursor, count);
        break;
    case Command::BACKWARD_CHAR:
    case Command::BACKWARD_BYTE:
        line.cursor = count < 0 ? chars_forward(line, line.cursor, -count) : chars_back(line, line.cursor, count);
        break;
    case Command::FORWARD_WORD:
        line.cursor = count < 0 ? words_back(line, line.cursor, -count) : words_forward(line, line.cursor, count);
        break;
    case Command::BACKWARD_WORD:
        line.cursor = count < 0 ? words_forward(line, line.cursor, -count) : words_back(line, line.cursor, count);
        break;
    case Command::BEGINNING_OF_LINE: line.cursor = 0; break;
    case Command::END_OF_LINE: line.cursor = line.length; break;
    case Command::DELETE_CHAR_OR_LIST:
    case Command::DELETE_CHAR:
        if (key == CTRL_D && line.length == 0 && state.keying.length == 1)
            return Outcome::INPUT_ENDED;
        if (count < 0)
            return run(state, Command::BACKWARD_DELETE_CHAR, key, -count);
        if (line.cursor == line.length) {
            if (command == Command::DELETE_CHAR_OR_LIST)
                return Outcome::LIST_COMPLETIONS;
            break;
        }
        // With an argument, as readline: the characters killed.
        if (count > 1) {
            kill_to(state, chars_forward(line, line.cursor, count));
        } else {
            remember_for_undo(state);
            erase(line, line.cursor, next_character(line, line.cursor));
        }
        break;
    case Command::BACKWARD_DELETE_CHAR:
        if (count < 0)
            return run(state, Command::DELETE_CHAR, 0, -count);
        if (line.cursor == 0)
            break;
        if (count > 1) {
            kill_to(state, chars_back(line, line.cursor, count));
        } else {
            remember_for_undo(state);
            erase(line, previous_character(line, line.cursor), line.cursor);
        }
        break;
    case Command::FORWARD_BACKWARD_DELETE_CHAR:
        return run(state, line.cursor == line.length ? Command::BACKWARD_DELETE_CHAR : Command::DELETE_CHAR, 0, count);
    case Command::KILL_LINE: kill_to(state, count < 0 ? 0 : line.length); break;
    case Command::BACKWARD_KILL_LINE:
    case Command::UNIX_LINE_DISCARD: kill_to(state, count < 0 && command == Command::BACKWARD_KILL_LINE ? line.length : 0); break;
    case Command::KILL_WHOLE_LINE:
        line.cursor = line.length;
        kill_to(state, 0);
        break;
    case Command::KILL_WORD:
        kill_to(state, count < 0 ? words_back(line, line.cursor, -count) : words_forward(line, line.cursor, count));
        break;
    case Command::BACKWARD_KILL_WORD:
        kill_to(state, count < 0 ? words_forward(line, line.cursor, -count) : words_back(line, line.cursor, count));
        break;
    case Command::UNIX_WORD_RUBOUT: {
        std::size_t to = line.cursor;
        for (int i = 0; i < (count < 0 ? -count : count); ++i)
            to = spaced_word_before(line, to);
        kill_to(state, to);
        break;
    }
    case Command::UNIX_FILENAME_RUBOUT: {
        // As readline: back over blanks (a space or a Tab, as Ctrl-W has
        // them), then slashes, then the name before them, which ends at a
        // blank or a slash.
        std::size_t to = line.cursor;
        auto blank = [&line](std::size_t at) { return line.text[at] == ' ' || line.text[at] == '\t'; };
        for (int i = 0; i < (count < 0 ? -count : count); ++i) {
            while (to > 0 && blank(to - 1))
                --to;
            while (to > 0 && line.text[to - 1] == '/')
                --to;
            while (to > 0 && line.text[to - 1] != '/' && !blank(to - 1))
                --to;
        }
        kill_to(state, to);
        break;
    }
    case Command::KILL_REGION:
    case Command::COPY_REGION_AS_KILL:
        if (state.mark == EditState::NO_MARK) {
            state.bell = true;
            break;
        } else {
            std::size_t mark = std::min(state.mark, line.length), cursor = line.cursor;
            if (command == Command::KILL_REGION) {
                kill_to(state, mark);
            } else {
                copy_as_kill(state, mark, cursor);
            }
        }
        break;
    case Command::COPY_BACKWARD_WORD:
    case Command::COPY_FORWARD_WORD: {
        // As readline: whole words, the ones a move forward (back) passes
        // over and the move back (forward) from there; at the line's end
        // copy-forward-word takes the word before.
        std::size_t cursor = line.cursor;
        bool forward = (command == Command::COPY_FORWARD_WORD) == (count > 0);
        int n = count < 0 ? -count : count;
        std::size_t from, to;
        if (forward) {
            to = words_forward(line, cursor, n);
            from = words_back(line, to, n);
        } else {
            from = words_back(line, cursor, n);
            to = words_forward(line, from, n);
        }
        copy_as_kill(state, from, to);
        break;
    }
    case Command::YANK: {
        // An insertion, as readline keeps one for undo: of a single byte,
        // it goes on in the typing before it; typing after it goes on in it.
        const KillRing &ring = state.kill_ring;
        int entry = ring.newest < 0 ? 0 : ring.newest;
        if (ring.count == 0) {
            state.bell = true;
            break;
        }
        if (ring.length[entry] != 1 || !goes_on_typing(state, (unsigned char)ring.text[entry][0])) {
            remember_for_undo(state);
            state.undo.typed_start = line.cursor;
        }
        yank(state, entry);
        typed_end_of(state.undo, shown_step(state)) = line.cursor;
        break;
    }
    case Command::YANK_POP: yank_pop(state); break;
    case Command::HISTORY_SUBSTRING_SEARCH_BACKWARD:
        state.bell = !history_substring_search(history, line, -1);
        break;
    case Command::HISTORY_SUBSTRING_SEARCH_FORWARD:
        state.bell = !history_substring_search(history, line, 1);
        break;
    case Command::MENU_COMPLETE: return count < 0 ? Outcome::MENU_COMPLETE_BACKWARD : Outcome::MENU_COMPLETE;
    case Command::MENU_COMPLETE_BACKWARD: return count < 0 ? Outcome::MENU_COMPLETE : Outcome::MENU_COMPLETE_BACKWARD;
    case Command::DUMP_FUNCTIONS: return state.keying.given ? Outcome::DUMP_FUNCTIONS_AS_INPUTRC : Outcome::DUMP_FUNCTIONS;
    case Command::YANK_LAST_ARG: insert_last_word(state, count); break;
    case Command::YANK_NTH_ARG: yank_nth_arg(state, state.keying.given ? count : 1); break;
    case Command::TRANSPOSE_CHARS: transpose(state); break;
    case Command::TRANSPOSE_WORDS: transpose_words(state); break;
    case Command::UPCASE_WORD: change_case(state, count, Case::UP); break;
    case Command::DOWNCASE_WORD: change_case(state, count, Case::DOWN); break;
    case Command::CAPITALIZE_WORD: change_case(state, count, Case::CAPITAL); break;
    case Command::UNDO:
        // A count below 0 undoes nothing, as in readline.
        for (int i = 0; i < count; ++i)
            undo_change(state);
        break;
    case Command::REVERT_LINE: revert_line(state); break;
    case Command::SET_MARK:
        state.mark = state.keying.given ? std::min(std::size_t(count < 0 ? 0 : count), line.length) : line.cursor;
        break;
    case Command::EXCHANGE_POINT_AND_MARK:
        if (state.mark == EditState::NO_MARK) {
            state.bell = true;
        } else {
            std::size_t mark = std::min(state.mark, line.length);
            state.mark = line.cursor;
            line.cursor = mark;
        }
        break;
    case Command::DELETE_HORIZONTAL_SPACE: delete_horizontal_space(state); break;
    case Command::PREVIOUS_HISTORY:
    case Command::NEXT_HISTORY: {
        int steps = command == Command::PREVIOUS_HISTORY ? -count : count;
        show_history_line(state, std::max(0, std::min(history.count, history.recalled + steps)));
        break;
    }
    case Command::BEGINNING_OF_HISTORY: show_history_line(state, 0); break;
    case Command::END_OF_HISTORY: show_history_line(state, history.count); break;
    case Command::REVERSE_SEARCH_HISTORY:
    case Command::FORWARD_SEARCH_HISTORY:
        start_search(state.search, history, line, command == Command::REVERSE_SEARCH_HISTORY);
        state.keying.search_given = state.keying.given;
        state.keying.search_count = count;
        // The search is no key of its own, as in readline: the key after
        // it goes on in a run of kills, yanks or Alt-. before it.
        state.this_is_kill = state.last_was_kill;
        state.this_is_yank = state.last_was_yank;
        state.this_is_last_word = state.last_was_last_word;
        break;
    case Command::HISTORY_SEARCH_BACKWARD: history_search(state, -1); break;
    case Command::HISTORY_SEARCH_FORWARD: history_search(state, 1); break;
    case Command::NON_INCREMENTAL_REVERSE_SEARCH_HISTORY:
    case Command::NON_INCREMENTAL_FORWARD_SEARCH_HISTORY:
        keep_edit(history, line);
        state.keying.typing_search = true;
        state.keying.search_backwards = command == Command::NON_INCREMENTAL_REVERSE_SEARCH_HISTORY;
        state.keying.search_length = 0;
        break;
    case Command::INSERT_COMMENT:
        insert_comment(state, state.keying.given);
        return Outcome::ENTERED;
    case Command::OVERWRITE_MODE:
        state.overwrite = state.keying.given ? count > 0 : !state.overwrite;
        break;
    case Command::TAB_INSERT:
        for (int i = 0; i < count; ++i)
            if (!type_byte(state, '\t'))
                return Outcome::LINE_FULL;
        break;
    case Command::TILDE_EXPAND: tilde_expand(state); break;
    case Command::SELF_INSERT:
        if (count == 1)
            return self_insert(state, key) ? Outcome::GOES_ON : Outcome::LINE_FULL;
        // A character beyond ASCII is put in whole that often, as readline
        // reads it whole: its bytes are gathered first.
        if (count > 1 && key >= 0xC2 && key <= 0xF4) {
            Keying &keying = state.keying;
            keying.counted[0] = char(key);
            keying.counted_length = 1;
            keying.counted_need = key >= 0xF0 ? 4 : key >= 0xE0 ? 3 : 2;
            keying.counted_count = count;
            break;
        }
        // A count puts in as many as the line has room for, then rings:
        // the line ends where the user's next key says. They are one undo
        // step of their own, as readline puts them in at once: the typing
        // before stays apart, and typing after goes on in it while it holds
        // fewer than 20 bytes (in overwrite mode, never).
        {
            char byte = char(key);
            put_in_counted(state, &byte, 1, count);
        }
        break;
    case Command::COMPLETE:
    case Command::COMPLETE_FILENAME: return Outcome::COMPLETE;
    case Command::POSSIBLE_COMPLETIONS:
    case Command::POSSIBLE_FILENAME_COMPLETIONS: return Outcome::LIST_COMPLETIONS;
    case Command::INSERT_COMPLETIONS: return Outcome::INSERT_COMPLETIONS;
    case Command::CLEAR_SCREEN:
    case Command::CLEAR_DISPLAY: return Outcome::CLEAR_SCREEN;
    case Command::QUOTED_INSERT:
    case Command::CHARACTER_SEARCH:
    case Command::CHARACTER_SEARCH_BACKWARD:
        state.keying.takes_next = command;
        state.keying.next_count = count;
        return Outcome::MORE;
    case Command::START_KBD_MACRO:
        if (state.keying.recording) {
            state.bell = true;
            break;
        }
        state.keying.recording = true;
        state.keying.recorded_length = 0;
        break;
    case Command::END_KBD_MACRO:
        if (!state.keying.recording) {
            state.bell = true;
            break;
        } else {
            Keying &keying = state.keying;
            keying.recording = false;
            // The bytes of Ctrl-X ) itself are not the macro's.
            std::size_t length = keying.recorded_length >= keying.length ? keying.recorded_length - keying.length : 0;
            std::memcpy(keying.macro, keying.recorded, length);
            keying.macro_length = length;
        }
        break;
    case Command::CALL_LAST_KBD_MACRO: {
        Keying &keying = state.keying;
        if (keying.recording || keying.macro_length == 0) {
            state.bell = true;
            break;
        }
        for (int i = 0; i < count; ++i)
            read_again(keying, keying.macro, keying.macro_length);
        break;
    }
    case Command::BRACKETED_PASTE_BEGIN:
        start_paste(state);
        return state.search.on ? Outcome::MORE : Outcome::PASTE_BEGINS;
    case Command::RE_READ_INIT_FILE: return Outcome::READ_INIT_FILE;
    case Command::VI_EDITING_MODE: enter_vi_mode(state); break;
    case Command::EMACS_EDITING_MODE:
        state.vi.on = false;
        state.vi.command = false;
        break;
    case Command::REDRAW_CURRENT_LINE:
    case Command::DIGIT_ARGUMENT:
    case Command::DO_LOWERCASE_VERSION:
    case Command::COUNT: break;
    // vi's functions are vi mode's own (vi.cpp): bound in emacs mode's
    // keymaps, or to a vi key that has no code of its own, they ring as an
    // unbound key does.
    case Command::VI_APPEND_EOL: case Command::VI_APPEND_MODE: case Command::VI_ARG_DIGIT:
    case Command::VI_BACK_TO_INDENT: case Command::VI_BACKWARD_BIGWORD: case Command::VI_BACKWARD_WORD:
    case Command::VI_BWORD: case Command::VI_B_BIG_WORD: case Command::VI_CHANGE_CASE: case Command::VI_CHANGE_CHAR:
    case Command::VI_CHANGE_TO: case Command::VI_CHAR_SEARCH: case Command::VI_COLUMN: case Command::VI_COMPLETE:
    case Command::VI_DELETE: case Command::VI_DELETE_TO: case Command::VI_END_BIGWORD: case Command::VI_END_WORD:
    case Command::VI_EOF_MAYBE: case Command::VI_EWORD: case Command::VI_E_BIG_WORD: case Command::VI_FETCH_HISTORY:
    case Command::VI_FIRST_PRINT: case Command::VI_FORWARD_BIGWORD: case Command::VI_FORWARD_WORD:
    case Command::VI_FWORD: case Command::VI_F_BIG_WORD: case Command::VI_GOTO_MARK: case Command::VI_INSERT_BEG:
    case Command::VI_INSERTION_MODE: case Command::VI_MATCH: case Command::VI_MOVEMENT_MODE:
    case Command::VI_NEXT_WORD: case Command::VI_OVERSTRIKE: case Command::VI_OVERSTRIKE_DELETE:
    case Command::VI_PREV_WORD: case Command::VI_PUT: case Command::VI_REDO: case Command::VI_REPLACE:
    case Command::VI_RUBOUT: case Command::VI_SEARCH: case Command::VI_SEARCH_AGAIN: case Command::VI_SET_MARK:
    case Command::VI_SUBST: case Command::VI_TILDE_EXPAND: case Command::VI_UNDO: case Command::VI_UNIX_WORD_RUBOUT:
    case Command::VI_YANK_ARG: case Command::VI_YANK_POP: case Command::VI_YANK_TO: state.bell = true; break;
    }
    return Outcome::GOES_ON;
}

// The search ended, before the key that ends it acts: on another line of
// the history than it began on, the mark at the line's start, as readline
// then moves through the history to the line found (Ctrl-G has put the
// line it began on back). A key that acts after it takes the argument the
// search was given, as readline's.
void end_search(EditState &state, bool key_acts) {
    state.search.on = false;
    if (state.history.recalled != state.search.start && state.history.recalled < state.history.count)
        state.mark = 0;
    Keying &keying = state.keying;
    if (key_acts && keying.search_given) {
        keying.argument = keying.digits = true;
        keying.negative = keying.search_count < 0;
        keying.value = keying.negative ? -keying.search_count : keying.search_count;
    }
}

// A search ended by Ctrl-G or a lone Esc, which act on nothing else: the
// run of kills, yanks or Alt-. before it ends too.
void end_run(EditState &state) {
    state.last_was_kill = state.last_was_yank = state.last_was_last_word = false;
    state.last_was_history_search = false;
}

// What this key did, for the next one.
void end_key(EditState &state) {
    state.last_was_kill = state.this_is_kill;
    state.last_was_yank = state.this_is_yank;
    state.last_was_last_word = state.this_is_last_word;
    state.last_was_history_search = state.this_is_history_search;
}

}  // namespace

Outcome emacs_command(EditState &state, Command command, int key) {
    state.keying.given = false;
    return run(state, command, key, 1);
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
    // revert-all-at-newline off: the edits to other lines stay, as readline
    // keeps them.
    if (editor_settings().revert_all_at_newline)
        state.history.edit_count = 0;
    state.undo.count = 0;
    state.search.on = false;
    state.undo.typed_end = Undo::NO_TYPING;
    state.last_was_kill = state.last_was_yank = state.last_was_last_word = false;
    state.last_was_history_search = false;
    // As readline: the mark at the line's start until one is set.
    state.mark = 0;
    state.overwrite = false;
    Keying &keying = state.keying;
    keying.length = 0;
    keying.argument = false;
    keying.takes_next = Command::UNBOUND;
    keying.typing_search = false;
    keying.counted_need = 0;
    keying.wait = -1;
    keying.paste_step = false;
    // operate-and-get-next's line, shown to be edited again.
    if (state.next_line >= 0 && state.next_line < state.history.count)
        recall(state.history, state.line, state.next_line);
    state.next_line = -1;
    state.vi.escape_length = 0;
    start_vi_line(state);
}

namespace {

constexpr char PASTE_END_MARK[] = "\x1b[201~";

// A byte of a paste that is no part of its end mark: text, into the search
// where one is on; a line end ends the line (a CR LF one end), as a path is
// one a line.
Outcome pasted_text(EditState &state, int byte) {
    Keying &keying = state.keying;
    // In a search, gathered to be looked for whole at the paste's end, as
    // readline looks for a paste (a Tab as a space).
    if (state.search.on) {
        if ((byte >= 0x20 || byte == '\t') && keying.search_paste_length < sizeof keying.search_paste)
            keying.search_paste[keying.search_paste_length++] = char(byte == '\t' ? ' ' : byte);
        return Outcome::GOES_ON;
    }
    if (keying.skip_line_feed) {
        keying.skip_line_feed = false;
        if (byte == '\n')
            return Outcome::GOES_ON;
    }
    if (byte == '\r' || byte == '\n') {
        keying.skip_line_feed = byte == '\r';
        keying.paste_step = false;
        return accept(state);
    }
    if (byte != '\t' && (byte < 0x20 || byte == 0x7F))
        return Outcome::GOES_ON;
    if (line_is_full(state.line) && state.line.cursor == state.line.length)
        return Outcome::LINE_FULL;
    // The whole paste one step of undo; the mark at its start, as a yank
    // sets it.
    if (!keying.paste_step) {
        remember_for_undo(state);
        keying.paste_step = true;
        state.mark = state.line.cursor;
    }
    char text = char(byte);
    insert(state, &text, 1);
    state.undo.cursor_after[state.undo.count - 1] = state.line.cursor;
    return Outcome::GOES_ON;
}

// A byte of a paste. The end mark's bytes are held until they are whole;
// where the mark breaks off, those held are text, and the byte that broke
// it is looked at anew (it may begin the mark). Only the mark's first byte
// begins it, so no held byte can.
Outcome pasted_byte(EditState &state, int byte) {
    Keying &keying = state.keying;
    if (byte == PASTE_END_MARK[keying.paste_end_length]) {
        keying.paste_end[keying.paste_end_length++] = char(byte);
        if (keying.paste_end_length < sizeof PASTE_END_MARK - 1)
            return Outcome::MORE;
        keying.pasting = false;
        keying.paste_end_length = 0;
        if (state.search.on && keying.search_paste_length > 0) {
            bool not_found = false;
            search_paste(state.search, state.history, state.line, keying.search_paste, keying.search_paste_length,
                         &not_found);
            state.bell = not_found;
        }
        // Typing just after the paste goes on in its step, as readline
        // counts the pasted bytes with the typed ones, 20 to a step.
        Undo &undo = state.undo;
        undo.typed_end = Undo::NO_TYPING;
        if (keying.paste_step && !state.search.on && undo.count > 0) {
            undo.typed_start = undo.cursor[undo.count - 1];
            undo.typed_end = state.line.cursor;
        }
        return state.search.on ? Outcome::GOES_ON : Outcome::PASTE_ENDS;
    }
    if (keying.paste_end_length == 0)
        return pasted_text(state, byte);
    std::size_t held = keying.paste_end_length;
    keying.paste_end_length = 0;
    for (std::size_t i = 0; i < held; ++i) {
        Outcome outcome = pasted_text(state, (unsigned char)keying.paste_end[i]);
        if (outcome != Outcome::GOES_ON)
            return outcome;
    }
    return pasted_byte(state, byte);
}

// The function done as a key of its own: the undo step it made dropped
// where it changed nothing, and what it was kept for the next key.
Outcome run_key(EditState &state, Command command, int key) {
    Keying &keying = state.keying;
    state.this_is_kill = state.this_is_yank = state.this_is_last_word = false;
    state.this_is_history_search = false;
    Undo &undo = state.undo;
    int steps = undo.count;
    std::size_t typed_end = undo.typed_end;
    int count = count_of(keying);
    keying.given = keying.argument;
    keying.argument = false;
    Outcome outcome = run(state, command, key, count);
    // A key that changed nothing leaves no step, and the typing before it
    // goes on; but for Ctrl-T, which readline remembers even where the two
    // characters are the same, and Alt-U, Alt-L and Alt-C, even where the
    // words are in that case already.
    bool kept_as_is = command == Command::TRANSPOSE_CHARS || command == Command::UPCASE_WORD ||
                      command == Command::DOWNCASE_WORD || command == Command::CAPITALIZE_WORD;
    if (undo.count == steps + 1 && !kept_as_is &&
        undo.length[undo.count - 1] == state.line.length &&
        std::memcmp(undo.text[undo.count - 1], state.line.text, state.line.length) == 0) {
        --undo.count;
        undo.typed_end = typed_end;
    }
    if (undo.count == steps + 1 && !keying.pasting)
        undo.cursor_after[undo.count - 1] = state.line.cursor;
    if (outcome != Outcome::MORE || keying.takes_next == Command::UNBOUND)
        end_key(state);
    return outcome;
}

// The byte that Ctrl-V, Ctrl-] or Alt-Ctrl-] waited for.
Outcome next_byte_taken(EditState &state, int byte) {
    Keying &keying = state.keying;
    Command command = keying.takes_next;
    keying.takes_next = Command::UNBOUND;
    if (byte == TIMED_OUT) {
        keying.takes_next = command;
        return Outcome::MORE;
    }
    if (command == Command::QUOTED_INSERT) {
        for (int i = 0; i < keying.next_count; ++i)
            insert_literal(state, byte);
    } else {
        character_search(state, byte, keying.next_count, command == Command::CHARACTER_SEARCH_BACKWARD);
    }
    end_key(state);
    return Outcome::GOES_ON;
}

// A byte of Alt-P's or Alt-N's text: Enter searches, Ctrl-G gives up,
// Backspace takes a byte off, Ctrl-U all of them, Ctrl-W a word, as
// readline edits it; the text empty, the last one again.
Outcome search_text_byte(EditState &state, int byte) {
    Keying &keying = state.keying;
    if (byte == '\r' || byte == '\n') {
        keying.typing_search = false;
        // The text empty: the last text again, from the line where that
        // search stands, as readline searches again; with no text before,
        // the line stays, the cursor at its end, as readline 8.3 leaves it
        // (8.2 emptied the line).
        int from = state.history.recalled;
        std::size_t typed = keying.search_length;
        if (typed == 0) {
            if (keying.last_search_length == 0) {
                state.line.cursor = state.line.length;
                state.bell = true;
                return Outcome::GOES_ON;
            }
            std::memcpy(keying.search_text, keying.last_search, keying.last_search_length);
            keying.search_length = keying.last_search_length;
            if (keying.last_search_at >= 0 && keying.last_search_at <= state.history.count)
                from = keying.last_search_at;
        } else {
            // A text given: the search stands where it begins, found or not.
            keying.last_search_at = from;
        }
        // With no line in the history there is nothing to search, and
        // readline keeps no text for the next search.
        if (state.history.count == 0) {
            state.bell = true;
            return Outcome::GOES_ON;
        }
        std::memcpy(keying.last_search, keying.search_text, keying.search_length);
        keying.last_search_length = keying.search_length;
        search_history_for(state, keying.search_text, keying.search_length, keying.search_backwards, from);
        return Outcome::GOES_ON;
    }
    if (byte == CTRL_G) {
        keying.typing_search = false;
        state.bell = true;
    } else if (byte == RUBOUT || byte == CTRL_H) {
        if (keying.search_length == 0)
            keying.typing_search = false;
        else
            --keying.search_length;
    } else if (byte == CTRL_U) {
        keying.search_length = 0;
    } else if (byte == CTRL_W) {
        std::size_t &length = keying.search_length;
        while (length > 0 && is_white_space((unsigned char)keying.search_text[length - 1]))
            --length;
        while (length > 0 && !is_white_space((unsigned char)keying.search_text[length - 1]))
            --length;
    } else if (byte != ESC && byte >= 0 && keying.search_length < sizeof keying.search_text) {
        // A control byte too is text here, as readline puts it in.
        keying.search_text[keying.search_length++] = char(byte);
    }
    return Outcome::GOES_ON;
}

// A digit or minus of the argument, plain or with Alt (the sequence read
// so far). Alt-minus after digits, or after Alt-minus, is no part of the
// argument: readline puts the minus in, as often as the count says (none
// where it is below 0). An Alt-digit after Alt-minus alone goes on from
// its 1, as readline takes Alt-minus for Alt-minus 1 then: Alt-minus Alt-2
// is -12, where Alt-minus 2 is -2.
Outcome digit_argument(EditState &state, int key) {
    Keying &keying = state.keying;
    bool alt = keying.length > 1;
    if (key == '-' && keying.argument && (keying.digits || alt)) {
        Outcome outcome = run_key(state, Command::SELF_INSERT, key);
        keying.length = 0;
        return outcome;
    }
    keying.length = 0;
    if (!keying.argument) {
        keying.argument = true;
        keying.value = 0;
        keying.negative = false;
        keying.digits = false;
    }
    if (key == '-' && !keying.digits) {
        keying.negative = true;
    } else if (key >= '0' && key <= '9') {
        if (alt && keying.negative && !keying.digits)
            keying.value = 1;
        keying.value = std::min(keying.value * 10 + (key - '0'), 1000000);
        keying.digits = true;
    }
    return Outcome::MORE;
}

// The whole sequence read so far, bound to a function or a macro.
Outcome run_binding(EditState &state, const Binding &binding) {
    Keying &keying = state.keying;
    int key = (unsigned char)keying.sequence[keying.length - 1];
    if (binding.macro != nullptr) {
        keying.length = 0;
        read_again(keying, binding.macro, binding.macro_length);
        return Outcome::GOES_ON;
    }
    if (binding.command == Command::DO_LOWERCASE_VERSION) {
        // A function of its own: it ends a search, whatever the lower
        // case key is bound to.
        if (state.search.on)
            end_search(state, true);
        keying.sequence[keying.length - 1] = char(std::tolower(key));
        Binding lower;
        Match match = look_up(keying.sequence, keying.length, &lower);
        if (match == Match::BOUND || match == Match::BOUND_AND_PREFIX)
            return run_binding(state, lower);
        // Unbound as any other key: the argument goes with the bell.
        keying.length = 0;
        keying.argument = false;
        state.bell = true;
        return Outcome::GOES_ON;
    }
    // Any function but a paste's ends a search that an Esc sequence came
    // in, before it acts.
    if (state.search.on && binding.command != Command::BRACKETED_PASTE_BEGIN)
        end_search(state, true);
    if (binding.command == Command::DIGIT_ARGUMENT)
        return digit_argument(state, key);
    Outcome outcome = run_key(state, binding.command, key);
    keying.length = 0;
    return outcome;
}

// A byte of a key's sequence: read on while it may go on, then the
// function or macro bound; a sequence bound to nothing rings, but for a
// terminal's unknown key (Esc [ ...), whose bytes are passed over to its
// end unheard.
Outcome sequence_byte(EditState &state, int byte) {
    Keying &keying = state.keying;
    keying.wait = -1;
    if (keying.skipping) {
        if (byte == TIMED_OUT || (byte >= 0x40 && byte <= 0x7E)) {
            keying.skipping = false;
            return Outcome::GOES_ON;
        }
        if (byte < 0x20 || byte > 0x7E) {
            keying.skipping = false;
            return sequence_byte(state, byte);
        }
        keying.wait = 500;
        return Outcome::MORE;
    }
    Binding binding;
    if (byte == TIMED_OUT) {
        // A bound sequence that might have gone on, and did not.
        Match match = keying.length > 0 ? look_up(keying.sequence, keying.length, &binding) : Match::NONE;
        if (match == Match::BOUND_AND_PREFIX)
            return run_binding(state, binding);
        return keying.length > 0 ? Outcome::MORE : Outcome::GOES_ON;
    }
    // After an argument's first digit, plain digits go on with it.
    if (keying.argument && keying.length == 0 && ((byte >= '0' && byte <= '9') || (byte == '-' && !keying.digits))) {
        keying.sequence[0] = char(byte);
        keying.length = 1;
        Binding digit;
        digit.command = Command::DIGIT_ARGUMENT;
        return run_binding(state, digit);
    }
    if (keying.length == SEQUENCE_SIZE)
        keying.length = 0;
    keying.sequence[keying.length++] = char(byte);
    switch (look_up(keying.sequence, keying.length, &binding)) {
    case Match::BOUND: return run_binding(state, binding);
    case Match::PREFIX: return Outcome::MORE;
    case Match::BOUND_AND_PREFIX:
        // A bound key that may go on waits keyseq-timeout for the rest.
        keying.wait = editor_settings().keyseq_timeout;
        return Outcome::MORE;
    case Match::NONE: break;
    }
    bool terminal_key = keying.length >= 2 && keying.sequence[0] == ESC &&
                        (keying.sequence[1] == '[' || keying.sequence[1] == 'O');
    keying.length = 0;
    keying.argument = false;
    if (terminal_key) {
        if (!(byte >= 0x40 && byte <= 0x7E)) {
            keying.skipping = true;
            keying.wait = 500;
            return Outcome::MORE;
        }
        return Outcome::GOES_ON;
    }
    state.bell = true;
    end_key(state);
    return Outcome::GOES_ON;
}

Outcome vi_byte(EditState &state, int byte);

// A byte while the incremental search is on: its own keys; an Esc ends it
// where nothing follows at once (else the key it begins ends it and acts);
// any other key ends it and acts.
Outcome search_byte(EditState &state, int byte) {
    Keying &keying = state.keying;
    if (keying.length == 1 && keying.sequence[0] == ESC) {
        if (byte == TIMED_OUT) {
            keying.length = 0;
            keying.wait = -1;
            end_search(state, false);
            end_run(state);
            return Outcome::GOES_ON;
        }
        return sequence_byte(state, byte);
    }
    if (byte == TIMED_OUT)
        return Outcome::GOES_ON;
    // In vi mode Esc ends the search and is vi's key after it: the end of
    // the insert, or the start of a terminal's key, as readline has it.
    if (byte == ESC && state.vi.on) {
        end_search(state, false);
        end_run(state);
        return vi_byte(state, byte);
    }
    if (byte == ESC) {
        keying.sequence[0] = char(ESC);
        keying.length = 1;
        keying.wait = 0;
        return Outcome::MORE;
    }
    // Ctrl-J ends the search as a lone Esc does, the line found kept and
    // not accepted: readline's search ends at either.
    if (byte == '\n') {
        end_search(state, false);
        end_run(state);
        return Outcome::GOES_ON;
    }
    // A key bound to quoted-insert (Ctrl-V, Ctrl-Q) quotes the next byte
    // into the text searched for, as readline 8.3 has it.
    char sequence = char(byte);
    Binding binding;
    if (look_up(&sequence, 1, &binding) == Match::BOUND && binding.macro == nullptr &&
        binding.command == Command::QUOTED_INSERT) {
        keying.takes_next = Command::QUOTED_INSERT;
        keying.next_count = 1;
        return Outcome::MORE;
    }
    // In R, Backspace is R's own rub-out, not the one a search knows:
    // readline's search ends at it, and the key goes on to R.
    bool rub_out = byte == RUBOUT || byte == CTRL_H;
    bool not_found = false;
    if (!(rub_out && state.vi.on && state.vi.replacing) &&
        search_key(state.search, state.history, state.line, byte, &not_found)) {
        state.bell = not_found;
        if (!state.search.on)
            end_run(state);
        return Outcome::GOES_ON;
    }
    end_search(state, true);
    // The key that ended the search acts in the keymap the search began
    // in: in vi's insert mode (or R) as vi's, not emacs mode's (C-a there
    // puts itself in, Backspace in R puts back what R replaced).
    return state.vi.on ? vi_byte(state, byte) : sequence_byte(state, byte);
}

// A key of vi mode, as a command of its own: vi keeps its own undo steps
// (a command, or a whole insert, is one).
Outcome vi_step(EditState &state, int key) {
    state.this_is_kill = state.this_is_yank = state.this_is_last_word = false;
    state.this_is_history_search = false;
    Outcome outcome = vi_key(state, key);
    if (state.keying.takes_next == Command::UNBOUND)
        end_key(state);
    return outcome;
}

// The terminal's key that a CSI or SS3 sequence stands for (IGNORED for
// one that edits nothing here). Of its parameters the first and the
// modifier (1;5 is Ctrl) matter.
int terminal_key(const char *sequence, std::size_t length) {
    int parameters[2] = {0, 0};
    int count = 0;
    for (std::size_t i = 2; i + 1 < length; ++i) {
        char c = sequence[i];
        if (c >= '0' && c <= '9' && count < 2 && parameters[count] < 1000)
            parameters[count] = parameters[count] * 10 + (c - '0');
        else if (c == ';' && count < 2)
            ++count;
    }
    int modifier = parameters[1];
    bool by_words = modifier == 3 || modifier == 5 || modifier == 7;
    switch (sequence[length - 1]) {
    case 'A': return UP;
    case 'B': return DOWN;
    case 'C': return by_words ? WORD_RIGHT : RIGHT;
    case 'D': return by_words ? WORD_LEFT : LEFT;
    case 'H': return HOME;
    case 'F': return END;
    case '~':
        switch (parameters[0]) {
        case 1: case 7: return HOME;
        case 4: case 8: return END;
        case 3: return DELETE;
        case 200: return PASTE_START;
        default: return IGNORED;
        }
    default: return IGNORED;
    }
}

// A byte in vi mode. Esc is a key of its own (insert mode ends with it)
// unless the rest of a terminal's sequence (Esc [ or Esc O) follows within
// keyseq-timeout, as readline waits for it; in R, whose keymap readline
// binds no sequence in, Esc is alone whatever follows. While the text of
// / or ? is typed the sequence is waited for too: an arrow there is one
// key, not an Esc that ends the search and commands after it (Left's D
// would delete to the line's end).
Outcome vi_byte(EditState &state, int byte) {
    ViState &vi = state.vi;
    Keying &keying = state.keying;
    keying.wait = -1;
    if (vi.escape_length == 0) {
        if (byte == TIMED_OUT)
            return Outcome::GOES_ON;
        if (byte == ESC && !vi.replacing) {
            vi.escape[0] = char(ESC);
            vi.escape_length = 1;
            keying.wait = editor_settings().keyseq_timeout;
            return Outcome::MORE;
        }
        return vi_step(state, byte == ESC ? ESCAPE : byte);
    }
    if (vi.escape_length == 1) {
        if (byte == '[' || byte == 'O') {
            vi.escape[vi.escape_length++] = char(byte);
            keying.wait = 500;
            return Outcome::MORE;
        }
        vi.escape_length = 0;
        Outcome outcome = vi_step(state, ESCAPE);
        if (byte == TIMED_OUT)
            return outcome;
        if (outcome != Outcome::GOES_ON) {
            char again = char(byte);
            read_again(keying, &again, 1);
            return outcome;
        }
        return vi_byte(state, byte);
    }
    // The rest of a CSI or SS3 sequence: parameters, then one final byte
    // from 0x40 to 0x7E.
    if (byte == TIMED_OUT) {
        vi.escape_length = 0;
        return Outcome::GOES_ON;
    }
    if (byte < 0x20 || byte > 0x7E) {
        vi.escape_length = 0;
        return vi_byte(state, byte);
    }
    if (vi.escape_length < sizeof vi.escape)
        vi.escape[vi.escape_length++] = char(byte);
    if (!(byte >= 0x40 && byte <= 0x7E)) {
        keying.wait = 500;
        return Outcome::MORE;
    }
    // A sequence that the keymap binds goes to its function, else the key
    // it stands for to that key's (Shift-Up as Up), where the tool has one.
    int key = terminal_key(vi.escape, vi.escape_length);
    Binding binding;
    Match match = look_up_in(vi.command ? Keymap::VI_COMMAND : Keymap::VI_INSERT, vi.escape, vi.escape_length, &binding);
    bool bound = match == Match::BOUND || match == Match::BOUND_AND_PREFIX;
    vi.key_sequence_length = bound ? vi.escape_length : 0;
    vi.escape_length = 0;
    if (key == IGNORED && !bound)
        return Outcome::GOES_ON;
    if (key == PASTE_START && !vi.command) {
        start_paste(state);
        return Outcome::PASTE_BEGINS;
    }
    Outcome outcome = vi_step(state, key);
    vi.key_sequence_length = 0;
    return outcome;
}

}  // namespace

Outcome apply_key(EditState &state, int byte) {
    state.bell = false;
    Keying &keying = state.keying;
    if (keying.recording && byte != TIMED_OUT && keying.recorded_length < Keying::MACRO_SIZE)
        keying.recorded[keying.recorded_length++] = char(byte);
    if (keying.pasting)
        return byte == TIMED_OUT ? Outcome::MORE : pasted_byte(state, byte);
    if (keying.takes_next != Command::UNBOUND)
        return next_byte_taken(state, byte);
    if (keying.typing_search)
        return byte == TIMED_OUT ? Outcome::GOES_ON : search_text_byte(state, byte);
    if (keying.counted_need > 0 && byte != TIMED_OUT) {
        // The bytes of a character typed with a count; one that is none of
        // them ends it, as far as it came, and is a key of its own.
        bool goes_on = (byte & 0xC0) == 0x80;
        if (goes_on)
            keying.counted[keying.counted_length++] = char(byte);
        if (!goes_on || keying.counted_length == keying.counted_need) {
            keying.counted_need = 0;
            Undo &undo = state.undo;
            int steps = undo.count;
            put_in_counted(state, keying.counted, keying.counted_length, keying.counted_count);
            if (undo.count == steps + 1)
                undo.cursor_after[undo.count - 1] = state.line.cursor;
            if (goes_on)
                return Outcome::GOES_ON;
        } else {
            return Outcome::MORE;
        }
    }
    if (state.search.on && keying.length <= 1)
        return search_byte(state, byte);
    if (state.vi.on)
        return vi_byte(state, byte);
    return sequence_byte(state, byte);
}

Outcome take_key(EditState &state, const KeySource &source) {
    Keying &keying = state.keying;
    for (;;) {
        int byte;
        if (keying.again_start < keying.again_end) {
            byte = (unsigned char)keying.again[keying.again_start++];
        } else {
            int wait = keying.pasting ? -1 : keying.wait;
            byte = source.next_byte(source.context, wait);
            if (byte == NO_KEY && wait < 0)
                return Outcome::INPUT_ENDED;
            if (byte == NO_KEY)
                byte = TIMED_OUT;
        }
        Outcome outcome = apply_key(state, byte);
        // The byte that found the line full begins the next one.
        if (outcome == Outcome::LINE_FULL && byte >= 0) {
            char again = char(byte);
            read_again(keying, &again, 1);
        }
        if (outcome != Outcome::MORE)
            return outcome;
    }
}

// Any byte, Enter's CR too, which the path reader then takes for white
// space, as readline puts it in: as a typed byte, in the typing's undo step;
// while searching, into the text searched for.
void insert_literal(EditState &state, int byte) {
    if (byte < 0)
        return;
    if (state.search.on)
        search_literal(state.search, state.history, state.line, byte, &state.bell);
    else if (state.vi.on && !state.vi.command)
        (void)vi_type(state, byte);
    else
        (void)type_byte(state, byte);
}

void read_again(EditState &state, const char *bytes, std::size_t length) {
    read_again(state.keying, bytes, length);
}

bool reads_again(const EditState &state) {
    return state.keying.again_start < state.keying.again_end;
}

void remember_line(EditState &state) {
    if (editor_settings().revert_all_at_newline)
        remember_line(state.history, state.line);
    else
        remember_keeping_edits(state.history, state.line);
    keep_newest(state.history, editor_settings().history_size);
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
