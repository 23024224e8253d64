// Completion of the word at the cursor: see completion.h. It works on bytes
// and keeps characters whole; nothing here knows the terminal or the disk.
#include "completion.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "words.h"

namespace {

bool has_white_space(const char *text, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i)
        if (is_white_space((unsigned char)text[i]))
            return true;
    return false;
}

// Keeps the position after the last '/' between `from` and the cursor: for docs/re typed from 0,
// that is 5. With no '/' the name begins at `from`, so the folder part is empty.
std::size_t name_start(const char *line, std::size_t from, std::size_t cursor) {
    std::size_t name = from;
    for (std::size_t at = from; at < cursor; ++at)
        if (line[at] == '/')
            name = at + 1;
    return name;
}

}  // namespace

// Walks the words from the start of the line, because only the quotes before the cursor tell
// whether it stands inside one. A cursor after white space, or right after a closing quote, gets
// an empty word that starts and ends there.
CompletionWord word_to_complete(const char *line, std::size_t length, std::size_t cursor) {
    std::size_t at = 0;
    while (at < cursor) {
        if (is_white_space((unsigned char)line[at])) {
            ++at;
            continue;
        }
        std::size_t start = at;
        if (is_quote(line[at])) {
            // Only the bytes before the cursor are searched: a closing quote there ends this word
            // and the walk goes on behind it, while none means the cursor is inside the quotes.
            const void *closing = std::memchr(line + at + 1, line[at], cursor - at - 1);
            if (closing == nullptr) {
                bool closed = std::memchr(line + cursor, line[at], length - cursor) != nullptr;
                return {start, line[at], closed, start + 1, name_start(line, start + 1, cursor)};
            }
            at = std::size_t(static_cast<const char *>(closing) - line) + 1;
        } else {
            // A quote met inside an unquoted word is an ordinary byte; it opens a quoted word only
            // where a word begins.
            while (at < cursor && !is_white_space((unsigned char)line[at]))
                ++at;
            if (at == cursor)
                return {start, 0, false, start, name_start(line, start, cursor)};
        }
    }
    return {cursor, 0, false, cursor, cursor};
}

std::size_t utf8_character_length(const char *text, std::size_t left) {
    auto lead = (unsigned char)text[0];
    std::size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF8 ? 4 : 1;
    // A character cut off by the end of the text counts as one byte, as does a stray continuation
    // byte. The result is never 0, so a loop that steps by it moves on. The caller must have at
    // least one byte left.
    return length <= left ? length : 1;
}

namespace {

// Room for `needed` items of `size` bytes at *items, twice as much as before
// where it grows, so that adding n names costs n copies in all.
bool make_room(void **items, std::size_t *room, std::size_t needed, std::size_t size) {
    if (needed <= *room)
        return true;
    // From nothing, a need of 1 gives room for 17; a need of 18 then doubles that to 34.
    std::size_t grown = *room * 2 > needed ? *room * 2 : needed + 16;
    // Where realloc fails the old block is still valid and still held by *items, so what was
    // gathered stays usable and can be freed.
    void *moved = std::realloc(*items, grown * size);
    if (moved == nullptr)
        return false;
    *items = moved;
    *room = grown;
    return true;
}

}  // namespace

bool add_match(Matches &matches, const char *name, std::size_t length, bool folder) {
    if (!make_room(reinterpret_cast<void **>(&matches.list), &matches.room, matches.count + 1, sizeof(Choice)) ||
        !make_room(reinterpret_cast<void **>(&matches.names), &matches.names_room, matches.names_length + length + 1,
                   1))
        return false;
    // The name pointer stays null for now, since a later realloc may move the names. Both rooms
    // are made before anything is stored, so a failure leaves the counts and the earlier entries
    // as they were.
    matches.list[matches.count++] = {nullptr, length, folder};
    std::memcpy(matches.names + matches.names_length, name, length);
    matches.names[matches.names_length + length] = '\0';
    matches.names_length += length + 1;
    return true;
}

void free_matches(Matches &matches) {
    std::free(matches.names);
    std::free(matches.list);
    // Resetting the counts and rooms along with the pointers lets the same object gather names
    // afresh, and makes a second call harmless.
    matches = Matches{};
}

namespace {

int capital(unsigned char byte) {
    return byte >= 'a' && byte <= 'z' ? byte - 'a' + 'A' : byte;
}

bool before_without_case(const char *a, const char *b) {
    for (std::size_t at = 0;; ++at) {
        // Bytes are compared unsigned, so those beyond ASCII come after all ASCII ones. Names that
        // differ only in the case of ASCII letters count as equal.
        int left = capital((unsigned char)a[at]), right = capital((unsigned char)b[at]);
        if (left != right || left == 0)
            return left < right;
    }
}

bool before_in_bytes(const char *a, const char *b) {
    return std::strcmp(a, b) < 0;
}

}  // namespace

void sort_matches(Matches &matches, bool without_case) {
    sort_matches_by(matches, without_case ? before_without_case : before_in_bytes);
}

void sort_matches_by(Matches &matches, NameOrder before) {
    // The names stand in the order they were added, each after its zero.
    const char *name = matches.names;
    // Finds each name by stepping over the lengths of those before it, which holds only while the
    // list is in the order of adding. So this runs once, after the last add_match: the sort below
    // breaks that match.
    for (std::size_t i = 0; i < matches.count; name += matches.list[i].length + 1, ++i)
        matches.list[i].name = name;
    std::sort(matches.list, matches.list + matches.count,
              [before](const Choice &a, const Choice &b) { return before(a.name, b.name); });
}

std::size_t common_start(const Choice *choices, int count, CharacterLength character_length) {
    if (count <= 0)
        return 0;
    std::size_t common = choices[0].length;
    for (int i = 1; i < count; ++i) {
        std::size_t same = 0;
        while (same < common && same < choices[i].length && choices[0].name[same] == choices[i].name[same])
            ++same;
        common = same;
    }
    // A character is measured in the whole name, so that one cut by the
    // common start is seen whole, and left out.
    std::size_t whole = 0;
    // For two names that share the byte C3 and then differ, A9 against A8, common is 1 but the
    // character takes 2 bytes, so the result is 0 and no half character is put into the line.
    for (std::size_t step; whole < common && whole + (step = character_length(choices[0].name + whole,
                                                                              choices[0].length - whole)) <= common;)
        whole += step;
    return whole;
}

bool completed_line(const char *line, std::size_t length, std::size_t cursor, const CompletionWord &word,
                    const char *text, std::size_t text_length, bool whole, bool folder, char *out,
                    std::size_t size, std::size_t *out_length, std::size_t *out_cursor) {
    char quote = word.quote;
    bool adds_quote = quote == 0 && (has_white_space(text, text_length) ||
                                     has_white_space(line + word.folder, word.name - word.folder));
    // A quote is chosen here only for a word that has none; a word already opened with ' keeps it,
    // and its apostrophes are escaped below.
    if (adds_quote)
        quote = std::memchr(text, '\'', text_length) != nullptr ? '"' : '\'';
    // The closing quote already after the cursor; else whether the cursor
    // stands inside a word, whose rest then stays as it is.
    bool closed = word.quote != 0 && word.closed;
    bool inside_word = cursor < length && !is_white_space((unsigned char)line[cursor]);
    char ending[2];
    std::size_t ending_length = 0;
    // A folder's quote is left open so that typing can go on inside it. A text that is only the
    // common start gets no ending at all.
    if (whole && folder) {
        ending[ending_length++] = '/';
    } else if (whole && !closed && !inside_word) {
        if (quote != 0)
            ending[ending_length++] = quote;
        ending[ending_length++] = ' ';
    }
    // Within single quotes an apostrophe of the name is written as the
    // reader of paths reads it, '\''.
    std::size_t apostrophes = 0;
    if (quote == '\'')
        for (std::size_t i = 0; i < text_length; ++i)
            apostrophes += text[i] == '\'' ? 1 : 0;
    std::size_t folder_length = word.name - word.folder;
    // Each escaped apostrophe takes 4 bytes instead of 1, hence the 3. Completing 'it to the file
    // it's at the line's end gives 1 + 4 + 3 + 2 = 10 bytes: 'it'\''s' and a space.
    std::size_t total = word.start + (quote != 0 ? 1 : 0) + folder_length + text_length + 3 * apostrophes +
                        ending_length + (length - cursor);
    if (total >= size)
        return false;
    // out is not line: the line's rest is copied after the new word.
    std::memcpy(out, line, word.start);
    std::size_t used = word.start;
    if (quote != 0)
        out[used++] = quote;
    std::memcpy(out + used, line + word.folder, folder_length);
    used += folder_length;
    for (std::size_t i = 0; i < text_length; ++i) {
        if (quote == '\'' && text[i] == '\'') {
            std::memcpy(out + used, "'\\''", 4);
            used += 4;
        } else {
            out[used++] = text[i];
        }
    }
    std::memcpy(out + used, ending, ending_length);
    used += ending_length;
    std::size_t new_cursor = used;
    // Copying resumes at the cursor, so the typed part of the name is dropped and replaced by
    // text.
    std::memcpy(out + used, line + cursor, length - cursor);
    used += length - cursor;
    // A whole file name inside its closed quote: the cursor past the quote.
    if (whole && !folder && closed) {
        const void *closing = std::memchr(out + new_cursor, word.quote, used - new_cursor);
        if (closing != nullptr)
            new_cursor = std::size_t(static_cast<const char *>(closing) - out) + 1;
    }
    // Comparing needs the finished line, so out is already filled here; *out_length and
    // *out_cursor are set only on success.
    if (used == length && new_cursor == cursor && std::memcmp(out, line, length) == 0)
        return false;
    *out_length = used;
    *out_cursor = new_cursor;
    return true;
}

bool needs_cmd_quotes(const char *text, std::size_t length) {
    static const char special[] = "&()[]{}^=;!'+,`~";
    for (std::size_t i = 0; i < length; ++i) {
        char c = text[i];
        // strchr also finds the string's ending zero, so a zero byte is excluded first.
        if (is_white_space((unsigned char)c) || (c != '\0' && std::strchr(special, c) != nullptr))
            return true;
    }
    return false;
}

bool cmd_word(const char *line, std::size_t cursor, char *path, std::size_t size, std::size_t *path_length,
              std::size_t *start, std::size_t *name) {
    bool quoted = false;
    *start = 0;
    // The first pass only finds the word's start; an unclosed quote hides all white space up to
    // the cursor.
    for (std::size_t at = 0; at < cursor; ++at) {
        if (line[at] == '"')
            quoted = !quoted;
        else if (!quoted && is_white_space((unsigned char)line[at]))
            *start = at + 1;
    }
    std::size_t length = 0;
    *name = 0;
    for (std::size_t at = *start; at < cursor; ++at) {
        if (line[at] == '"')
            continue;
        // Keeps one byte free for the ending zero.
        if (length + 1 >= size)
            return false;
        path[length++] = line[at];
        // *name counts in path, not in line: cd "my files"\a gives *start 3, path my files\a and
        // *name 9.
        if (is_separator(line[at], true))
            *name = length;
    }
    path[length] = '\0';
    *path_length = length;
    return true;
}

bool cmd_completed_line(const char *line, std::size_t start, const char *folder, std::size_t folder_length,
                        const char *name, std::size_t name_length, char *out, std::size_t size,
                        std::size_t *out_length) {
    // One pair of quotes encloses folder and name together, so either one needing them is enough.
    // The folder is expected without quotes, as cmd_word leaves it.
    bool quote = needs_cmd_quotes(folder, folder_length) || needs_cmd_quotes(name, name_length);
    std::size_t total = start + folder_length + name_length + (quote ? 2 : 0);
    if (total >= size)
        return false;
    std::memcpy(out, line, start);
    std::size_t used = start;
    if (quote)
        out[used++] = '"';
    std::memcpy(out + used, folder, folder_length);
    used += folder_length;
    std::memcpy(out + used, name, name_length);
    used += name_length;
    if (quote)
        out[used++] = '"';
    *out_length = used;
    return true;
}
