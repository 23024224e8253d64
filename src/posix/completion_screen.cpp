// Tab's names and screens; see completion_screen.h.
#include "completion_screen.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "completion.h"
#include "keys.h"
#include "line.h"
#include "posix_write.h"
#include "terminal.h"
#include "typed_names.h"
#include "words.h"

namespace {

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
    char typed[1024];
    while (const dirent *entry = readdir(folder)) {
        const char *name = entry->d_name;
        // As readline: a name begun with '.' completes hidden names, and
        // "." and ".." among them.
        if (name[0] == '.' && name_typed[0] != '.')
            continue;
        if (!typed_name(name, typed, sizeof typed) || std::strncmp(typed, name_typed, typed_length) != 0)
            continue;
        add_match(matches, typed, std::strlen(typed), is_folder(folder, entry));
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

// The choices in columns, as a shell lists them, below the line. More than
// 100 are asked for first, and more than a screen's rows are paged as
// readline pages them: Space a screen more, Enter a row more, q (or any
// other key) no more.
void list_matches(const Matches &matches, Screen &screen) {
    leave_line(screen);
    int count = int(matches.list.size());
    if (count > 100) {
        char question[64];
        std::snprintf(question, sizeof question, "Display all %d possibilities? (y or n)", count);
        write_text(question);
        int answer = answer_key();
        write_text("\n");
        if (answer != 'y' && answer != 'Y' && answer != ' ')
            return;
    }
    int columns = window_columns();
    int widest = 0;
    std::string shown;
    for (const Choice &match : matches.list) {
        shown.resize(4 * match.length + 1);
        int width = 0, row = 0;
        std::size_t shown_length = escape_name(match.name, match.length, &shown[0], shown.size());
        advance(shown.data(), shown_length, columns, &row, &width);
        widest = std::max(widest, row * columns + width + (match.folder ? 1 : 0));
    }
    int column_width = widest + 2;
    int per_row = std::max(1, columns / column_width);
    int rows = (count + per_row - 1) / per_row;
    int page = std::max(1, window_rows() - 1);
    std::string row_text;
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
        row_text.clear();
        for (int column = 0; column < per_row; ++column) {
            int i = column * rows + row;
            if (i >= count)
                break;
            const Choice &match = matches.list[std::size_t(i)];
            std::size_t start = row_text.size();
            row_text.resize(start + 4 * match.length + 1);
            row_text.resize(start + escape_name(match.name, match.length, &row_text[start],
                                                row_text.size() - start));
            int width = 0, wrapped = 0;
            advance(row_text.data() + start, row_text.size() - start, columns, &wrapped, &width);
            if (match.folder) {
                row_text += '/';
                ++width;
            }
            bool last = column == per_row - 1 || (column + 1) * rows + row >= count;
            for (; !last && width < column_width; ++width)
                row_text += ' ';
        }
        row_text += '\n';
        write_all(1, row_text.data(), row_text.size());
    }
}

}  // namespace

bool complete(EditState &state, Screen &screen, bool list_now, void (*draw_line)()) {
    const Line &line = state.line;
    CompletionWord word = word_to_complete(line.text, line.length, line.cursor);
    std::string folder_typed(line.text + word.folder, word.name - word.folder);
    std::string name_typed(line.text + word.name, line.cursor - word.name);
    if (folder_typed.size() >= PATH_BUFFER_SIZE || name_typed.size() >= PATH_BUFFER_SIZE) {
        state.bell = true;
        return false;
    }
    Matches matches;
    find_matches(matches, folder_typed.c_str(), name_typed.c_str());
    if (matches.list.empty()) {
        state.bell = true;
        return false;
    }
    if (list_now && matches.list.size() > 1) {
        list_matches(matches, screen);
        draw_line();
        return false;
    }
    const std::vector<Choice> &choices = matches.list;
    std::size_t common = common_start(choices.data(), int(choices.size()), character_length);
    static char completed[LINE_SIZE];
    std::size_t length = 0, cursor = 0;
    if (!completed_line(line.text, line.length, line.cursor, word, choices[0].name, common, choices.size() == 1,
                        choices[0].folder, completed, sizeof completed, &length, &cursor)) {
        state.bell = true;
        return false;
    }
    replace_line(state, completed, length, cursor, true);
    return true;
}
