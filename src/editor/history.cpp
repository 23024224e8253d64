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

void keep_edit(History &history, const Line &line) {
    int slot = edit_of(history, history.recalled);
    if (slot < 0 && history.edit_count < History::EDITS)
        slot = history.edit_count++;
    if (slot < 0)
        return;
    history.edited[slot] = history.recalled;
    std::memcpy(history.edits[slot], line.text, line.length);
    history.edit_length[slot] = line.length;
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
    else
        set_line(line, "", 0);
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
    *length = history_length(history, index);
    return history_line(history, index);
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
        line.cursor = at;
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
// where it looked over none, `stop`. The cursor goes there, at most the end
// of the line shown.
std::size_t look_on_stops(const Search &search, const History &history, const Line &line, int after,
                          std::size_t stop) {
    for (int index = after + 1; index <= history.count; ++index) {
        std::size_t length;
        const char *text = searched_line(search, history, index, &length);
        bool found_again = search.matched && length == line.length && std::memcmp(text, line.text, length) == 0;
        if (length >= search.length && !found_again)
            stop = look_on_limit(search, length);
    }
    return std::min(stop, line.length);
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
    if (search.length == 0)
        line.cursor = search.saved_cursor;
    else if (search.backwards)
        line.cursor = 0;
    else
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
    // and cursor as they are.
    if (was_failing) {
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
    set_search_prompt(search);
}

bool search_key(Search &search, History &history, Line &line, int key, bool *not_found) {
    *not_found = false;
    if (key == 0x12 || key == 0x13) {
        bool turned = search.backwards != (key == 0x12);
        search.backwards = key == 0x12;
        if (search.failed && search.length > 0) {
            if (turned && find_after_turn(search, history, line))
                return true;
            // Not found, as readline: the bell rings and the line stays;
            // the cursor goes where readline's look stops: going back, the
            // line's start; going on, the last place the text could begin
            // on the line looked over last (turned, the look began on the
            // oldest line, where the failed look back ended).
            if (search.backwards) {
                line.cursor = 0;
            } else if (turned) {
                std::size_t oldest;
                searched_line(search, history, 0, &oldest);
                line.cursor = look_on_stops(search, history, line, search.found, look_on_limit(search, oldest));
            } else {
                line.cursor = look_on_ends(search, line, line.cursor);
            }
            set_search_prompt(search);
            *not_found = true;
            return true;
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
        return true;
    }
    if (key == 0x07) {  // Ctrl-G: the line as it was, where it was
        search.on = false;
        history.recalled = search.start;
        set_line(line, search.saved, search.saved_length);
        line.cursor = search.saved_cursor;
        return true;
    }
    // Backspace: the text one shorter searched for again from where the
    // search began, in the direction it goes.
    if (key == 0x7F || key == 0x08) {
        // The text's last character off, whole.
        std::size_t last = 0;
        for (std::size_t at = 0; at < search.length; at += character_length(search.text + at, search.length - at))
            last = at;
        search.length = last;
        // Emptied, as readline: the line and cursor stay where the last
        // match left them.
        if (search.length == 0) {
            search.failed = false;
            set_search_prompt(search);
            return true;
        }
        search_from(search, history, line, search.start);
        return true;
    }
    if (key >= 0x20 && key < 0x100 && key != 0x7F) {
        search_type(search, history, line, char(key), not_found);
        return true;
    }
    if (key == 0x19) {  // Ctrl-Y: the rest of the line after the match
        std::size_t from = line.cursor + search.length;
        if (from >= line.length) {
            *not_found = true;  // nothing to add: the bell, as readline
            return true;
        }
        search_add(search, history, line, line.text + from, line.length - from, not_found);
        return true;
    }
    if (key == 0x17) {  // Ctrl-W: the rest of the word at the match
        std::size_t from = line.cursor + search.length, to = from;
        while (to < line.length && (std::isalnum((unsigned char)line.text[to]) || (unsigned char)line.text[to] >= 0x80))
            ++to;
        search_add(search, history, line, line.text + from, to > from ? to - from : 0, not_found);
        return true;
    }
    // Any other key takes the line found and goes on as itself; Esc alone
    // only takes it.
    search.on = false;
    return key == IGNORED;
}

void search_literal(Search &search, History &history, Line &line, int byte, bool *not_found) {
    *not_found = false;
    if (byte >= 0 && byte < 0x100)
        search_type(search, history, line, char(byte), not_found);
}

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
    if (gone > 0) {
        std::uint32_t from = gone < history.count ? history.starts[gone] : std::uint32_t(history.used);
        std::memmove(history.lines, history.lines + from, history.used - from);
        history.used -= from;
        history.count -= gone;
        for (int i = 0; i < history.count; ++i)
            history.starts[i] = history.starts[i + gone] - from;
    }
    history.starts[history.count] = std::uint32_t(history.used);
    std::memcpy(history.lines + history.used, line.text, line.length);
    history.used += line.length;
    history.lines[history.used++] = '\0';
    ++history.count;
}
