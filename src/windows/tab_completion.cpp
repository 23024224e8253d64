// Tab at the console; see tab_completion.h.
#include "tab_completion.h"

#include <cstring>
#include <cwchar>
#include <string>

#include "completion.h"
#include "console_text.h"

namespace {

// The names in the folder typed that begin with the name typed, as cmd
// matches them (letters in either case) and cycles them; UTF-8.
Matches console_matches;

// Names compared as Windows compares them, NTFS's upcase table for every
// script (Ü with ü, Σ with σ), where _wcsnicmp in the C locale folds ASCII
// alone: unit by unit, each in capitals.
bool same_without_case(const wchar_t *a, const wchar_t *b, int length) {
    return CompareStringOrdinal(a, length, b, length, TRUE) == CSTR_EQUAL;
}

// The order in which cmd cycles a folder's names, that of an NTFS folder:
// by their UTF-16 units in capitals, so that ASCII comes before the other
// scripts, and Chinese names after them. Two names that only case tells
// apart (on a file system that has both) go in the order of their units.
bool before_as_ntfs(const char *a, const char *b) {
    static wchar_t left[2 * MAX_PATH], right[2 * MAX_PATH];
    int left_length = MultiByteToWideChar(CP_UTF8, 0, a, -1, left, 2 * MAX_PATH);
    int right_length = MultiByteToWideChar(CP_UTF8, 0, b, -1, right, 2 * MAX_PATH);
    if (left_length <= 0 || right_length <= 0)
        return std::strcmp(a, b) < 0;
    int order = CompareStringOrdinal(left, -1, right, -1, TRUE);
    if (order == CSTR_EQUAL)
        order = CompareStringOrdinal(left, -1, right, -1, FALSE);
    return order == CSTR_LESS_THAN;
}

// Typed UTF-8 as UTF-16, false where it is not UTF-8.
bool to_wide(const char *text, std::size_t length, std::wstring *wide) {
    wide->assign(length, L'\0');
    int count = length == 0 ? 0 : MultiByteToWideChar(CP_UTF8, 0, text, int(length), &(*wide)[0], int(length));
    if (length > 0 && count <= 0)
        return false;
    wide->resize(std::size_t(count));
    return true;
}

void find_console_matches(const char *folder, std::size_t folder_length, const char *name, std::size_t name_length) {
    free_matches(console_matches);
    std::wstring pattern, typed_name;
    if (!to_wide(folder, folder_length, &pattern) || !to_wide(name, name_length, &typed_name))
        return;
    pattern += L'*';
    // Past MAX_PATH a folder is reached only by its whole path, written
    // \\?\ first (relative paths and the short limit do not apply there).
    if (pattern.size() >= MAX_PATH) {
        DWORD needed = GetFullPathNameW(pattern.c_str(), 0, nullptr, nullptr);
        std::wstring full(needed, L'\0');
        DWORD got = needed == 0 ? 0 : GetFullPathNameW(pattern.c_str(), needed, &full[0], nullptr);
        if (got > 0 && got < needed && full.compare(0, 4, L"\\\\?\\") != 0) {
            full.resize(got);
            pattern = L"\\\\?\\" + full;
        }
    }
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    char entry_text[4 * MAX_PATH];
    do {
        const wchar_t *entry = found.cFileName;
        if (std::wcscmp(entry, L".") == 0 || std::wcscmp(entry, L"..") == 0)
            continue;
        int typed_length = int(typed_name.size());
        if (typed_length > 0 && (int(std::wcslen(entry)) < typed_length ||
                                 !same_without_case(entry, typed_name.c_str(), typed_length)))
            continue;
        int bytes = WideCharToMultiByte(CP_UTF8, 0, entry, -1, entry_text, int(sizeof entry_text), nullptr, nullptr);
        if (bytes > 0 && !add_match(console_matches, entry_text, std::size_t(bytes - 1),
                                    (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0))
            break;
    } while (FindNextFileW(search, &found));
    FindClose(search);
    sort_matches_by(console_matches, before_as_ntfs);
}

// The line at the first Tab of a run of Tabs, and where the run stands: the
// path typed (its quotes taken out) and where its name begins, the choice
// shown, and the text the last Tab wrote, so that a Tab right after it goes
// on cycling.
struct TabCycle {
    char line[4 * MOST_TYPED];
    std::size_t start = 0;
    char path[4 * MOST_TYPED];
    std::size_t path_length = 0, name = 0;
    std::size_t at = 0;
    wchar_t written[MOST_TYPED];
    DWORD written_length = 0;
};
TabCycle cycle;

// Completes typed (the text before the Tab, `before` characters) in place,
// as cmd.exe does: the text after the cursor is dropped, and the first or
// the next name (the last or the one before, going back) put in; returns
// the new length. Where nothing completes, 0 and a bell.
DWORD complete_at_console(wchar_t *typed, DWORD before, bool back) {
    bool again = cycle.written_length == before && std::wmemcmp(cycle.written, typed, before) == 0 &&
                 console_matches.count > 0;
    if (!again) {
        int length = WideCharToMultiByte(CP_UTF8, 0, typed, int(before), cycle.line, int(sizeof cycle.line) - 1,
                                         nullptr, nullptr);
        if (length < 0 || (before > 0 && length == 0))
            return 0;
        if (!cmd_word(cycle.line, std::size_t(length), cycle.path, sizeof cycle.path, &cycle.path_length,
                      &cycle.start, &cycle.name))
            return 0;
        find_console_matches(cycle.path, cycle.name, cycle.path + cycle.name, cycle.path_length - cycle.name);
        if (console_matches.count == 0) {
            write_wide(console_output, L"\a", 1);
            return 0;
        }
        cycle.at = back ? console_matches.count - 1 : 0;
    } else {
        cycle.at = (cycle.at + (back ? console_matches.count - 1 : 1)) % console_matches.count;
    }
    const Choice &choice = console_matches.list[cycle.at];
    static char completed[4 * MOST_TYPED];
    std::size_t length = 0;
    if (!cmd_completed_line(cycle.line, cycle.start, cycle.path, cycle.name, choice.name, choice.length, completed,
                            sizeof completed, &length))
        return 0;
    int shown = MultiByteToWideChar(CP_UTF8, 0, completed, int(length), typed, MOST_TYPED);
    if (shown <= 0)
        return 0;
    cycle.written_length = DWORD(shown);
    std::wmemcpy(cycle.written, typed, DWORD(shown));
    return DWORD(shown);
}

// Writes typed (count characters) where the input began, blanks over what
// was shown after it, and leaves the cursor after it.
void show_typed(COORD start, const wchar_t *typed, DWORD count) {
    CONSOLE_SCREEN_BUFFER_INFO before;
    if (!GetConsoleScreenBufferInfo(console_output, &before))
        return;
    SetConsoleCursorPosition(console_output, start);
    write_wide(console_output, typed, count);
    CONSOLE_SCREEN_BUFFER_INFO after;
    GetConsoleScreenBufferInfo(console_output, &after);
    int width = before.dwSize.X;
    int left = (before.dwCursorPosition.Y - after.dwCursorPosition.Y) * width + before.dwCursorPosition.X -
               after.dwCursorPosition.X;
    static const wchar_t blanks[] = L"                                ";
    for (; left > 0; left -= 32)
        write_wide(console_output, blanks, left < 32 ? DWORD(left) : 32);
    SetConsoleCursorPosition(console_output, after.dwCursorPosition);
}

// The console scrolls once a write (the console's echo, or a completion)
// reaches its last row, and the row where the input began moves up with
// its text: it is found again by the cells before the input, the prompt,
// the nearest row up from where it was that still holds them.
COORD input_start(COORD start, const wchar_t *anchor, DWORD anchor_length) {
    if (anchor_length == 0)
        return start;
    static wchar_t row[MOST_TYPED];
    for (SHORT up = 0; up <= start.Y; ++up) {
        DWORD read = 0;
        if (ReadConsoleOutputCharacterW(console_output, row, anchor_length, COORD{0, SHORT(start.Y - up)}, &read) &&
            read == anchor_length && std::wmemcmp(row, anchor, anchor_length) == 0)
            return COORD{start.X, SHORT(start.Y - up)};
    }
    return start;
}

}  // namespace

bool read_console(wchar_t *typed, DWORD most, DWORD *count) {
    CONSOLE_SCREEN_BUFFER_INFO info;
    bool placed = console_output != nullptr && GetConsoleScreenBufferInfo(console_output, &info);
    COORD start = placed ? info.dwCursorPosition : COORD{0, 0};
    // What stands before the input on its row: the prompt.
    static wchar_t anchor[MOST_TYPED];
    DWORD anchor_length = 0;
    DWORD before_input = DWORD(start.X < MOST_TYPED ? start.X : MOST_TYPED);
    if (placed && start.X > 0 && ReadConsoleOutputCharacterW(console_output, anchor, before_input,
                                                                 COORD{0, start.Y}, &anchor_length) == 0)
        anchor_length = 0;
    DWORD initial = 0;
    for (;;) {
        // Tab ends the read only where the completed text can be written
        // in place: with output redirected, a Tab is typed as it is.
        CONSOLE_READCONSOLE_CONTROL control{sizeof control, initial, placed ? 1u << '\t' : 0u, 0};
        if (!ReadConsoleW(console_input, typed, most, count, &control) || *count == 0)
            return false;
        const wchar_t *tab = std::wmemchr(typed, L'\t', *count);
        bool entered = *count >= 1 && typed[*count - 1] == L'\n';
        if (tab == nullptr || entered || !placed)
            return true;
        DWORD before = DWORD(tab - typed);
        bool back = (control.dwControlKeyState & SHIFT_PRESSED) != 0;
        DWORD length = complete_at_console(typed, before, back);
        if (length == 0) {
            // Nothing completed: the Tab itself taken out. (The console
            // goes on with its cursor after the text it is given.)
            std::wmemmove(typed + before, typed + before + 1, *count - before - 1);
            length = *count - 1;
        }
        start = input_start(start, anchor, anchor_length);
        show_typed(start, typed, length);
        initial = length;
    }
}

