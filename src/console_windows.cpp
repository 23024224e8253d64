// The console layer on Windows. At a console (GetConsoleMode succeeds) the
// output is converted from GBK to UTF-16 and written with WriteConsoleW,
// and lines are read with ReadConsoleW and handed on as UTF-8, so that any
// character shows and can be typed whatever the code pages. Redirected
// streams keep plain byte I/O in the runtime's text mode.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console.h"

namespace {

HANDLE console_output = nullptr;
HANDLE console_input = nullptr;
HANDLE console_errors = nullptr;

// The column the console's cursor is at, for expanding tabs.
int console_column = 0;

// The bytes as they are: the runtime's text mode makes each line end CR LF.
bool write_raw(const char *bytes, std::size_t length) {
    while (length > 0) {
        int written = _write(1, bytes, unsigned(length));
        if (written <= 0)
            return false;
        bytes += written;
        length -= std::size_t(written);
    }
    return true;
}

bool write_wide(const wchar_t *text, std::size_t length) {
    while (length > 0) {
        DWORD written = 0;
        if (!WriteConsoleW(console_output, text, DWORD(length), &written, nullptr) || written == 0)
            return false;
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
            for (; p <= end; ++p)
                shown[count++] = wchar_t(pass_output[p]);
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
        } else if (p + 1 == length && byte >= 0x81 && byte <= 0xFE) {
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
            written = written && write_wide(shown, count);
            count = 0;
        }
    }
    written = written && write_wide(shown, count);
    std::memmove(pass_output, pass_output + p, pass_length - p);
    pass_length -= p;
    return written;
}

}  // namespace

void start_console() {
    DWORD mode = 0;
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (GetConsoleMode(out, &mode)) {
        console_output = out;
        // Colours where the console takes the terminal's sequences (Windows
        // 10 and later); an older console gets none.
        const char *no_colour = std::getenv("NO_COLOR");
        colours = (no_colour == nullptr || no_colour[0] == '\0') &&
                  SetConsoleMode(out, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    }
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    if (GetConsoleMode(in, &mode))
        console_input = in;
    HANDLE errors = GetStdHandle(STD_ERROR_HANDLE);
    if (GetConsoleMode(errors, &mode))
        console_errors = errors;
}

void stop_console() {}

bool write_output() {
    if (console_output != nullptr)
        return write_to_console(pass_length);
    bool written = write_raw(pass_output, pass_length);
    pass_length = 0;
    return written;
}

bool flush_output() {
    return write_output();
}

// A console line is read as UTF-16, whatever the code pages, and handed on
// as UTF-8; the word splitting sees the same ASCII white space and quotes.
std::size_t read_input(char *buffer, std::size_t size) {
    if (console_input == nullptr) {
        int got = _read(0, buffer, unsigned(size));
        return got > 0 ? std::size_t(got) : 0;
    }
    static wchar_t typed[2048];
    // A high surrogate at the end of one read waits for its pair.
    static DWORD carried = 0;
    static bool at_line_start = true;
    DWORD most = DWORD(size / 3 < 2048 ? size / 3 : 2048);
    DWORD count = 0;
    if (!ReadConsoleW(console_input, typed + carried, most - carried, &count, nullptr) || count == 0)
        return 0;
    count += carried;
    // Ctrl-Z at the start of a line ends the input, as at any console.
    if (at_line_start && typed[0] == 0x1A)
        return 0;
    at_line_start = typed[count - 1] == L'\n';
    // What is typed at the console starts a line of its own.
    console_column = 0;
    carried = count > 1 && typed[count - 1] >= 0xD800 && typed[count - 1] <= 0xDBFF ? 1 : 0;
    int length = WideCharToMultiByte(CP_UTF8, 0, typed, int(count - carried), buffer, int(size), nullptr,
                                     nullptr);
    if (carried != 0)
        typed[0] = typed[count - 1];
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

// At a console the path goes out as UTF-16 (it is UTF-8 when typed there,
// else ANSI bytes); redirected, as its bytes. Control characters, and bytes
// that are no character of the path's code page, are written as \xHH.
void report_unreadable(const char *path, const char *reason) {
    flush_output();
    static char line[4 * 4096 + 256];
    std::size_t length = std::size_t(std::sprintf(line, "mzinspect: "));
    UINT code_page = console_input != nullptr ? CP_UTF8 : CP_ACP;
    for (const char *at = path; *at != '\0';) {
        // The longest character that converts from here, up to four bytes.
        int size = 0;
        wchar_t wide[2];
        if ((unsigned char)*at >= 0x20 && *at != 0x7F) {
            for (int n = 1; n <= 4 && at[n - 1] != '\0' && size == 0; ++n)
                if (MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, at, n, wide, 2) > 0)
                    size = n;
        }
        if (size == 0) {
            length += std::size_t(std::sprintf(line + length, "\\x%02X", (unsigned char)*at));
            at += 1;
        } else {
            std::memcpy(line + length, at, std::size_t(size));
            length += std::size_t(size);
            at += size;
        }
    }
    length += std::size_t(std::snprintf(line + length, sizeof line - length, ": %s\n", reason));
    if (length > sizeof line - 1)
        length = sizeof line - 1;
    if (console_errors == nullptr) {
        _write(2, line, unsigned(length));
        return;
    }
    static wchar_t shown[sizeof line];
    int count = MultiByteToWideChar(code_page, 0, line, int(length), shown, int(sizeof line));
    for (int i = 0; i < count; ++i)
        if (shown[i] == L'\n') {
            // The line end as the console wants it.
            shown[i] = L'\r';
            shown[count++] = L'\n';
            break;
        }
    DWORD written = 0;
    WriteConsoleW(console_errors, shown, DWORD(count), &written, nullptr);
}
