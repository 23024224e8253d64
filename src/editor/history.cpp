// This run's lines and their search; see history.h.
#include "history.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "editor_terminal.h"
#include "key.h"

const char *history_line(const History &history, int index) {
    return history.lines + history.starts[index];
}

std::size_t history_length(const History &history, int index) {
    std::size_t end = index + 1 < history.count ? history.starts[index + 1] : history.used;
    return end - history.starts[index] - 1;
}

namespace {

int edit_of(const History &history, int index) {
    for (int i = 0; i < history.edit_count; ++i)
        if (history.edited[i] == index)
            return i;
    return -1;
}

}  // namespace

const char *line_as_shown(const History &history, int index, std::size_t *length) {
    int slot = edit_of(history, index);
    if (slot >= 0) {
        *length = history.edit_length[slot];
        return history.edits[slot];
    }
    *length = history_length(history, index);
    return history_line(history, index);
}

namespace {

void keep_as_edit(History &history, int index, const Line &line) {
    int slot = edit_of(history, index);
    if (slot < 0 && history.edit_count < History::EDITS)
        slot = history.edit_count++;
    if (slot < 0)
        return;
    history.edited[slot] = index;
    std::memcpy(history.edits[slot], line.text, line.length);
    history.edit_length[slot] = line.length;
}

}  // namespace

void keep_edit(History &history, const Line &line) {
    keep_as_edit(history, history.recalled, line);
}

void recall(History &history, Line &line, int index) {
    if (index < 0 || index > history.count || index == history.recalled)
        return;
    keep_edit(history, line);
    history.recalled = index;
    int slot = edit_of(history, index);
    if (slot >= 0)
        set_line(line, history.edits[slot], history.edit_length[slot]);
    else if (index < history.count)
        set_line(line, history_line(history, index), history_length(history, index));
}

namespace {

// Where readline's look on through a line of `length` bytes stops, having
// looked at each place the text could begin: one past the last such place.
std::size_t look_on_limit(const Search &search, std::size_t length) {
    return search.length <= length ? length - search.length + 1 : 0;
}

// Where readline's look on through a line for the text stops, having
// begun at `from`: the last place the text could begin there, or `from`
// where that is before it, never past the line's end.
std::size_t look_on_ends(const Search &search, const Line &line, std::size_t from) {
    std::size_t end = std::max(from, look_on_limit(search, line.length));
    return end < line.length ? end : line.length;
}

void set_search_prompt(Search &search) {
    std::snprintf(search.prompt, sizeof search.prompt, "(%s%si-search)`", search.failed ? "failed " : "",
                  search.backwards ? "reverse-" : "");
    std::size_t used = std::strlen(search.prompt);
    used += escape_name(search.text, search.length, search.prompt + used, sizeof search.prompt - used - 4);
    std::snprintf(search.prompt + used, sizeof search.prompt - used, "': ");
}

// The text of line `index` as the search sees it: the line it began on as
// it was then, edits and all; the line being typed (count) as kept.
const char *searched_line(const Search &search, const History &history, int index, std::size_t *length) {
    if (index == search.start) {
        *length = search.saved_length;
        return search.saved;
    }
    if (index == history.count) {
        int slot = edit_of(history, index);
        *length = slot >= 0 ? history.edit_length[slot] : 0;
        return slot >= 0 ? history.edits[slot] : "";
    }
    // An edited line as edited, as readline searches its history.
    return line_as_shown(history, index, length);
}

// Where in text the search's text begins, in the part of it from `first`
// to `last` that a match must lie within: going back, the place nearest
// `last`; going on, the one nearest `first`.
bool match_within(const Search &search, const char *text, std::size_t first, std::size_t last,
                  std::size_t *at) {
    for (std::size_t step = 0; first + step + search.length <= last; ++step) {
        *at = search.backwards ? last - search.length - step : first + step;
        if (std::memcmp(text + *at, search.text, search.length) == 0)
            return true;
    }
    return false;
}

// Looks from line `from` on, in the search's direction, for the text, and
// shows the first match; false where there is none, the line as it was.
// The line the search began on is looked over as readline looks over it
// from the cursor, unless `whole_start`: then all of it.
bool find_from(Search &search, History &history, Line &line, int from, bool whole_start) {
    for (int index = from; search.length > 0 && index >= 0 && index <= history.count;
         index += search.backwards ? -1 : 1) {
        std::size_t length;
        const char *text = searched_line(search, history, index, &length);
        // In the line the search began on, as readline looks over it from
        // the cursor: going back, a match that begins at the cursor or
        // before it (it may go on past the cursor); going on, one that
        // begins at the cursor or after it.
        std::size_t first = 0, last = length;
        if (index == search.start && !whole_start && search.backwards)
            last = std::min(length, search.saved_cursor + search.length);
        else if (index == search.start && !whole_start)
            first = search.saved_cursor;
        whole_start = false;
        std::size_t at;
        if (match_within(search, text, first, last, &at)) {
            search.failed = false;
            search.matched = true;
            search.found = index;
            history.recalled = index;
            set_line(line, text, length);
            line.cursor = at;
            search.look_line = index;
            search.look_at = at;
            set_search_prompt(search);
            return true;
        }
    }
    return false;
}

// The text's next match, as readline's search again looks for it: on in
// the line shown from one place past the match, then through the lines
// after it in the search's direction.
bool find_again(Search &search, History &history, Line &line) {
    std::size_t length;
    const char *text = searched_line(search, history, search.found, &length);
    // Going back, a match that begins before the match; going on, after it.
    std::size_t first = search.backwards ? 0 : line.cursor + 1;
    std::size_t last = search.backwards ? std::min(length, line.cursor + search.length - 1) : length;
    std::size_t at;
    if (match_within(search, text, first, last, &at)) {
        line.cursor = search.look_at = at;
        set_search_prompt(search);
        return true;
    }
    return find_from(search, history, line, search.found + (search.backwards ? -1 : 1), false);
}

// The search turned while its text is not found: readline's look goes on
// in the new direction from where the failed look stopped. Going back, it
// begins on the line before the one shown, or on the line the search
// began on, looked over before the cursor, where that is shown; going on,
// on the line after the one shown, or, where the failed look back ended
// on the line shown (the oldest), over all of that line first.
bool find_after_turn(Search &search, History &history, Line &line) {
    int shown = search.found;
    if (search.backwards)
        return find_from(search, history, line, shown == search.start ? shown : shown - 1, false);
    if (shown == 0)
        return find_from(search, history, line, 0, true);
    return find_from(search, history, line, shown + 1, false);
}

// Where readline's look on, having found nothing, stops: on the last line
// after line `after` that it looked over (one as long as the text, and not
// the line last found again), the last place the text could begin there;
// where it looked over none, `stop` on line `after`. The look stands there;
// the cursor goes there, at most the end of the line shown, and at most
// the end of the line being typed, which the look passes last (readline
// 8.3; 8.2 left the cursor past it).
std::size_t look_on_stops(Search &search, const History &history, const Line &line, int after,
                          std::size_t stop) {
    search.look_line = after;
    for (int index = after + 1; index <= history.count; ++index) {
        std::size_t length;
        const char *text = searched_line(search, history, index, &length);
        bool found_again = search.matched && length == line.length && std::memcmp(text, line.text, length) == 0;
        if (length >= search.length && !found_again) {
            stop = look_on_limit(search, length);
            search.look_line = index;
        }
    }
    search.look_at = stop;
    std::size_t typed;
    searched_line(search, history, history.count, &typed);
    return std::min({stop, line.length, typed});
}

// A look back that found nothing stands at the start of the line shown.
void look_back_stops(Search &search, Line &line) {
    line.cursor = search.look_at = 0;
    search.look_line = search.found;
}

// Where nothing is found: an empty text, or one that nothing has matched,
// shows the line the search began on; where the cursor goes.
void show_not_found(Search &search, History &history, Line &line) {
    // Where readline's look began: the last match, else where the search
    // began.
    std::size_t looked_from = search.matched ? line.cursor : search.saved_cursor;
    if (search.length == 0 || !search.matched) {
        search.found = history.recalled = search.start;
        set_line(line, search.saved, search.saved_length);
    }
    // Where it stopped looking: the line's start going back; going on, the
    // last place the text could have begun on it, unless it began past it.
    if (search.length == 0) {
        line.cursor = search.look_at = search.saved_cursor;
        search.look_line = search.start;
    } else if (search.backwards) {
        look_back_stops(search, line);
    } else
        line.cursor = look_on_stops(search, history, line, search.found, look_on_ends(search, line, looked_from));
    set_search_prompt(search);
}

// Looks from line `from` on, in the search's direction, for the text. An
// empty text finds nothing, and shows the line the search began on; where
// nothing has been found, that line shows with the cursor at its start (or
// its end, searching on).
void search_from(Search &search, History &history, Line &line, int from) {
    search.failed = search.length > 0;
    if (!find_from(search, history, line, from, false))
        show_not_found(search, history, line);
}

// The text looked for from where the look stands, taken in: on its line,
// a match that begins there or beyond it in the search's direction, then
// the lines past it. Where none is found, the line shown stays, and the
// look stops as a failed one does.
void look_on_from_look(Search &search, History &history, Line &line) {
    // A look on that stopped past the line shown begins again there, at
    // the cursor, as readline's does.
    if (!search.backwards && search.look_line != search.found) {
        search.look_line = search.found;
        search.look_at = line.cursor;
    }
    std::size_t length;
    const char *text = searched_line(search, history, search.look_line, &length);
    std::size_t from = std::min(search.look_at, length);
    std::size_t first = search.backwards ? 0 : from;
    std::size_t last = search.backwards ? std::min(length, from + search.length) : length;
    std::size_t at;
    if (match_within(search, text, first, last, &at)) {
        search.failed = false;
        search.matched = true;
        search.found = history.recalled = search.look_line;
        set_line(line, text, length);
        line.cursor = search.look_at = at;
        set_search_prompt(search);
        return;
    }
    if (find_from(search, history, line, search.look_line + (search.backwards ? -1 : 1), false))
        return;
    search.failed = true;
    if (search.backwards) {
        look_back_stops(search, line);
    } else {
        std::size_t stop = std::max(search.look_at, look_on_limit(search, length));
        line.cursor = look_on_stops(search, history, line, search.look_line, stop);
    }
    set_search_prompt(search);
}

// Text added to the search's, and the search made again from the line
// found.
void search_add(Search &search, History &history, Line &line, const char *text, std::size_t length,
                bool *not_found) {
    if (length > sizeof search.text - search.length)
        length = sizeof search.text - search.length;
    // Copied first: the text may be the line's own, which the search changes.
    char added[sizeof search.text];
    std::memcpy(added, text, length);
    std::memcpy(search.text + search.length, added, length);
    search.length += length;
    std::memcpy(search.last, search.text, search.length);
    search.last_length = search.length;
    search_from(search, history, line, search.found);
    *not_found = search.failed;
}

// A byte added to the text, and the search made again from the line found.
void search_type(Search &search, History &history, Line &line, char byte, bool *not_found) {
    bool was_failing = search.failed && search.length > 0;
    if (search.length < sizeof search.text)
        search.text[search.length++] = byte;
    std::memcpy(search.last, search.text, search.length);
    search.last_length = search.length;
    // A longer text is no more found: as readline, the bell, and the line
    // as it is. Going on, readline's look begins again on the line where it
    // stopped, past the line shown, and stops at the last place the longer
    // text could begin there (where the text fits): the cursor goes there.
    if (was_failing) {
        std::size_t length;
        searched_line(search, history, search.look_line, &length);
        if (!search.backwards && search.look_line != search.found && length >= search.length) {
            search.look_at = look_on_limit(search, length);
            line.cursor = std::min(search.look_at, line.length);
        }
        set_search_prompt(search);
        *not_found = true;
        return;
    }
    search_from(search, history, line, search.found);
    *not_found = search.failed;
}

}  // namespace

void start_search(Search &search, History &history, Line &line, bool backwards) {
    keep_edit(history, line);
    search.on = true;
    search.backwards = backwards;
    search.length = 0;
    search.failed = false;
    search.matched = false;
    search.found = search.start = history.recalled;
    std::memcpy(search.saved, line.text, line.length);
    search.saved_length = line.length;
    search.saved_cursor = line.cursor;
    search.look_line = search.start;
    search.look_at = line.cursor;
    set_search_prompt(search);
}

namespace {

// Ctrl-R or Ctrl-S in a search: the next match back or on, turned where
// the key goes the other way; with no text, the last search's again.
void search_again(Search &search, History &history, Line &line, bool backwards, bool *not_found) {
    bool turned = search.backwards != backwards;
    search.backwards = backwards;
    if (search.failed && search.length > 0) {
        if (turned && find_after_turn(search, history, line))
            return;
        // Not found, as readline: the bell rings and the line stays;
        // the cursor goes where readline's look stops: going back, the
        // line's start; going on, the last place the text could begin
        // on the line looked over last (turned, the look began on the
        // oldest line, where the failed look back ended).
        if (search.backwards) {
            look_back_stops(search, line);
        } else if (turned) {
            std::size_t oldest;
            searched_line(search, history, 0, &oldest);
            line.cursor = look_on_stops(search, history, line, search.found, look_on_limit(search, oldest));
        } else {
            line.cursor = look_on_ends(search, line, line.cursor);
        }
        set_search_prompt(search);
        *not_found = true;
        return;
    }
    if (search.length == 0) {
        // Again, for the last search's text, from where this one began
        // (with none yet, the empty text finds nothing).
        std::memcpy(search.text, search.last, search.last_length);
        search.length = search.last_length;
        search_from(search, history, line, search.found);
    } else if (turned) {
        // Turned at a match: readline's look begins at the match itself,
        // and finds it again.
        set_search_prompt(search);
    } else if (!find_again(search, history, line)) {
        search.failed = true;
        show_not_found(search, history, line);
    }
    *not_found = search.failed;
}

// Ctrl-G: the line as it was, where it was.
void give_up_search(Search &search, History &history, Line &line) {
    search.on = false;
    history.recalled = search.start;
    set_line(line, search.saved, search.saved_length);
    line.cursor = search.saved_cursor;
}

// Backspace: the text's last character off, whole, and the text one
// shorter looked for again from where the look stands, in the direction it
// goes (at a match, it is found there again). Emptied, as readline: the
// line and cursor stay where the last match left them.
void search_rub_out(Search &search, History &history, Line &line) {
    std::size_t last = 0;
    for (std::size_t at = 0; at < search.length; at += character_length(search.text + at, search.length - at))
        last = at;
    search.length = last;
    if (search.length == 0) {
        search.failed = false;
        set_search_prompt(search);
        return;
    }
    look_on_from_look(search, history, line);
}

// Ctrl-Y: the rest of the line after the match into the text; Ctrl-W the
// rest of the word there. Nothing to add: the bell, as readline.
void search_take_rest(Search &search, History &history, Line &line, bool word, bool *not_found) {
    std::size_t from = line.cursor + search.length, to = word ? from : line.length;
    auto in_word = [&line](std::size_t at) {
        return std::isalnum((unsigned char)line.text[at]) || (unsigned char)line.text[at] >= 0x80;
    };
    while (word && to < line.length && in_word(to))
        ++to;
    if (from >= to) {
        if (word)
            search_add(search, history, line, line.text, 0, not_found);
        else
            *not_found = true;
        return;
    }
    search_add(search, history, line, line.text + from, to - from, not_found);
}

}  // namespace

bool search_key(Search &search, History &history, Line &line, int key, bool *not_found) {
    *not_found = false;
    if (key == CTRL_R || key == CTRL_S)
        search_again(search, history, line, key == CTRL_R, not_found);
    else if (key == CTRL_G)
        give_up_search(search, history, line);
    else if (key == RUBOUT || key == CTRL_H)
        search_rub_out(search, history, line);
    else if (key >= 0x20 && key < 0x100)
        search_type(search, history, line, char(key), not_found);
    else if (key == CTRL_Y || key == CTRL_W)
        search_take_rest(search, history, line, key == CTRL_W, not_found);
    else {
        // Any other key takes the line found and goes on as itself; Esc
        // alone only takes it.
        search.on = false;
        return key == IGNORED;
    }
    return true;
}

void search_paste(Search &search, History &history, Line &line, const char *text, std::size_t length,
                  bool *not_found) {
    search_add(search, history, line, text, length, not_found);
}

void search_literal(Search &search, History &history, Line &line, int byte, bool *not_found) {
    *not_found = false;
    if (byte >= 0 && byte < 0x100)
        search_type(search, history, line, char(byte), not_found);
}

namespace {

// The oldest `gone` lines taken out (at least one, at most all), the rest
// moved to the start of the room.
void drop_oldest(History &history, int gone) {
    std::uint32_t from = gone < history.count ? history.starts[gone] : std::uint32_t(history.used);
    std::memmove(history.lines, history.lines + from, history.used - from);
    history.used -= from;
    history.count -= gone;
    for (int i = 0; i < history.count; ++i)
        history.starts[i] = history.starts[i + gone] - from;
}

}  // namespace

void remember_line(History &history, const Line &line) {
    history.edit_count = 0;
    if (line.length == 0 || std::memchr(line.text, '\0', line.length) != nullptr)
        return;
    if (history.count > 0 && history_length(history, history.count - 1) == line.length &&
        std::memcmp(history_line(history, history.count - 1), line.text, line.length) == 0)
        return;
    if (line.length + 1 > History::ROOM)
        return;
    // The oldest lines go, as many at once as make the room.
    int gone = 0;
    while (gone < history.count && history.used - history.starts[gone] + line.length + 1 > History::ROOM)
        ++gone;
    if (gone > 0)
        drop_oldest(history, gone);
    history.starts[history.count] = std::uint32_t(history.used);
    std::memcpy(history.lines + history.used, line.text, line.length);
    history.used += line.length;
    history.lines[history.used++] = '\0';
    ++history.count;
}

namespace {

// The search that a substring search again at once goes on with: its
// text, and the line and cursor it left (a key that changed either began
// another).
struct SubstringSearch {
    char text[LINE_SIZE];
    std::size_t length = 0;
    int recalled = -1;
    std::size_t cursor = 0;
    std::size_t line_length = 0;
    bool on = false;
};
SubstringSearch substring;

// Where text (length bytes) stands in the line, or false.
bool find_in(const char *line, std::size_t line_length, const char *text, std::size_t length, std::size_t *at) {
    for (std::size_t i = 0; i + length <= line_length; ++i)
        if (std::memcmp(line + i, text, length) == 0) {
            *at = i;
            return true;
        }
    return false;
}

}  // namespace

bool history_substring_search(History &history, Line &line, int direction) {
    bool again = substring.on && substring.recalled == history.recalled && substring.cursor == line.cursor &&
                 substring.line_length == line.length;
    if (!again) {
        std::memcpy(substring.text, line.text, line.cursor);
        substring.length = line.cursor;
    }
    substring.on = false;
    for (int index = history.recalled + direction; index >= 0 && index < history.count; index += direction) {
        std::size_t length;
        const char *text = line_as_shown(history, index, &length);
        std::size_t at;
        if (find_in(text, length, substring.text, substring.length, &at)) {
            recall(history, line, index);
            // An empty text, as previous-history: the cursor at the end.
            line.cursor = substring.length > 0 ? at : line.length;
            substring.on = true;
            substring.recalled = history.recalled;
            substring.cursor = line.cursor;
            substring.line_length = line.length;
            return true;
        }
    }
    return false;
}

void remember_keeping_edits(History &history, const Line &line) {
    // The edits of old lines but the one entered, each by where it stands
    // from the newest line: that stays right while the oldest lines go, and
    // a line added puts each one further back.
    static History before;
    int count = history.count;
    int from_newest[History::EDITS], slot[History::EDITS], kept = 0;
    for (int i = 0; i < history.edit_count; ++i) {
        int index = history.edited[i];
        if (index >= count || index == history.recalled)
            continue;
        from_newest[kept] = count - 1 - index;
        slot[kept++] = i;
    }
    std::memcpy(before.edits, history.edits, sizeof history.edits);
    std::memcpy(before.edit_length, history.edit_length, sizeof history.edit_length);
    // The line is added as remember_line adds it: not an empty one, one
    // with a zero byte, one longer than the room, nor the newest again.
    bool added = line.length > 0 && std::memchr(line.text, '\0', line.length) == nullptr &&
                 line.length + 1 <= History::ROOM &&
                 !(count > 0 && history_length(history, count - 1) == line.length &&
                   std::memcmp(history_line(history, count - 1), line.text, line.length) == 0);
    remember_line(history, line);
    int n = 0;
    for (int i = 0; i < kept; ++i) {
        int index = history.count - 1 - from_newest[i] - (added ? 1 : 0);
        if (index < 0)
            continue;
        history.edited[n] = index;
        std::memcpy(history.edits[n], before.edits[slot[i]], before.edit_length[slot[i]]);
        history.edit_length[n] = before.edit_length[slot[i]];
        ++n;
    }
    history.edit_count = n;
}

void keep_newest(History &history, int keep) {
    if (keep < 0 || history.count <= keep)
        return;
    int gone = history.count - keep;
    drop_oldest(history, gone);
    history.recalled = history.count;
    // The edits kept (revert-all-at-newline off) move with their lines.
    int n = 0;
    for (int i = 0; i < history.edit_count; ++i) {
        if (history.edited[i] < gone)
            continue;
        history.edited[n] = history.edited[i] - gone;
        if (n != i) {
            std::memcpy(history.edits[n], history.edits[i], history.edit_length[i]);
            history.edit_length[n] = history.edit_length[i];
        }
        ++n;
    }
    history.edit_count = n;
}
