// The pass's output buffer, its writing out through the platform, the
// number formats printed into it, and the messages of standard error.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "output.h"
#include "platform.h"
#include "words.h"

// The output of the passes since standard input was last read: a batch from
// a pipe or a file gets it in writes of up to 64 KiB. Where standard output
// is a file, the bytes stand in the buffer where they stand in the file,
// counted from the last multiple of the buffer's size: after a write, the
// next byte goes at the place of the file's offset (pass_start), and so a
// full buffer's write ends on such a bound. Linux keeps each such write in
// one large page-cache folio; the same bytes written across the bounds
// cost the kernel about twice the time.
char pass_output[1 << 16];
std::size_t pass_length = 0;

bool colours = false;
int terminal_colours = 8;
bool dark_background = false;
bool colours_only = false;
long long output_offset = -1;

bool write_failed = false;
bool read_failed = false;

void use_console(const ConsoleTraits &traits) {
    colours = traits.colours;
    terminal_colours = traits.terminal_colours;
    dark_background = traits.dark_background;
    colours_only = traits.colours_only;
    output_offset = traits.output_offset;
}

bool colour_refused() {
    const char *no_colour = std::getenv("NO_COLOR");
    return no_colour != nullptr && no_colour[0] != '\0';
}

namespace {

// Where the pass's output not yet written begins in the buffer.
std::size_t pass_start = 0;

// Where the buffer is empty: at the file's offset's place (see pass_output),
// or at its start.
void empty_the_buffer() {
    pass_start = output_offset < 0 ? 0 : std::size_t(output_offset % (long long)sizeof pass_output);
    pass_length = pass_start;
}

}  // namespace

void start_output() {
    write_failed = false;
    read_failed = false;
    empty_the_buffer();
}

namespace {

// "mzinspect: WHAT: REASON" on standard error, as the standard tools say it.
void name_failure(const char *what, int error) {
    char line[256];
    int length = std::snprintf(line, sizeof line, "mzinspect: %s: %s\n", what, std::strerror(error));
    write_errors(line, std::size_t(length) < sizeof line ? std::size_t(length) : sizeof line - 1);
}

// The first failure of a write of standard output (errno's value) is
// remembered, and named as the standard tools name it, "mzinspect: write
// error: REASON", unless the reader has gone (EPIPE), which needs no words.
void note_write_failure(int error) {
    if (write_failed)
        return;
    write_failed = true;
    if (error == EPIPE)
        return;
    name_failure("write error", error);
}

// Writes out the pass's bytes up to `end` in the buffer; what the platform
// leaves (a character cut off at the end, and the bytes after `end`; never
// at a file) moves to the front for later. After a failed write nothing
// more goes out: what is printed is dropped.
bool write_part(std::size_t end) {
    std::size_t taken = 0;
    if (write_failed || !write_pass(pass_output + pass_start, end - pass_start, &taken)) {
        note_write_failure(errno);
        empty_the_buffer();
        return false;
    }
    if (output_offset >= 0)
        output_offset += (long long)taken;
    std::size_t left = pass_length - pass_start - taken;
    if (left == 0) {
        empty_the_buffer();
    } else {
        std::memmove(pass_output, pass_output + pass_start + taken, left);
        pass_start = 0;
        pass_length = left;
    }
    return true;
}

}  // namespace

bool flush_output() {
    std::size_t end = pass_length;
    if (input_shows_prompt())
        while (end > pass_start && pass_output[end - 1] != '\n')
            --end;
    return write_part(end);
}

// The prompt is handed over where it stands: nothing is printed while a
// line is read.
std::size_t read_input(char *buffer, std::size_t size) {
    if (!flush_output())
        return 0;
    if (!input_shows_prompt())
        return read_typed({}, buffer, size);
    std::string_view prompt(pass_output + pass_start, pass_length - pass_start);
    empty_the_buffer();
    return read_typed(prompt, buffer, size);
}

void note_read_failure(int error) {
    if (read_failed)
        return;
    read_failed = true;
    name_failure("standard input", error);
}

// A text longer than the room left: what fits, a write, and so on. Once a
// write has failed, the platform drops what is printed.
void print_bytes_through(const char *text, std::size_t length) {
    while (length > 0) {
        if (pass_length == sizeof pass_output)
            write_part(pass_length);
        std::size_t room = sizeof pass_output - pass_length;
        std::size_t part = length < room ? length : room;
        std::memcpy(pass_output + pass_length, text, part);
        pass_length += part;
        text += part;
        length -= part;
    }
}

void report_unreadable(const char *path, std::size_t length, bool cut, const char *reason) {
    flush_output();
    // Each byte of the path at most four ("\xHH"); the reasons are short.
    static char line[4 * PATH_BUFFER_SIZE + 256];
    std::size_t used = std::size_t(std::snprintf(line, sizeof line, "mzinspect: "));
    if (length > PATH_BUFFER_SIZE)
        length = PATH_BUFFER_SIZE;
    for (std::size_t at = 0; at < length;) {
        std::size_t shown = shown_in_errors(path + at, length - at);
        if (shown == 0) {
            used += std::size_t(std::snprintf(line + used, sizeof line - used, "\\x%02X", (unsigned char)path[at]));
            at += 1;
        } else {
            std::memcpy(line + used, path + at, shown);
            used += shown;
            at += shown;
        }
    }
    int rest = std::snprintf(line + used, sizeof line - used, "%s: %s\n", cut ? "..." : "", reason);
    used += std::size_t(rest);
    write_errors(line, used < sizeof line ? used : sizeof line - 1);
}


namespace {

// "00" to "99": two digits a division, as a table formatter does.
struct DigitPairs {
    char pairs[200];
};

constexpr DigitPairs make_digit_pairs() {
    DigitPairs table{};
    for (int i = 0; i < 100; ++i) {
        table.pairs[2 * i] = char('0' + i / 10);
        table.pairs[2 * i + 1] = char('0' + i % 10);
    }
    return table;
}

constexpr DigitPairs DIGIT_PAIRS = make_digit_pairs();

// "00" to "FF": two hex digits a byte.
struct HexPairs {
    char pairs[512];
};

constexpr HexPairs make_hex_pairs() {
    HexPairs table{};
    for (int i = 0; i < 256; ++i) {
        table.pairs[2 * i] = "0123456789ABCDEF"[i >> 4];
        table.pairs[2 * i + 1] = "0123456789ABCDEF"[i & 0xF];
    }
    return table;
}

constexpr HexPairs HEX_PAIRS = make_hex_pairs();

}  // namespace

// A byte's two digits at a time, from the last.
int format_hex(char *text, std::uint32_t value, int digits) {
    int at = digits;
    for (; at >= 2; at -= 2, value >>= 8)
        std::memcpy(text + at - 2, HEX_PAIRS.pairs + 2 * (value & 0xFF), 2);
    if (at == 1)
        text[0] = "0123456789ABCDEF"[value & 0xF];
    return digits;
}

// The digits are counted first, then filled in from the last, two at a time.
int format_decimal(char *text, unsigned value) {
    int digits = 1;
    for (unsigned bound = 10; digits < 10 && value >= bound; bound *= 10)
        ++digits;
    int at = digits;
    for (; value >= 100; value /= 100) {
        at -= 2;
        std::memcpy(text + at, DIGIT_PAIRS.pairs + 2 * (value % 100), 2);
    }
    if (value >= 10)
        std::memcpy(text, DIGIT_PAIRS.pairs + 2 * value, 2);
    else
        text[0] = char('0' + value);
    return digits;
}

void print_hex(std::uint32_t value, int digits) {
    char scratch[8];
    char *text = format_space(scratch, sizeof scratch);
    print_formatted(text, std::size_t(format_hex(text, value, digits)));
}

void print_decimal(unsigned value) {
    char scratch[10];
    char *text = format_space(scratch, sizeof scratch);
    print_formatted(text, std::size_t(format_decimal(text, value)));
}
