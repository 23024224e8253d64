// The console layer on Windows. At a console (GetConsoleMode succeeds) the
// output is converted from GBK to UTF-16 and written with WriteConsoleW,
// and lines are read with ReadConsoleW and handed on as UTF-8, so that any
// character shows and can be typed whatever the code pages. Redirected
// streams keep plain byte I/O in the runtime's text mode.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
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
            written = written && write_wide(console_output, shown, count);
            count = 0;
        }
    }
    written = written && write_wide(console_output, shown, count);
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

// A path typed at a console is UTF-8, else it is bytes of the ANSI code
// page: a character of that code page is shown as it is, up to four bytes;
// a control byte, or one that begins no character, is escaped.
std::size_t shown_in_errors(const char *text, std::size_t left) {
    if ((unsigned char)*text < 0x20 || *text == 0x7F)
        return 0;
    UINT code_page = console_input != nullptr ? CP_UTF8 : CP_ACP;
    wchar_t wide[2];
    for (int n = 1; n <= 4 && std::size_t(n) <= left; ++n)
        if (MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, text, n, wide, 2) > 0)
            return std::size_t(n);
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
