#include "inspector.h"

#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "console.h"
#include "hexview.h"
#include "report.h"

unsigned char window[WINDOW_SIZE];

unsigned window_u16(int p) {
    return window[p] | window[p + 1] << 8;
}

std::uint32_t window_u32(int p) {
    return window_u16(p) | std::uint32_t(window_u16(p + 2)) << 16;
}

// The bytes as they are on disk: a text-mode read would drop the CR of each
// CR LF pair and stop at the first 0x1A, so every later byte would land at
// the wrong position.
bool load_window(int file) {
    std::memset(window, 0, sizeof window);
    for (int filled = 0; filled < WINDOW_SIZE;) {
        auto got = read(file, window + filled, unsigned(WINDOW_SIZE - filled));
        if (got < 0)
            return false;
        if (got == 0)
            break;
        filled += int(got);
    }
    return true;
}

namespace {

// Standard input as it arrives; the words are taken from input_start on.
// It holds a whole path and its quotes, which are looked ahead for.
char input[3 * PATH_BUFFER_SIZE];
std::size_t input_start = 0;
std::size_t input_end = 0;

// The byte `ahead` bytes after the next one not yet taken, or EOF when the
// input ends before it. ahead <= PATH_BUFFER_SIZE.
int input_at(std::size_t ahead) {
    while (input_start + ahead >= input_end) {
        std::memmove(input, input + input_start, input_end - input_start);
        input_end -= input_start;
        input_start = 0;
        std::size_t got = read_input(input + input_end, sizeof input - input_end);
        if (got == 0)
            return EOF;
        input_end += got;
    }
    return (unsigned char)input[input_start + ahead];
}

// How far ahead the quote that closes the one at the next byte stands on
// the same line; 0 when the line ends first; PATH_BUFFER_SIZE + 1 when it
// is not within reach, so that the path between would be too long anyway.
std::size_t closing_quote() {
    int quote = input_at(0);
    for (std::size_t ahead = 1; ahead <= PATH_BUFFER_SIZE; ++ahead) {
        int c = input_at(ahead);
        if (c == quote)
            return ahead;
        if (c == '\n' || c == EOF)
            return 0;
    }
    return PATH_BUFFER_SIZE + 1;
}

// Takes the next byte of the word into the buffer while there is room.
void take_byte(char *buffer, std::size_t size, std::size_t length) {
    if (length + 1 < size)
        buffer[length] = input[input_start];
    ++input_start;
}

// A quoted path too long to look across: taken whole up to its closing quote
// or the end of its line.
std::size_t take_long_quoted_word() {
    int quote = input_at(0);
    std::size_t length = 0;
    ++input_start;
    for (int c; (c = input_at(0)) != EOF && c != '\n'; ++length) {
        ++input_start;
        if (c == quote)
            break;
    }
    return length;
}

}  // namespace

// The space and \t \n \v \f \r, which stand together from 9 to 13.
bool is_white_space(int c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool is_quote(int c) {
    return c == '"' || c == '\'';
}

long read_word(char *buffer, std::size_t size) {
    int c = input_at(0);
    for (; c != EOF && is_white_space(c); c = input_at(0))
        ++input_start;
    if (c == EOF)
        return -1;
    std::size_t length = 0;
    std::size_t quote_at = is_quote(c) ? closing_quote() : 0;
    if (quote_at > PATH_BUFFER_SIZE) {
        length = take_long_quoted_word();
    } else if (quote_at > 0) {
        // The path is what stands between the quotes, white space included.
        ++input_start;
        for (; length + 1 < quote_at; ++length)
            take_byte(buffer, size, length);
        ++input_start;
    } else {
        for (; c != EOF && !is_white_space(c); c = input_at(0), ++length)
            take_byte(buffer, size, length);
    }
    buffer[length < size ? length : size - 1] = '\0';
    return long(length);
}

void inspect_path(const char *path) {
    cursor = -1;
    address = 0;
    int file = open_path(path);
    if (file < 0) {
        print_text("Can not read the file!\n");
        return;
    }
    // A directory opens on some systems and only its first read fails.
    if (!load_window(file)) {
        print_text("Can not read the file!\n");
    } else {
        show_column_header();
        dump_bytes(WINDOW_SIZE);
        report_dos_header();
    }
    close(file);
}

int run_inspector() {
    char path[PATH_BUFFER_SIZE];
    for (;;) {
        print_text("Please input the file's path:");
        // Once nobody reads the output (a closed pipe), going on through the
        // input would only waste it, or never end on an endless stream.
        if (!flush_output())
            return 1;
        long length = read_word(path, sizeof path);
        if (length < 0) {
            print_text("\n");
            return flush_output() ? 0 : 1;
        }
        // A word stored cut short, or one holding a zero byte, would name
        // another file than the one typed; either way fewer bytes are stored.
        if (std::strlen(path) != std::size_t(length))
            print_text("Can not read the file!\n");
        else
            inspect_path(path);
    }
}

#ifndef MZINSPECT_NO_ENTRY
int main() {
    start_console();
    return run_inspector();
}
#endif
