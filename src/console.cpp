#include "console.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <iconv.h>
#include <langinfo.h>
#include <termios.h>
#include <unistd.h>

#include <clocale>
#include <csignal>

#include "line_editor.h"
#endif

// The output of a pass: a pass fits whole, so that it is written in one go
// when the next prompt is flushed.
char pass_output[1 << 16];
std::size_t pass_length = 0;

namespace {

// Writes the bytes as they are: on Windows the runtime's text mode makes
// each line end CR LF.
bool write_raw(const char *bytes, std::size_t length) {
    while (length > 0) {
#ifdef _WIN32
        int written = _write(1, bytes, unsigned(length));
#else
        ssize_t written = write(1, bytes, length);
#endif
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        length -= std::size_t(written);
    }
    return true;
}

}  // namespace

#ifndef _WIN32

namespace {

// From GBK to what the terminal shows; (iconv_t)-1 where the bytes go out as
// they are: a pipe, a file, a GBK terminal, or a set iconv cannot reach.
iconv_t terminal_charset = iconv_t(-1);

// Lines are read with the line editor: standard input and output are both
// a terminal.
bool line_editing = false;

// Converts from *text on into shown, as far as either reaches. A byte that
// is not GBK (a file byte written as a character) becomes '.', so nothing
// reaches the terminal half-converted; a character cut off at the end is
// left unconverted. Returns the length shown.
std::size_t convert_for_terminal(char **text, std::size_t *length, char *shown, std::size_t size) {
    char *out = shown;
    std::size_t out_left = size;
    while (iconv(terminal_charset, text, length, &out, &out_left) == std::size_t(-1) && errno == EILSEQ &&
           out_left > 0) {
        *out++ = '.';
        --out_left;
        ++*text;
        --*length;
    }
    return std::size_t(out - shown);
}

// Writes the first `length` bytes of the pass, converted for a terminal
// where it needs that; what is left (a character cut off at the end, and
// the bytes after `length`) moves to the front for later.
bool write_part(std::size_t length) {
    char *text = pass_output;
    bool written = true;
    if (terminal_charset == iconv_t(-1)) {
        written = write_raw(pass_output, length);
        text += length;
    } else {
        // GBK's two bytes a character are at most three in UTF-8.
        static char shown[sizeof pass_output * 2];
        std::size_t left = length;
        for (std::size_t count; left > 0 && (count = convert_for_terminal(&text, &left, shown, sizeof shown)) > 0;)
            written = write_raw(shown, count) && written;
    }
    std::size_t kept = pass_length - std::size_t(text - pass_output);
    std::memmove(pass_output, text, kept);
    pass_length = kept;
    return written;
}

bool write_output() {
    return write_part(pass_length);
}

// A terminal left with byte-wise erasing (as a new pseudo-terminal is)
// would let Backspace take one byte of a UTF-8 character off the path.
void erase_whole_characters() {
    termios modes;
    if (tcgetattr(0, &modes) != 0 || (modes.c_iflag & IUTF8) != 0)
        return;
    modes.c_iflag |= IUTF8;
    tcsetattr(0, TCSANOW, &modes);
}

bool is_gbk(const char *charset) {
    return std::strcmp(charset, "GBK") == 0 || std::strcmp(charset, "GB18030") == 0;
}

}  // namespace

void start_console() {
    // A closed pipe then fails the write, and the program ends with status 1.
    std::signal(SIGPIPE, SIG_IGN);
    bool terminal_output = isatty(1), terminal_input = isatty(0);
    if (!terminal_output && !terminal_input)
        return;
    // Only to learn what the terminal shows: nothing of the program's own
    // follows the locale.
    std::setlocale(LC_CTYPE, "");
    const char *charset = nl_langinfo(CODESET);
    if (terminal_input && std::strcmp(charset, "UTF-8") == 0)
        erase_whole_characters();
    if (terminal_output && !is_gbk(charset)) {
        // A caption that the set lacks then shows as '?' rather than as bytes.
        char target[128];
        std::snprintf(target, sizeof target, "%s//TRANSLIT", charset);
        terminal_charset = iconv_open(target, "GBK");
    }
    line_editing = terminal_input && terminal_output && start_line_editor();
}

// With the line editor, the unfinished last line, the prompt, is left for
// the editor to show: it redraws the line as it is edited.
bool flush_output() {
    std::size_t length = pass_length;
    if (line_editing)
        while (length > 0 && pass_output[length - 1] != '\n')
            --length;
    return write_part(length);
}

std::size_t read_input(char *buffer, std::size_t size) {
    if (line_editing) {
        static char prompt[1024];
        char *text = pass_output;
        std::size_t left = pass_length < sizeof prompt ? pass_length : sizeof prompt - 1;
        std::size_t length = left;
        if (terminal_charset == iconv_t(-1))
            std::memcpy(prompt, pass_output, length);
        else
            length = convert_for_terminal(&text, &left, prompt, sizeof prompt - 1);
        prompt[length] = '\0';
        pass_length = 0;
        return read_edited_line(prompt, buffer, size);
    }
    // A terminal's own line editing has run on what arrives: the typed
    // bytes are the path, as they come.
    for (;;) {
        ssize_t got = read(0, buffer, size);
        if (got >= 0)
            return std::size_t(got);
        if (errno != EINTR)
            return 0;
    }
}

int open_path(const char *path) {
    return open(path, O_RDONLY);
}

#else

namespace {

HANDLE console_output = nullptr;
HANDLE console_input = nullptr;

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

// The console shows UTF-16 whatever its code page. A byte that is not GBK
// becomes '.'; a character cut off at the end waits for the next flush.
bool write_to_console() {
    static wchar_t shown[4096 + 2];
    std::size_t count = 0, p = 0;
    bool written = true;
    while (p < pass_length) {
        unsigned char byte = (unsigned char)pass_output[p];
        if (byte < 0x80) {
            if (byte == '\n')
                shown[count++] = L'\r';
            shown[count++] = wchar_t(byte);
            p += 1;
        } else if (p + 1 == pass_length && byte >= 0x81 && byte <= 0xFE) {
            break;
        } else if (MultiByteToWideChar(936, MB_ERR_INVALID_CHARS, pass_output + p, 2, shown + count, 1) == 1) {
            count += 1;
            p += 2;
        } else {
            shown[count++] = L'.';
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
    if (GetConsoleMode(out, &mode))
        console_output = out;
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    if (GetConsoleMode(in, &mode))
        console_input = in;
}

bool flush_output() {
    if (console_output != nullptr)
        return write_to_console();
    bool written = write_raw(pass_output, pass_length);
    pass_length = 0;
    return written;
}

namespace {

bool write_output() {
    return flush_output();
}

}  // namespace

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

#endif

// A text longer than the room left: what fits, a flush, and so on.
void print_bytes_through(const char *text, std::size_t length) {
    while (length > 0) {
        if (pass_length == sizeof pass_output)
            write_output();
        std::size_t room = sizeof pass_output - pass_length;
        std::size_t part = length < room ? length : room;
        std::memcpy(pass_output + pass_length, text, part);
        pass_length += part;
        text += part;
        length -= part;
    }
}

void print_hex(std::uint32_t value, int digits) {
    char text[8];
    for (int i = digits - 1; i >= 0; --i, value >>= 4)
        text[i] = "0123456789ABCDEF"[value & 0xF];
    print_bytes(text, std::size_t(digits));
}

void print_decimal(unsigned value) {
    char text[10];
    int first = sizeof text;
    do {
        text[--first] = char('0' + value % 10);
        value /= 10;
    } while (value != 0);
    print_bytes(text + first, sizeof text - std::size_t(first));
}
