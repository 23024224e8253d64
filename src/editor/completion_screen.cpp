// Tab's names and screens; see completion_screen.h.
#include "completion_screen.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <cwctype>

#include "completion.h"
#include "editor_terminal.h"
#include "keys.h"
#include "line.h"
#include "listing_stats.h"
#include "settings.h"
#include "words.h"

namespace {

// A folder entry's name as typed: 255 bytes at most, GBK ones longer in
// UTF-8.
constexpr std::size_t NAME_SIZE = 1024;

// The folder typed of the last word completed, for a second look at a
// choice in it (its type, for the listing and a link's '/').
char last_folder_typed[PATH_BUFFER_SIZE];

bool is_folder(DIR *folder, const dirent *entry) {
    if (entry->d_type == DT_DIR)
        return true;
    if (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN)
        return false;
    struct stat status;
    return fstatat(dirfd(folder), entry->d_name, &status, 0) == 0 && S_ISDIR(status.st_mode);
}

// One character of a name as completion-ignore-case compares it, as
// readline folds it: any letter of the locale in lower case (É as é), and
// where map_hyphen is on a hyphen as an underscore. A byte that begins no
// character of the locale stands for itself, apart from every character.
struct FoldedCharacter {
    std::size_t length;
    wint_t folded;
};

FoldedCharacter folded_character(const char *text, std::size_t left, bool map_hyphen) {
    std::mbstate_t state{};
    wchar_t character;
    std::size_t length = std::mbrtowc(&character, text, left, &state);
    if (length == 0 || length > left)
        return {1, wint_t(0x110000 + (unsigned char)text[0])};
    wint_t folded = std::towlower(wint_t(character));
    if (folded == L'-' && map_hyphen)
        folded = L'_';
    return {length, folded};
}

// Whether the name begins with the name typed, compared as completion-
// ignore-case and completion-map-case have it.
bool begins_with(const char *name, const char *typed, std::size_t length) {
    if (!editor_settings().completion_ignore_case)
        return std::strncmp(name, typed, length) == 0;
    bool map_hyphen = editor_settings().completion_map_case;
    std::size_t at = 0, in_name = 0, name_length = std::strlen(name);
    while (at < length) {
        if (in_name >= name_length)
            return false;
        FoldedCharacter a = folded_character(name + in_name, name_length - in_name, map_hyphen);
        FoldedCharacter b = folded_character(typed + at, length - at, map_hyphen);
        if (a.folded != b.folded)
            return false;
        in_name += a.length;
        at += b.length;
    }
    return true;
}

// The names in the folder typed (empty for the current one) that begin with
// the name typed, as they are typed (a GBK name in the terminal's set). As
// readline has them: a name typed with a leading '.' completes hidden names,
// "." and ".." among them; another completes hidden names but those two
// where match-hidden-files is on (its default), none where it is off.
void find_matches(Matches &matches, const char *folder_typed, const char *name_typed) {
    const char *folder_path = folder_typed[0] != '\0' ? find_typed_path(folder_typed) : ".";
    DIR *folder = opendir(folder_path);
    if (folder == nullptr)
        return;
    std::size_t typed_length = std::strlen(name_typed);
    char typed[NAME_SIZE];
    bool hidden = editor_settings().match_hidden_files;
    while (const dirent *entry = readdir(folder)) {
        const char *name = entry->d_name;
        if (name[0] == '.' && name_typed[0] != '.' &&
            (!hidden || name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        if (!typed_name(name, typed, sizeof typed) || !begins_with(typed, name_typed, typed_length))
            continue;
        if (!add_match(matches, typed, std::strlen(typed), is_folder(folder, entry)))
            break;
    }
    closedir(folder);
    sort_matches(matches, false);
}

// How many bytes of the choice given all the choices begin with, compared
// as completion-ignore-case has it, in whole characters. As readline's, a
// hyphen and an underscore differ here even with completion-map-case: a_b1
// and A-B2 have "a" in common.
std::size_t common_start_folded(const Choice *choices, int count, const Choice &given) {
    if (!editor_settings().completion_ignore_case)
        return common_start(choices, count, character_length);
    std::size_t common = given.length;
    for (int i = 0; i < count; ++i) {
        std::size_t n = 0, in_other = 0;
        while (n < common && in_other < choices[i].length) {
            FoldedCharacter a = folded_character(given.name + n, given.length - n, false);
            FoldedCharacter b = folded_character(choices[i].name + in_other, choices[i].length - in_other, false);
            if (a.folded != b.folded || n + a.length > common)
                break;
            n += a.length;
            in_other += b.length;
        }
        common = n;
    }
    return common;
}

// The choice whose case the common part is put in with: ignoring case, the
// first that begins with the name as typed, case and all, as far as the
// common part goes (with completion-map-case it can be shorter than the
// name typed), else the first.
const Choice &choice_for_case(const Matches &matches, const char *typed, std::size_t typed_length) {
    if (!editor_settings().completion_ignore_case)
        return matches.list[0];
    std::size_t common = common_start_folded(matches.list, int(matches.count), matches.list[0]);
    std::size_t compared = std::min(typed_length, common);
    for (std::size_t i = 0; i < matches.count; ++i)
        if (matches.list[i].length >= compared && std::memcmp(matches.list[i].name, typed, compared) == 0)
            return matches.list[i];
    return matches.list[0];
}

// Whether the choice is a symbolic link (to a folder, where it is one): read
// again from the folder typed.
bool is_link(const char *folder_typed, const Choice &choice) {
    char path[2 * PATH_BUFFER_SIZE + NAME_SIZE];
    int n = std::snprintf(path, sizeof path, "%s%.*s", folder_typed, int(choice.length), choice.name);
    if (n <= 0 || std::size_t(n) >= sizeof path)
        return false;
    const char *found = find_typed_path(path);
    struct stat status;
    return found != nullptr && lstat(found, &status) == 0 && S_ISLNK(status.st_mode);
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

// A piece of a name, shown by the rule for names at a terminal, with the
// columns it takes.
void add_shown(const char *name, std::size_t length, int columns, int *wrapped, int *width) {
    char *shown = row_room(4 * length + 1);
    std::size_t shown_length = escape_name(name, length, shown, 4 * length + 1);
    row_length += shown_length;
    advance(shown, shown_length, columns, wrapped, width);
}

// A colour begun, and ended as readline ends it (the rest of the row
// erased in the default colour).
void add_colour(const char *colour, std::size_t length) {
    char *at = row_room(length + 3);
    at[0] = '\x1b';
    at[1] = '[';
    std::memcpy(at + 2, colour, length);
    at[2 + length] = 'm';
    row_length += length + 3;
}

void add_colour_end() {
    static const char END[] = "\x1b[0m\x1b[K";
    std::memcpy(row_room(sizeof END - 1), END, sizeof END - 1);
    row_length += sizeof END - 1;
}

// The choices in columns, as a shell lists them, below the line, down each
// column (across each row with print-completions-horizontally). As many as
// completion-query-items (100) are asked for first, and more than a
// screen's rows are paged as readline pages them (page-completions): Space
// a screen more, Enter a row more, q (or any other key) no more. A folder
// has its '/' where mark-directories is on; a common start longer than
// completion-prefix-display-length is shown as "...".
void list_matches(EditState &state, const Matches &matches, Screen &screen) {
    leave_line(screen);
    const EditorSettings &settings = editor_settings();
    int count = int(matches.count);
    // completion-query-items: as many or more are asked for (0 or less: never).
    if (settings.completion_query_items > 0 && count >= settings.completion_query_items) {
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
    bool slash = settings.mark_directories;
    std::size_t cut = 0;
    if (settings.completion_prefix_display_length > 0) {
        std::size_t common = common_start(matches.list, count, character_length);
        if (common > std::size_t(settings.completion_prefix_display_length))
            cut = common;
    }
    for (int i = 0; i < count; ++i) {
        const Choice &match = matches.list[i];
        static char shown[4 * NAME_SIZE + 1];
        int width = cut > 0 ? 3 : 0, row = 0;
        std::size_t shown_length = escape_name(match.name + cut, match.length - cut, shown, sizeof shown);
        advance(shown, shown_length, columns, &row, &width);
        // A folder's '/' stands in the room between the columns, as readline
        // lists them.
        widest = std::max(widest, row * columns + width);
    }
    int column_width = widest + 2;
    bool colours = listing_colours_allowed();
    bool stats_colour = settings.colored_stats && colours;
    bool prefix_colour = settings.colored_completion_prefix && colours && cut == 0;
    std::size_t common = prefix_colour ? common_start(matches.list, count, character_length) : 0;
    char common_colour[256];
    std::size_t common_colour_length = prefix_colour ? common_start_colour(common_colour, sizeof common_colour) : 0;
    // As readline: the last column of the window is left out, which a
    // terminal with automatic margins wraps at.
    int per_row = std::max(1, (columns - 1) / column_width);
    int rows = (count + per_row - 1) / per_row;
    int page = std::max(1, terminal_rows() - 1);
    for (int row = 0, shown_rows = 0; row < rows; ++row, ++shown_rows) {
        if (shown_rows == page && settings.page_completions) {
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
            bool across = settings.print_completions_horizontally;
            int i = across ? row * per_row + column : column * rows + row;
            if (i >= count)
                break;
            const Choice &match = matches.list[i];
            int width = 0, wrapped = 0;
            if (cut > 0) {
                for (int dot = 0; dot < 3; ++dot)
                    add_to_row('.');
                width = 3;
            }
            // The common start in its colour, then the rest in the type's.
            std::size_t start = cut;
            if (prefix_colour && common > 0) {
                add_colour(common_colour, common_colour_length);
                add_shown(match.name, common, columns, &wrapped, &width);
                add_colour_end();
                start = common;
            }
            NameType type;
            if (settings.visible_stats || stats_colour)
                type = name_type(last_folder_typed, match.name, match.length);
            char colour[256];
            std::size_t colour_length = stats_colour ? type_colour(type, match.name, match.length, colour, sizeof colour) : 0;
            if (colour_length > 0)
                add_colour(colour, colour_length);
            add_shown(match.name + start, match.length - start, columns, &wrapped, &width);
            if (stats_colour)
                add_colour_end();
            char mark = settings.visible_stats ? type_mark(type) : match.folder && slash ? '/' : 0;
            if (mark != 0) {
                add_to_row(mark);
                ++width;
            }
            int next = across ? i + 1 : (column + 1) * rows + row;
            bool last = column == per_row - 1 || next >= count;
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
    // A folder put in without its '/' where mark-directories is off, and
    // then with no ending at all.
    bool whole = !(choice.folder && !editor_settings().mark_directories);
    if (!completed_line(menu.line, menu.length, menu.cursor, menu.word, choice.name, choice.length, whole,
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

const char *matches_folder_typed() {
    return last_folder_typed;
}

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
    char *folder_typed = last_folder_typed;
    static char name_typed[PATH_BUFFER_SIZE];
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
    const EditorSettings &settings = editor_settings();
    CompletionWord word;
    Matches matches;
    if (!matches_at_cursor(state, &word, matches))
        return false;
    bool completed_any = false;
    const char *typed = line.text + word.name;
    std::size_t typed_length = line.cursor - word.name;
    state.completion_failed = matches.count == 0;
    if (matches.count == 0) {
        state.bell = true;
    } else if (list_now && matches.count > 1) {
        list_matches(state, matches, screen);
        draw_line();
    } else {
        const Choice *choices = matches.list;
        bool unique = matches.count == 1;
        const Choice &chosen = choice_for_case(matches, typed, typed_length);
        std::size_t common = unique ? chosen.length : common_start_folded(choices, int(matches.count), chosen);
        // The ending a whole name gets: a folder's '/' where mark-directories
        // is on, and for a link to a folder only where mark-symlinked-
        // directories is on or the name is typed whole already; a file's
        // space. None where the folder gets no '/'.
        bool whole = unique, folder = unique && chosen.folder;
        if (folder && (!settings.mark_directories ||
                       (!settings.mark_symlinked_directories && is_link(matches_folder_typed(), chosen) &&
                        !(typed_length == chosen.length && std::memcmp(typed, chosen.name, typed_length) == 0))))
            whole = false;
        // skip-completed-text: what the choice would add that the word
        // already has after the cursor is not put in again.
        const char *source = line.text;
        std::size_t source_length = line.length, source_cursor = line.cursor;
        static char skipped[LINE_SIZE];
        if (unique && settings.skip_completed_text && common > typed_length) {
            std::size_t same = 0;
            while (line.cursor + same < line.length && typed_length + same < common &&
                   line.text[line.cursor + same] == chosen.name[typed_length + same])
                ++same;
            if (same > 0) {
                std::memcpy(skipped, line.text, line.cursor);
                std::memcpy(skipped + line.cursor, line.text + line.cursor + same, line.length - line.cursor - same);
                source = skipped;
                source_length = line.length - same;
            }
        }
        static char completed[LINE_SIZE];
        std::size_t length = 0, cursor = 0;
        completed_any = completed_line(source, source_length, source_cursor, word, chosen.name, common, whole,
                                       folder, completed, sizeof completed, &length, &cursor);
        if (completed_any)
            replace_line(state, completed, length, cursor, true);
        // show-all-if-ambiguous lists the choices at once, after what they
        // have in common is put in; show-all-if-unmodified where nothing is.
        bool list = !unique && (settings.show_all_if_ambiguous || (settings.show_all_if_unmodified && !completed_any));
        if (list) {
            list_matches(state, matches, screen);
            draw_line();
        } else if (!completed_any) {
            state.bell = true;
        }
    }
    free_matches(matches);
    return completed_any;
}

void list_completions(EditState &state, Screen &screen, void (*draw_line)()) {
    CompletionWord word;
    Matches matches;
    if (!matches_at_cursor(state, &word, matches))
        return;
    bool failed_before = state.completion_failed;
    state.completion_failed = matches.count == 0;
    if (matches.count == 0) {
        state.bell = true;
    } else if (failed_before && matches.count == 1) {
        // As readline: after a completion that found nothing, a single
        // name is put in as Tab puts it in, not listed.
        free_matches(matches);
        complete(state, screen, false, draw_line);
        return;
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
    state.completion_failed = matches.count == 0;
    if (matches.count == 0) {
        state.bell = true;
        free_matches(matches);
        return;
    }
    // Each choice as Tab would put in a file alone (quoted where it needs
    // it, a space after it), one after another in the word's place: a
    // folder too without its '/', as readline puts them in.
    const Line &line = state.line;
    static char all[LINE_SIZE], one[LINE_SIZE];
    std::size_t length = word.start;
    std::memcpy(all, line.text, word.start);
    bool fits = true;
    for (std::size_t i = 0; i < matches.count && fits; ++i) {
        const Choice &choice = matches.list[i];
        std::size_t one_length = 0, cursor = 0;
        fits = completed_line(line.text, line.cursor, line.cursor, word, choice.name, choice.length, true, false,
                              one, sizeof one, &one_length, &cursor);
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
