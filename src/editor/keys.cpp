// The typed bytes; see keys.h.
#include "keys.h"

#include "editor_terminal.h"

namespace {

struct Keys {
    char bytes[4096] = {};
    std::size_t start = 0;
    std::size_t end = 0;
    bool ended = false;
    void (*redraw)() = nullptr;
};
Keys keys;

}  // namespace

bool keys_pending() {
    return keys.start < keys.end;
}

void set_redraw(void (*redraw)()) {
    keys.redraw = redraw;
}

bool wait_for_keys(int timeout) {
    if (keys.ended)
        return false;
    long got = read_terminal_bytes(keys.bytes, sizeof keys.bytes, timeout, keys.redraw);
    if (got < 0)
        keys.ended = true;
    if (got <= 0)
        return false;
    keys.start = 0;
    keys.end = std::size_t(got);
    return true;
}

int next_byte(int timeout) {
    if (keys.start == keys.end && !wait_for_keys(timeout))
        return NO_KEY;
    return (unsigned char)keys.bytes[keys.start++];
}

void put_back() {
    --keys.start;
}

bool take_byte_if(char byte) {
    if (keys.start < keys.end && keys.bytes[keys.start] == byte) {
        ++keys.start;
        return true;
    }
    return false;
}

namespace {

int terminal_byte(void *, int timeout) {
    return next_byte(timeout);
}

}  // namespace

KeySource terminal_keys() {
    KeySource source;
    source.next_byte = terminal_byte;
    return source;
}
