// Tab at the console; see tab_completion.h.
#include "tab_completion.h"

#include <cwchar>
#include <string>

#include "completion.h"
#include "console_text.h"

namespace {

// The names in the folder typed that begin with the name typed, as cmd
// matches them (letters in either case) and cycles them; UTF-8.
Matches console_matches;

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
    console_matches = Matches{};
    std::wstring pattern, typed_name;
    if (!to_wide(folder, folder_length, &pattern) || !to_wide(name, name_length, &typed_name))
        return;
    pattern += L'*';
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    char entry_text[4 * MAX_PATH];
    do {
        const wchar_t *entry = found.cFileName;
        if (std::wcscmp(entry, L".") == 0 || std::wcscmp(entry, L"..") == 0)
            continue;
        if (!typed_name.empty() && _wcsnicmp(entry, typed_name.c_str(), typed_name.size()) != 0)
            continue;
        int bytes = WideCharToMultiByte(CP_UTF8, 0, entry, -1, entry_text, int(sizeof entry_text), nullptr, nullptr);
        if (bytes > 0)
            add_match(console_matches, entry_text, std::size_t(bytes - 1),
                      (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    sort_matches(console_matches, true);
}

// The line at the first Tab of a run of Tabs, and where the run stands: the
// text the last Tab wrote, so that a Tab right after it goes on cycling.
struct TabCycle {
    char line[4 * MOST_TYPED];
    std::size_t length = 0, cursor = 0;
    CompletionWord word{};
    std::size_t at = 0;
    wchar_t written[MOST_TYPED];
    DWORD written_length = 0;
};
TabCycle cycle;

// Completes typed (the text before the Tab, `before` characters, and the
// text after it) in place; returns the new length, and in *cursor where the
// completed text ends. Where nothing completes, the text stays as it was.
DWORD complete_at_console(wchar_t *typed, DWORD before, DWORD after_start, DWORD count, bool back,
                          DWORD *cursor) {
    *cursor = before;
    bool again = cycle.written_length == before && std::wmemcmp(cycle.written, typed, before) == 0 &&
                 !console_matches.list.empty();
    if (!again) {
        int length = WideCharToMultiByte(CP_UTF8, 0, typed, int(before), cycle.line, int(sizeof cycle.line), nullptr,
                                         nullptr);
        int rest = WideCharToMultiByte(CP_UTF8, 0, typed + after_start, int(count - after_start),
                                       cycle.line + length, int(sizeof cycle.line) - length, nullptr, nullptr);
        if (length < 0 || rest < 0)
            return count;
        cycle.cursor = std::size_t(length);
        cycle.length = std::size_t(length + rest);
        cycle.word = word_to_complete(cycle.line, cycle.length, cycle.cursor, true);
        find_console_matches(cycle.line + cycle.word.folder, cycle.word.name - cycle.word.folder,
                             cycle.line + cycle.word.name, cycle.cursor - cycle.word.name);
        if (console_matches.list.empty()) {
            write_wide(console_output, L"\a", 1);
            return count;
        }
        cycle.at = back ? console_matches.list.size() - 1 : 0;
    } else {
        cycle.at = (cycle.at + (back ? console_matches.list.size() - 1 : 1)) % console_matches.list.size();
    }
    const Choice &choice = console_matches.list[cycle.at];
    static char completed[4 * MOST_TYPED];
    std::size_t length = 0, completed_cursor = 0;
    if (!completed_line(cycle.line, cycle.length, cycle.cursor, cycle.word, choice.name, choice.length, true,
                        choice.folder, '\\', true, completed, sizeof completed, &length, &completed_cursor))
        completed_cursor = length = 0;
    if (length == 0)
        return count;
    int shown = MultiByteToWideChar(CP_UTF8, 0, completed, int(completed_cursor), typed, MOST_TYPED);
    int all = shown < 0 ? -1
                        : MultiByteToWideChar(CP_UTF8, 0, completed + completed_cursor,
                                              int(length - completed_cursor), typed + shown, MOST_TYPED - shown);
    if (shown <= 0 || all < 0)
        return count;
    *cursor = DWORD(shown);
    cycle.written_length = DWORD(shown);
    std::wmemcpy(cycle.written, typed, DWORD(shown));
    return DWORD(shown + all);
}

// Writes typed (count characters) where the input began, blanks over what
// was shown after it, and leaves the cursor after the first `cursor`.
void show_typed(COORD start, const wchar_t *typed, DWORD cursor, DWORD count) {
    CONSOLE_SCREEN_BUFFER_INFO before;
    if (!GetConsoleScreenBufferInfo(console_output, &before))
        return;
    SetConsoleCursorPosition(console_output, start);
    write_wide(console_output, typed, cursor);
    CONSOLE_SCREEN_BUFFER_INFO at_cursor;
    GetConsoleScreenBufferInfo(console_output, &at_cursor);
    write_wide(console_output, typed + cursor, count - cursor);
    CONSOLE_SCREEN_BUFFER_INFO after;
    GetConsoleScreenBufferInfo(console_output, &after);
    int width = before.dwSize.X;
    int left = (before.dwCursorPosition.Y - after.dwCursorPosition.Y) * width + before.dwCursorPosition.X -
               after.dwCursorPosition.X;
    static const wchar_t blanks[] = L"                                ";
    for (; left > 0; left -= 32)
        write_wide(console_output, blanks, left < 32 ? DWORD(left) : 32);
    SetConsoleCursorPosition(console_output, at_cursor.dwCursorPosition);
}

}  // namespace

bool read_console(wchar_t *typed, DWORD most, DWORD *count) {
    CONSOLE_SCREEN_BUFFER_INFO info;
    bool placed = console_output != nullptr && GetConsoleScreenBufferInfo(console_output, &info);
    COORD start = placed ? info.dwCursorPosition : COORD{0, 0};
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
        DWORD before = DWORD(tab - typed), cursor = before;
        bool back = (control.dwControlKeyState & SHIFT_PRESSED) != 0;
        DWORD length = complete_at_console(typed, before, before + 1, *count, back, &cursor);
        if (length == *count) {
            // Nothing completed: the Tab itself taken out.
            std::wmemmove(typed + before, typed + before + 1, *count - before - 1);
            length = *count - 1;
        }
        show_typed(start, typed, length, length);
        initial = length;
    }
}

