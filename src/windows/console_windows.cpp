// The console layer on Windows. At a console (GetConsoleMode succeeds) the
// output is converted from GBK to UTF-16 and written with WriteConsoleW,
// and lines are read with ReadConsoleW and handed on as UTF-8, so that any
// character shows and can be typed whatever the code pages. Redirected
// streams keep plain byte I/O in the runtime's text mode.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "completion.h"
#include "disguising.h"
#include "console.h"

namespace {

HANDLE console_output = nullptr;
HANDLE console_input = nullptr;
HANDLE console_errors = nullptr;

// The column the console's cursor is at, for expanding tabs.
int console_column = 0;

// A console that takes no terminal sequences (Windows 7 and 8.1, the
// legacy console of Windows 10) is coloured through its text attributes:
// the styles' sequences are turned into them as they are written. The
// attributes found at start come back on every way out.
bool styles_by_attributes = false;
WORD found_attributes = 0;

// The attributes of an SGR sequence's parameters (ESC [ ... m), from the
// attributes found: 0 (or none) resets, 1 makes the colour bright, 2 takes
// the light away, 30 to 37 are the eight colours (in the ANSI order: red
// is 1, blue 4; the console's bits run the other way).
WORD attributes_of(const char *parameters, std::size_t length) {
    WORD attributes = found_attributes;
    int number = 0;
    for (std::size_t i = 0; i <= length; ++i) {
        if (i < length && parameters[i] >= '0' && parameters[i] <= '9') {
            number = number * 10 + (parameters[i] - '0');
            continue;
        }
        if (number == 0) {
            attributes = found_attributes;
        } else if (number == 1) {
            attributes |= FOREGROUND_INTENSITY;
        } else if (number == 2) {
            attributes = WORD((attributes & ~0x0F) | FOREGROUND_INTENSITY);
        } else if (number >= 30 && number <= 37) {
            int ansi = number - 30;
            WORD colour = WORD((ansi & 1 ? FOREGROUND_RED : 0) | (ansi & 2 ? FOREGROUND_GREEN : 0) |
                               (ansi & 4 ? FOREGROUND_BLUE : 0));
            attributes = WORD((attributes & ~(FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE)) | colour);
        }
        number = 0;
    }
    return attributes;
}

// The console's events (Ctrl-C, Ctrl-Break, its closing) are handled in a
// thread of their own while the program may still be writing a pass, and
// the program goes on writing until the console ends it. So a pass's text
// and its attributes go out under this lock; the handler says that the
// event came, which stops the writing at its next change of attributes,
// and takes the lock before it puts the found attributes back, so that
// they are the last ones set. It waits half a second at most, for a write
// that the console holds (while text is selected, say) must not keep
// Ctrl-C from ending the program.
CRITICAL_SECTION writing;
std::atomic<bool> console_event_came{false};

BOOL WINAPI on_console_event(DWORD) {
    if (styles_by_attributes) {
        console_event_came = true;
        for (int waited = 0; !TryEnterCriticalSection(&writing) && waited < 500; waited += 10)
            Sleep(10);
        SetConsoleTextAttribute(console_output, found_attributes);
    }
    return FALSE;  // and then as the console would end the program
}

// The bytes as they are: the runtime's text mode makes each line end CR LF.
bool write_raw(int fd, const char *bytes, std::size_t length) {
    while (length > 0) {
        int written = _write(fd, bytes, unsigned(length));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = EIO;
            return false;
        }
        bytes += written;
        length -= std::size_t(written);
    }
    return true;
}

bool write_wide(HANDLE console, const wchar_t *text, std::size_t length) {
    while (length > 0) {
        DWORD written = 0;
        if (!WriteConsoleW(console, text, DWORD(length), &written, nullptr) || written == 0) {
            errno = EIO;
            return false;
        }
        text += written;
        length -= written;
    }
    return true;
}

// The layout counts a tab to the next multiple of eight columns with a
// Chinese character two columns wide; not every console does (Wine's counts
// it one), so tabs go out as the spaces they stand for. A zero byte shows
// as the blank that a real console makes of it. A byte that is not GBK
// becomes '.'; a character cut off at the end waits for the next flush.
bool write_to_console(std::size_t length) {
    if (styles_by_attributes) {
        EnterCriticalSection(&writing);
        if (console_event_came) {
            // The program is about to end: nothing more goes out.
            LeaveCriticalSection(&writing);
            Sleep(INFINITE);
        }
    }
    static wchar_t shown[4096 + 16];
    std::size_t count = 0, p = 0;
    bool written = true;
    while (p < length) {
        unsigned char byte = (unsigned char)pass_output[p];
        if (byte == 0x1B) {
            // A colour sequence, ESC [ ... m: no column of the screen.
            std::size_t end = p + 1;
            while (end < length && !(pass_output[end] >= 0x40 && pass_output[end] <= 0x7E && end > p + 1))
                ++end;
            if (end == length)
                break;
            if (styles_by_attributes) {
                if (console_event_came)
                    break;
                // What stands before it in its own colour, then the new one.
                written = written && write_wide(console_output, shown, count);
                count = 0;
                SetConsoleTextAttribute(console_output, attributes_of(pass_output + p + 2, end - p - 2));
                p = end + 1;
            } else {
                for (; p <= end; ++p)
                    shown[count++] = wchar_t(pass_output[p]);
            }
        } else if (byte == '\t') {
            do
                shown[count++] = L' ';
            while (++console_column % 8 != 0);
            p += 1;
        } else if (byte < 0x80) {
            if (byte == '\n') {
                shown[count++] = L'\r';
                console_column = -1;
            }
            shown[count++] = byte == 0 ? L' ' : wchar_t(byte);
            console_column += 1;
            p += 1;
        } else if (p + 1 == length && is_gbk_lead(byte)) {
            break;
        } else if (MultiByteToWideChar(936, MB_ERR_INVALID_CHARS, pass_output + p, 2, shown + count, 1) == 1) {
            count += 1;
            console_column += 2;
            p += 2;
        } else {
            shown[count++] = L'.';
            console_column += 1;
            p += 1;
        }
        if (count >= 4096) {
            written = written && write_wide(console_output, shown, count);
            count = 0;
        }
    }
    written = written && write_wide(console_output, shown, count);
    std::memmove(pass_output, pass_output + p, pass_length - p);
    pass_length -= p;
    if (styles_by_attributes)
        LeaveCriticalSection(&writing);
    return written;
}

}  // namespace

void start_console() {
    DWORD mode = 0;
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (GetConsoleMode(out, &mode)) {
        console_output = out;
        // Colours where the console takes the terminal's sequences (Windows
        // 10 and later), else through its attributes. MZINSPECT_LEGACY_CONSOLE
        // makes a console that takes them be taken for one that refuses
        // them, so that the tests can show the older consoles' way.
        const char *legacy = std::getenv("MZINSPECT_LEGACY_CONSOLE");
        CONSOLE_SCREEN_BUFFER_INFO info;
        colours = !colour_refused();
        if (colours && (legacy != nullptr && legacy[0] == '1' ? false
                                                               : SetConsoleMode(out, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) == FALSE) {
            colours = GetConsoleScreenBufferInfo(out, &info) != 0;
            styles_by_attributes = colours;
            found_attributes = colours ? info.wAttributes : 0;
            // The console's own colours are chosen for its black background.
            dark_background = (found_attributes & 0xF0) == 0;
            if (colours) {
                InitializeCriticalSection(&writing);
                SetConsoleCtrlHandler(on_console_event, TRUE);
            }
        }
    }
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    if (GetConsoleMode(in, &mode))
        console_input = in;
    HANDLE errors = GetStdHandle(STD_ERROR_HANDLE);
    if (GetConsoleMode(errors, &mode))
        console_errors = errors;
}

void stop_console() {
    if (styles_by_attributes)
        SetConsoleTextAttribute(console_output, found_attributes);
}

// After a failed write nothing more goes out: what is printed is dropped.
bool write_output() {
    bool written = !output_failed() &&
                   (console_output != nullptr ? write_to_console(pass_length) : write_raw(1, pass_output, pass_length));
    if (!written) {
        if (!output_failed())
            note_write_failure(errno);
        pass_length = 0;
    } else if (console_output == nullptr) {
        pass_length = 0;
    }
    return written;
}

bool flush_output() {
    return write_output();
}

// ---- Tab at the console, as cmd.exe gives it: the read ends at a Tab
// with the text so far (CONSOLE_READCONSOLE_CONTROL), the word before the
// Tab is completed (completion.h) and written in place, and the read goes
// on with that text as typed. Tab again goes to the next name, Shift-Tab
// back; the console keeps its own editing, history and input methods.

constexpr int MOST_TYPED = 2048;

// The names in the folder typed that begin with the name typed, as cmd
// matches them (letters in either case), sorted; UTF-8, each with its zero.
struct ConsoleMatches {
    char names[1 << 16];
    std::size_t used = 0;
    Choice list[1024];
    int count = 0;
};
ConsoleMatches console_matches;

void find_console_matches(const char *folder, std::size_t folder_length, const char *name, std::size_t name_length) {
    console_matches.count = 0;
    console_matches.used = 0;
    static wchar_t pattern[MAX_PATH * 2], typed_name[MAX_PATH * 2];
    int length = MultiByteToWideChar(CP_UTF8, 0, folder, int(folder_length), pattern, MAX_PATH);
    int typed_length = MultiByteToWideChar(CP_UTF8, 0, name, int(name_length), typed_name, MAX_PATH);
    if (length < 0 || typed_length < 0 || (folder_length > 0 && length == 0))
        return;
    pattern[length++] = L'*';
    pattern[length] = L'\0';
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(pattern, &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        const wchar_t *entry = found.cFileName;
        if (std::wcscmp(entry, L".") == 0 || std::wcscmp(entry, L"..") == 0)
            continue;
        if (typed_length > 0 && _wcsnicmp(entry, typed_name, std::size_t(typed_length)) != 0)
            continue;
        std::size_t room = sizeof console_matches.names - console_matches.used;
        int bytes = WideCharToMultiByte(CP_UTF8, 0, entry, -1, console_matches.names + console_matches.used,
                                        int(room), nullptr, nullptr);
        if (bytes <= 0 || console_matches.count == int(sizeof console_matches.list / sizeof *console_matches.list))
            break;
        console_matches.list[console_matches.count++] = {console_matches.names + console_matches.used,
                                                         std::size_t(bytes - 1),
                                                         (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0};
        console_matches.used += std::size_t(bytes);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    std::sort(console_matches.list, console_matches.list + console_matches.count,
              [](const Choice &a, const Choice &b) { return _stricmp(a.name, b.name) < 0; });
}

// The line at the first Tab of a run of Tabs, and where the run stands: the
// text the last Tab wrote, so that a Tab right after it goes on cycling.
struct TabCycle {
    char line[4 * MOST_TYPED];
    std::size_t length = 0, cursor = 0;
    CompletionWord word{};
    int at = 0;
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
                 console_matches.count > 0;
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
        if (console_matches.count == 0) {
            write_wide(console_output, L"\a", 1);
            return count;
        }
        cycle.at = back ? console_matches.count - 1 : 0;
    } else {
        cycle.at = (cycle.at + (back ? console_matches.count - 1 : 1)) % console_matches.count;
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

// One read of the console, Tabs completed on the way; false at its end.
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

// A console line is read as UTF-16, whatever the code pages, and handed on
// as UTF-8; the word splitting sees the same ASCII white space and quotes.
std::size_t read_input(char *buffer, std::size_t size) {
    if (console_input == nullptr) {
        int got = _read(0, buffer, unsigned(size));
        if (got < 0)
            note_read_failure(errno);
        return got > 0 ? std::size_t(got) : 0;
    }
    static wchar_t typed[MOST_TYPED + 1];
    static bool at_line_start = true;
    // A high surrogate at the end of one read waits for its pair.
    static wchar_t carried = 0;
    DWORD most = DWORD(size / 3 < MOST_TYPED ? size / 3 : MOST_TYPED);
    DWORD count = 0;
    if (!read_console(typed + (carried != 0 ? 1 : 0), most - 1, &count))
        return 0;
    if (carried != 0) {
        typed[0] = carried;
        ++count;
        carried = 0;
    }
    // Ctrl-Z at the start of a line ends the input, as at any console.
    if (at_line_start && typed[0] == 0x1A)
        return 0;
    at_line_start = typed[count - 1] == L'\n';
    // What is typed at the console starts a line of its own.
    console_column = 0;
    if (count > 1 && typed[count - 1] >= 0xD800 && typed[count - 1] <= 0xDBFF)
        carried = typed[--count];
    int length = WideCharToMultiByte(CP_UTF8, 0, typed, int(count), buffer, int(size), nullptr, nullptr);
    return length > 0 ? std::size_t(length) : 0;
}

// What a console typed is opened by its UTF-16 name, so that no ANSI code
// page stands between the name and the file.
int open_path(const char *path) {
    if (console_input == nullptr)
        return _open(path, _O_RDONLY | _O_BINARY);
    static wchar_t wide[4096];
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, wide, 4096) == 0)
        return -1;
    return _wopen(wide, _O_RDONLY | _O_BINARY);
}

long read_file(int file, void *bytes, std::size_t size) {
    return _read(file, bytes, unsigned(size));
}

void close_file(int file) {
    _close(file);
}

// A path typed at a console is UTF-8, else it is bytes of the ANSI code
// page: a character of that code page is shown as it is, up to four bytes;
// a control byte, or one that begins no character, is escaped.
std::size_t shown_in_errors(const char *text, std::size_t left) {
    if ((unsigned char)*text < 0x20 || *text == 0x7F)
        return 0;
    UINT code_page = console_input != nullptr ? CP_UTF8 : CP_ACP;
    wchar_t wide[2];
    for (int n = 1; n <= 4 && std::size_t(n) <= left; ++n) {
        int count = MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, text, n, wide, 2);
        if (count <= 0)
            continue;
        std::uint32_t code = wide[0];
        if (count == 2 && code >= 0xD800 && code <= 0xDBFF)
            code = 0x10000 + ((code - 0xD800) << 10) + (std::uint32_t(wide[1]) - 0xDC00);
        return is_disguising(code) ? 0 : std::size_t(n);
    }
    return 0;
}

// At a console as UTF-16 with CR LF line ends; redirected, as its bytes, in
// the runtime's text mode. Nowhere is left to say that standard error failed.
void write_errors(const char *text, std::size_t length) {
    if (console_errors == nullptr) {
        (void)write_raw(2, text, length);
        return;
    }
    UINT code_page = console_input != nullptr ? CP_UTF8 : CP_ACP;
    static wchar_t converted[4 * 4096 + 256], shown[2 * (4 * 4096 + 256)];
    int count = MultiByteToWideChar(code_page, 0, text, int(length), converted, int(sizeof converted / sizeof *converted));
    std::size_t used = 0;
    for (int i = 0; i < count; ++i) {
        if (converted[i] == L'\n')
            shown[used++] = L'\r';
        shown[used++] = converted[i];
    }
    (void)write_wide(console_errors, shown, used);
}
