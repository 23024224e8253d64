// See more_commands.h.
#include "more_commands.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "history.h"
#include "keymap.h"

namespace {

// The search that a substring search again at once goes on with: its
// text, and the line and cursor it left (a key that changed either began
// another).
struct SubstringSearch {
    // Held without a zero byte at its end; only the first length bytes count.
    char text[LINE_SIZE];
    std::size_t length = 0;
    int recalled = -1;
    std::size_t cursor = 0;
    std::size_t line_length = 0;
    bool on = false;
};
// One search for the whole run, whatever history or line is passed in.
SubstringSearch substring;

// Where text (length bytes) stands in the line, or false.
bool find_in(const char *line, std::size_t line_length, const char *text, std::size_t length, std::size_t *at) {
    // The sum on the left keeps a text longer than the line from wrapping below zero, as a
    // subtraction of sizes would. An empty text is found at 0.
    for (std::size_t i = 0; i + length <= line_length; ++i)
        if (std::memcmp(line + i, text, length) == 0) {
            *at = i;
            return true;
        }
    return false;
}

struct Named {
    const char *name;
    Command command;
};

int by_name(const void *a, const void *b) {
    return std::strcmp(static_cast<const Named *>(a)->name, static_cast<const Named *>(b)->name);
}

// Bytes are compared first; where one sequence begins the other, the shorter comes first, so \C-x
// stands before \C-x\C-e.
int by_sequence(const void *a, const void *b) {
    const char *x = static_cast<const char *>(a), *y = static_cast<const char *>(b);
    // Each entry: its length in the first byte, then the bytes.
    std::size_t lx = (unsigned char)x[0], ly = (unsigned char)y[0];
    int order = std::memcmp(x + 1, y + 1, lx < ly ? lx : ly);
    return order != 0 ? order : lx < ly ? -1 : lx > ly ? 1 : 0;
}

}  // namespace

// With "ab" typed and "xxab" found, the cursor is left at 2. Called again with the line, cursor
// and length as they were left, it goes on with "ab"; otherwise it would take the "xx" now before
// the cursor as its text.
bool history_substring_search(History &history, Line &line, int direction) {
    bool again = substring.on && substring.recalled == history.recalled && substring.cursor == line.cursor &&
                 substring.line_length == line.length;
    if (!again) {
        // Copied, because recall puts another line in place of the one the text stands in.
        std::memcpy(substring.text, line.text, line.cursor);
        substring.length = line.cursor;
    }
    // Off until a match is recorded, so after a search that found nothing the next call takes its
    // text from the line anew.
    substring.on = false;
    for (int index = history.recalled + direction; index >= 0 && index < history.count; index += direction) {
        std::size_t length;
        const char *text = line_as_shown(history, index, &length);
        std::size_t at;
        if (find_in(text, length, substring.text, substring.length, &at)) {
            recall(history, line, index);
            // An empty text, as previous-history: the cursor at the end.
            line.cursor = substring.length > 0 ? at : line.length;
            // Recorded only after recall and the cursor's placing, as the next call compares with
            // the line as it was left.
            substring.on = true;
            substring.recalled = history.recalled;
            substring.cursor = line.cursor;
            substring.line_length = line.length;
            return true;
        }
    }
    return false;
}

// Works in three steps: the edits are noted and copied, remember_line adds the line, and the edits
// are put back under the indexes their lines then have.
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
        // With 10 lines, the one at index 7 is 2 from the newest. If a line is added and none
        // dropped, count is 11 and the sum below gives 11 - 1 - 2 - 1 = 7 again; if the oldest one
        // goes for it, count stays 10 and it gives 6.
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
    // Whether the line counts as added had to be settled before this call, since the test compares
    // it with the newest line up to now.
    remember_line(history, line);
    int n = 0;
    for (int i = 0; i < kept; ++i) {
        int index = history.count - 1 - from_newest[i] - (added ? 1 : 0);
        // Below 0 the edited line itself has gone from the history, and its edit goes with it.
        if (index < 0)
            continue;
        history.edited[n] = index;
        std::memcpy(history.edits[n], before.edits[slot[i]], before.edit_length[slot[i]]);
        history.edit_length[n] = before.edit_length[slot[i]];
        ++n;
    }
    history.edit_count = n;
}

// The lines stand one after another in history.lines, with starts holding their offsets, so the
// oldest are cut off the front and the rest moved down. With starts 0, 5, 9 and 12 bytes used,
// keeping 2 cuts 5 bytes and leaves starts 0, 4 and 7 bytes used.
void keep_newest(History &history, int keep) {
    if (keep < 0 || history.count <= keep)
        return;
    int gone = history.count - keep;
    // With keep 0 no line remains to start at, so everything used is cut.
    std::uint32_t from = gone < history.count ? history.starts[gone] : std::uint32_t(history.used);
    std::memmove(history.lines, history.lines + from, history.used - from);
    history.used -= from;
    history.count -= gone;
    // The count is already the new one here, so i + gone ends at the last of the old starts.
    for (int i = 0; i < history.count; ++i)
        history.starts[i] = history.starts[i + gone] - from;
    // One past the last line: no old line is recalled.
    history.recalled = history.count;
    // The edits kept (revert-all-at-newline off) move with their lines.
    int n = 0;
    for (int i = 0; i < history.edit_count; ++i) {
        if (history.edited[i] < gone)
            continue;
        history.edited[n] = history.edited[i] - gone;
        // n is never above i, so moving an edit down cannot overwrite one still to be moved.
        if (n != i) {
            std::memcpy(history.edits[n], history.edits[i], history.edit_length[i]);
            history.edit_length[n] = history.edit_length[i];
        }
        ++n;
    }
    history.edit_count = n;
}

std::size_t written_sequence(const char *sequence, std::size_t length, char *out) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < length; ++i) {
        unsigned char c = (unsigned char)sequence[i];
        // Tested before the control characters, which would otherwise take this byte in and write
        // it as \C-[.
        if (c == 0x1B) {
            out[n++] = '\\';
            out[n++] = 'e';
        } else if (c < 0x20 || c == 0x7F) {
            out[n++] = '\\';
            out[n++] = 'C';
            out[n++] = '-';
            // Letters come out in lower case: 1 gives 'a' and 26 gives 'z'. Those above are moved
            // by 0x40, so 0x1F gives '_'.
            out[n++] = c == 0x7F ? '?' : c == 0 ? '@' : c <= 26 ? char(c + 0x60) : char(c + 0x40);
        } else if (c == '"' || c == '\\') {
            out[n++] = '\\';
            out[n++] = char(c);
        } else if (c >= 0x80) {
            // Three octal digits always, so a digit that follows is not taken into the number:
            // 0xE9 is written \351.
            std::snprintf(out + n, 5, "\\%03o", c);
            n += 4;
        } else {
            out[n++] = char(c);
        }
    }
    return n;
}

// Goes through all the bindings once for each function, gathers the sequences bound to it, sorts
// them and writes its lines before the next function begins.
void dump_functions(bool as_inputrc, void (*write)(const char *text, std::size_t length)) {
    Named named[std::size_t(Command::COUNT)];
    std::size_t count = 0;
    // Starts at 1, so the command of value 0 is not listed.
    for (int c = 1; c < int(Command::COUNT); ++c)
        named[count++] = Named{command_name(Command(c)), Command(c)};
    std::qsort(named, count, sizeof named[0], by_name);
    // The sequences of one function, sorted as readline walks its keymaps
    // (byte by byte); on the heap, as many as are bound.
    constexpr std::size_t ENTRY = SEQUENCE_SIZE + 1;
    // Kept from one function to the next: the block only grows, and each function fills it again
    // from the start.
    std::size_t room = 0;
    char *entries = nullptr;
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t found = 0;
        char sequence[SEQUENCE_SIZE];
        std::size_t length;
        Binding binding;
        for (std::size_t index = 0; binding_at(index, sequence, &length, &binding); ++index) {
            // A key bound to a macro belongs to no function and is left out of the listing.
            if (binding.macro != nullptr || binding.command != named[i].command)
                continue;
            if (found == room) {
                std::size_t grown = room == 0 ? 64 : room * 2;
                char *more = static_cast<char *>(std::realloc(entries, grown * ENTRY));
                // A failed realloc leaves the old block as it was, so the sequences gathered so
                // far are still listed.
                if (more == nullptr)
                    break;
                entries = more;
                room = grown;
            }
            // The length goes in front because a sequence may hold zero bytes, and qsort needs
            // entries of one size.
            entries[found * ENTRY] = char(length);
            std::memcpy(entries + found * ENTRY + 1, sequence, length);
            ++found;
        }
        if (found > 1)
            std::qsort(entries, found, ENTRY, by_sequence);
        char text[512];
        std::size_t n = 0;
        if (found == 0) {
            n = std::size_t(std::snprintf(text, sizeof text, as_inputrc ? "# %s (not bound)\n" : "%s is not bound to any keys\n",
                                          named[i].name));
            write(text, n);
            continue;
        }
        if (as_inputrc) {
            for (std::size_t k = 0; k < found; ++k) {
                n = 0;
                text[n++] = '"';
                n += written_sequence(entries + k * ENTRY + 1, (unsigned char)entries[k * ENTRY], text + n);
                n += std::size_t(std::snprintf(text + n, sizeof text - n, "\": %s\n", named[i].name));
                write(text, n);
            }
            continue;
        }
        n = std::size_t(std::snprintf(text, sizeof text, "%s can be found on ", named[i].name));
        for (std::size_t k = 0; k < found && k < 5; ++k) {
            text[n++] = '"';
            n += written_sequence(entries + k * ENTRY + 1, (unsigned char)entries[k * ENTRY], text + n);
            text[n++] = '"';
            // The end of the list is tested first, so exactly five keys end with a full stop; with
            // seven, the fifth is followed by ", ..." and the loop stops.
            const char *after = k + 1 == found ? ".\n" : k == 4 ? ", ...\n" : ", ";
            std::memcpy(text + n, after, std::strlen(after));
            n += std::strlen(after);
        }
        write(text, n);
    }
    // Still null where no function had a key, which free accepts.
    std::free(entries);
}
