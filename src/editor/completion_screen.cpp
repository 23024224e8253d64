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
// answers no, and its text is then taken as a paste.
int answer_key() {
    int key = next_key();
    if (key == PASTE_START)
        set_in_paste(true);
    return key;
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
void list_matches(const Matches &matches, Screen &screen) {
    leave_line(screen);
    int count = int(matches.count);
    if (count > 100) {
        char question[64];
        std::snprintf(question, sizeof question, "Display all %d possibilities? (y or n)", count);
        write_text(question);
        int answer = answer_key();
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
            int key = answer_key();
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

}  // namespace

void leave_line(Screen &screen) {
    char out[64];
    write_screen(out, leave_drawing(screen, out, sizeof out));
}

bool complete(EditState &state, Screen &screen, bool list_now, void (*draw_line)()) {
    const Line &line = state.line;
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
    Matches matches;
    find_matches(matches, folder_typed, name_typed);
    bool completed_any = false;
    if (matches.count == 0) {
        state.bell = true;
    } else if (list_now && matches.count > 1) {
        list_matches(matches, screen);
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
