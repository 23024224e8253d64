// What both platforms' console layers share: the pass's output buffer and
// the number formats printed into it.
#include <cstring>

#include "console.h"

// The output of a pass: a pass fits whole, so that it is written in one go
// when the next prompt is flushed.
char pass_output[1 << 16];
std::size_t pass_length = 0;

// A text longer than the room left: what fits, a write, and so on.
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
