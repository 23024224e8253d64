// Tab's names and screens; see completion_screen.h.
#include "completion_screen.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "completion.h"
#include "editor_terminal.h"
#include "keys.h"
#include "line.h"
#include "words.h"

namespace {

// A folder entry's name as typed: 255 bytes at most, GBK ones longer in
// UTF-8.
constexpr std::size_t NAME_SIZE = 1024;

bool is_folder(DIR *folder, const dirent *entry) {
    if (entry->d_type == DT_DIR)
        return true;
    if (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN)
        return false;
    struct stat status;
    return fstatat(dirfd(folder), entry->d_name, &status, 0) == 0 && S_ISDIR(status.st_mode);
}

// The names in the folder typed (empty for the current one) that begin with
// the name typed, as they are typed (a GBK name in the terminal's set); a
// hidden one (and "." and "..") only where the name typed begins with '.'.
void find_matches(Matches &matches, const char *folder_typed, const char *name_typed) {
    const char *folder_path = folder_typed[0] != '\0' ? find_typed_path(folder_typed) : ".";
    DIR *folder = opendir(folder_path);
    if (folder == nullptr)
        return;
    std::size_t typed_length = std::strlen(name_typed);
    char typed[NAME_SIZE];
    while (const dirent *entry = readdir(folder)) {
        const char *name = entry->d_name;
        // As readline: a name begun with '.' completes hidden names, and
        // "." and ".." among them.
        if (name[0] == '.' && name_typed[0] != '.')
            continue;
        if (!typed_name(name, typed, sizeof typed) || std::strncmp(typed, name_typed, typed_length) != 0)
            continue;
        if (!add_match(matches, typed, std::strlen(typed), is_folder(folder, entry)))
            break;
    }
    closedir(folder);
    sort_matches(matches, false);
}

// A key for a question or the pager, never one of a paste: a paste begun
// answers no, and its bytes are read again by the editor, as a paste.
int answer_key(EditState &state) {
    int key = next_byte(-1);
    if (key != ESC)
        return key;
    static const char PASTE_START[] = "\x1b[200~";
    char read[sizeof PASTE_START] = {char(ESC)};
    std::size_t length = 1;
    for (int c; length < sizeof PASTE_START - 1 && (c = next_byte(500)) == (unsigned char)PASTE_START[length];)
        read[length++] = char(c);
    if (length == sizeof PASTE_START - 1)
        read_again(state, read, length);
    return ESC;
}

// A row of the list as it is made: written whole, but for a row longer
// than the buffer, written in parts as it fills.
char row_text[4 * NAME_SIZE + 4096];
std::size_t row_length = 0;

// Room for `size` more bytes of the row (at most 4 * NAME_SIZE + 1), at its
// end; the row so far goes out first where it would not fit.
char *row_room(std::size_t size) {
    if (row_length + size > sizeof row_text) {
        write_screen(row_text, row_length);
        row_length = 0;
    }
    return row_text + row_length;
}

void add_to_row(char c) {
    *row_room(1) = c;
    ++row_length;
}

// The choices in columns, as a shell lists them, below the line. More than
// 100 are asked for first, and more than a screen's rows are paged as
// readline pages them: Space a screen more, Enter a row more, q (or any
// other key) no more.
void list_matches(EditState &state, const Matches &matches, Screen &screen) {
    leave_line(screen);
    int count = int(matches.count);
    if (count > 100) {
        char question[64];
        std::snprintf(question, sizeof question, "Display all %d possibilities? (y or n)", count);
        write_text(question);
        int answer = answer_key(state);
        write_text("\n");
        if (answer != 'y' && answer != 'Y' && answer != ' ')
            return;
    }
    int columns = terminal_columns();
    int widest = 0;
    for (int i = 0; i < count; ++i) {
        const Choice &match = matches.list[i];
        static char shown[4 * NAME_SIZE + 1];
        int width = 0, row = 0;
        std::size_t shown_length = escape_name(match.name, match.length, shown, sizeof shown);
        advance(shown, shown_length, columns, &row, &width);
        widest = std::max(widest, row * columns + width + (match.folder ? 1 : 0));
    }
    int column_width = widest + 2;
    int per_row = std::max(1, columns / column_width);
    int rows = (count + per_row - 1) / per_row;
    int page = std::max(1, terminal_rows() - 1);
    for (int row = 0, shown_rows = 0; row < rows; ++row, ++shown_rows) {
        if (shown_rows == page) {
            write_text("--More--");
            int key = answer_key(state);
            write_text("\r\x1b[K");
            if (key == ' ')
                shown_rows = 0;
            else if (key == '\r' || key == '\n' || key == 'y')
                shown_rows = page - 1;
            else
                break;
        }
        for (int column = 0; column < per_row; ++column) {
            int i = column * rows + row;
            if (i >= count)
                break;
            const Choice &match = matches.list[i];
            char *shown = row_room(4 * match.length + 1);
            std::size_t shown_length = escape_name(match.name, match.length, shown, 4 * match.length + 1);
            row_length += shown_length;
            int width = 0, wrapped = 0;
            advance(shown, shown_length, columns, &wrapped, &width);
            if (match.folder) {
                add_to_row('/');
                ++width;
            }
            bool last = column == per_row - 1 || (column + 1) * rows + row >= count;
            for (; !last && width < column_width; ++width)
                add_to_row(' ');
        }
        add_to_row('\n');
        write_screen(row_text, row_length);
        row_length = 0;
    }
}


// menu-complete's choices, kept from one press to the next: the line as it
// was before the first, the word, and which choice is in (count: none, the
// line as it was).
struct Menu {
    Matches matches;
    char line[LINE_SIZE];
    std::size_t length = 0, cursor = 0;
    CompletionWord word{};
    std::size_t at = 0;
    bool on = false;
};
Menu menu;

}  // namespace

bool menu_complete(EditState &state, bool again, bool backwards) {
    Line &line = state.line;
    if (!again || !menu.on) {
        free_matches(menu.matches);
        menu.matches = Matches{};
        menu.on = false;
        CompletionWord word = word_to_complete(line.text, line.length, line.cursor);
        std::size_t folder_length = word.name - word.folder, name_length = line.cursor - word.name;
        if (folder_length >= PATH_BUFFER_SIZE || name_length >= PATH_BUFFER_SIZE) {
            state.bell = true;
            return false;
        }
        static char folder_typed[PATH_BUFFER_SIZE], name_typed[PATH_BUFFER_SIZE];
        std::memcpy(folder_typed, line.text + word.folder, folder_length);
        folder_typed[folder_length] = '\0';
        std::memcpy(name_typed, line.text + word.name, name_length);
        name_typed[name_length] = '\0';
        find_matches(menu.matches, folder_typed, name_typed);
        if (menu.matches.count == 0) {
            state.bell = true;
            return false;
        }
        std::memcpy(menu.line, line.text, line.length);
        menu.length = line.length;
        menu.cursor = line.cursor;
        menu.word = word;
        menu.on = true;
        menu.at = backwards ? menu.matches.count - 1 : 0;
    } else {
        std::size_t places = menu.matches.count + 1;
        menu.at = (menu.at + (backwards ? places - 1 : 1)) % places;
    }
    if (menu.at == menu.matches.count) {
        // Past the last (or the first): the line as it was, and the bell.
        replace_line(state, menu.line, menu.length, menu.cursor, true);
        state.bell = true;
        return true;
    }
    const Choice &choice = menu.matches.list[menu.at];
    static char completed[LINE_SIZE];
    std::size_t length = 0, cursor = 0;
    if (!completed_line(menu.line, menu.length, menu.cursor, menu.word, choice.name, choice.length, true,
                        choice.folder, completed, sizeof completed, &length, &cursor)) {
        // The choice as typed already, or no room for it: the line as it was.
        std::memcpy(completed, menu.line, menu.length);
        length = menu.length;
        cursor = menu.cursor;
    }
    replace_line(state, completed, length, cursor, true);
    return true;
}


void leave_line(Screen &screen) {
    char out[64];
    write_screen(out, leave_drawing(screen, out, sizeof out));
}

namespace {

// The word at the cursor and the names on disk that complete it; false,
// with the bell, where the word is too long to be a path.
bool matches_at_cursor(EditState &state, CompletionWord *word, Matches &matches) {
    const Line &line = state.line;
    *word = word_to_complete(line.text, line.length, line.cursor);
    std::size_t folder_length = word->name - word->folder, name_length = line.cursor - word->name;
    if (folder_length >= PATH_BUFFER_SIZE || name_length >= PATH_BUFFER_SIZE) {
        state.bell = true;
        return false;
    }
    static char folder_typed[PATH_BUFFER_SIZE], name_typed[PATH_BUFFER_SIZE];
    std::memcpy(folder_typed, line.text + word->folder, folder_length);
    folder_typed[folder_length] = '\0';
    std::memcpy(name_typed, line.text + word->name, name_length);
    name_typed[name_length] = '\0';
    find_matches(matches, folder_typed, name_typed);
    return true;
}

}  // namespace

bool complete(EditState &state, Screen &screen, bool list_now, void (*draw_line)()) {
    const Line &line = state.line;
    CompletionWord word;
    Matches matches;
    if (!matches_at_cursor(state, &word, matches))
        return false;
    bool completed_any = false;
    if (matches.count == 0) {
        state.bell = true;
    } else if (list_now && matches.count > 1) {
        list_matches(state, matches, screen);
        draw_line();
    } else {
        const Choice *choices = matches.list;
        std::size_t common = common_start(choices, int(matches.count), character_length);
        static char completed[LINE_SIZE];
        std::size_t length = 0, cursor = 0;
        completed_any = completed_line(line.text, line.length, line.cursor, word, choices[0].name, common,
                                       matches.count == 1, choices[0].folder, completed, sizeof completed, &length,
                                       &cursor);
        if (completed_any)
            replace_line(state, completed, length, cursor, true);
        else
            state.bell = true;
    }
    free_matches(matches);
    return completed_any;
}

void list_completions(EditState &state, Screen &screen, void (*draw_line)()) {
    CompletionWord word;
    Matches matches;
    if (!matches_at_cursor(state, &word, matches))
        return;
    if (matches.count == 0) {
        state.bell = true;
    } else {
        list_matches(state, matches, screen);
        draw_line();
    }
    free_matches(matches);
}

void insert_completions(EditState &state) {
    CompletionWord word;
    Matches matches;
    if (!matches_at_cursor(state, &word, matches))
        return;
    if (matches.count == 0) {
        state.bell = true;
        free_matches(matches);
        return;
    }
    // Each choice as Tab would put it in alone (quoted where it needs it,
    // a space after it), one after another in the word's place.
    const Line &line = state.line;
    static char all[LINE_SIZE], one[LINE_SIZE];
    std::size_t length = word.start;
    std::memcpy(all, line.text, word.start);
    bool fits = true;
    for (std::size_t i = 0; i < matches.count && fits; ++i) {
        const Choice &choice = matches.list[i];
        std::size_t one_length = 0, cursor = 0;
        fits = completed_line(line.text, line.cursor, line.cursor, word, choice.name, choice.length, true,
                              choice.folder, one, sizeof one, &one_length, &cursor);
        if (fits && choice.folder && one_length < sizeof one - 1 && one[cursor - 1] != ' ')
            one[cursor++] = ' ';
        fits = fits && length + cursor - word.start < sizeof all;
        if (fits) {
            std::memcpy(all + length, one + word.start, cursor - word.start);
            length += cursor - word.start;
        }
    }
    std::size_t cursor = length;
    if (fits && length + line.length - line.cursor < sizeof all) {
        std::memcpy(all + length, line.text + line.cursor, line.length - line.cursor);
        length += line.length - line.cursor;
        replace_line(state, all, length, cursor, true);
    } else {
        state.bell = true;
    }
    free_matches(matches);
}
