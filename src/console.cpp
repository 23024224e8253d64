// What both platforms' console layers share: the pass's output buffer and
// the number formats printed into it.
#include <cstring>

#include "console.h"

// The output of the passes since standard input was last read: a batch from
// a pipe or a file gets it in writes of up to 64 KiB.
char pass_output[1 << 16];
std::size_t pass_length = 0;

namespace {

bool write_failed = false;

}  // namespace

bool output_failed() {
    return write_failed;
}

// A text longer than the room left: what fits, a write, and so on.
void print_bytes_through(const char *text, std::size_t length) {
    while (length > 0) {
        if (pass_length == sizeof pass_output && !write_output())
            write_failed = true;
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
