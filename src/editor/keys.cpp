// Bytes to keys; see keys.h.
#include "keys.h"

#include "editor_terminal.h"
#include <cstring>


namespace {

struct Keys {
    char bytes[4096] = {};
    std::size_t start = 0;
    std::size_t end = 0;
    bool ended = false;
    // Bytes fed by a test: no terminal to wait for.
    bool fed = false;
    // Between the terminal's marks of a paste: its bytes are text.
    bool in_paste = false;
    void (*redraw)() = nullptr;
    bool escape_alone = false;
    bool escape_always_alone = false;
};
Keys keys;

// How long the rest of an escape sequence may take to arrive, as readline
// waits for it (keyseq-timeout): a slow ssh link still delivers it whole.
int sequence_time = 500;

// The key that the bytes after an Esc stand for. Esc is a prefix, as in
// readline, and waits for the next key however long it takes (someone
// without an Alt key presses Esc, then b); the rest of a sequence that Esc [
// or Esc O began comes within sequence_time.
int read_escape_sequence() {
    int c = next_byte(keys.escape_alone ? sequence_time : -1);
    if (c == NO_KEY)
        return keys.escape_alone ? ESCAPE : IGNORED;
    if (keys.escape_alone && ((c != '[' && c != 'O') || keys.escape_always_alone)) {
        put_back();
        return ESCAPE;
    }
    if (c != '[' && c != 'O') {
        switch (c) {
        case 'b': case 'B': return WORD_LEFT;
        case 'f': case 'F': return WORD_RIGHT;
        case 'd': case 'D': return KILL_WORD;
        case 0x7F: case 0x08: return RUB_OUT_WORD;
        case '.': case '_': return LAST_WORD;
        case 'y': case 'Y': return YANK_POP;
        case '\n': return VI_EDITING;
        default:
            // A control key after Esc is a key of its own.
            if (c < 0x20)
                put_back();
            return IGNORED;
        }
    }
    // CSI or SS3: parameters, then one final byte from 0x40 to 0x7E. Of the
    // parameters, the first and the modifier (1;5 is Ctrl) matter.
    int parameters[2] = {0, 0};
    int count = 0;
    for (int length = 0; length < 32; ++length) {
        c = next_byte(sequence_time);
        if (c == NO_KEY)
            return IGNORED;
        if (c >= '0' && c <= '9' && count < 2 && parameters[count] < 1000)
            parameters[count] = parameters[count] * 10 + (c - '0');
        else if (c == ';' && count < 2)
            ++count;
        if (c >= 0x40 && c <= 0x7E)
            break;
        if (c < 0x20 || c > 0x7E) {
            put_back();
            return IGNORED;
        }
    }
    // Ctrl (5), Alt (3) or both (7) with an arrow move by words.
    int modifier = parameters[1];
    bool by_words = modifier == 3 || modifier == 5 || modifier == 7;
    switch (c) {
    case 'A': return UP;
    case 'B': return DOWN;
    case 'C': return by_words ? WORD_RIGHT : RIGHT;
    case 'D': return by_words ? WORD_LEFT : LEFT;
    case 'H': return HOME;
    case 'F': return END;
    case '~':
        switch (parameters[0]) {
        case 1: case 7: return HOME;
        case 4: case 8: return END;
        case 3: return DELETE;
        case 200: return PASTE_START;
        case 201: return PASTE_END;
        default: return IGNORED;
        }
    default: return IGNORED;
    }
}

}  // namespace

bool keys_pending() {
    return keys.start < keys.end;
}

void set_redraw(void (*redraw)()) {
    keys.redraw = redraw;
}

bool wait_for_keys(int timeout) {
    if (keys.ended || keys.fed) {
        keys.ended = true;
        return false;
    }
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

int next_key() {
    int c = next_byte(-1);
    if (c != 0x1B)
        return c;
    int key = read_escape_sequence();
    if (keys.in_paste && key != PASTE_END)
        return IGNORED;
    return key;
}

bool in_paste() {
    return keys.in_paste;
}

void set_in_paste(bool on) {
    keys.in_paste = on;
}

void set_sequence_time(int ms) {
    sequence_time = ms > 0 ? ms : 500;
}

void set_escape_alone(bool on, bool even_before_sequences) {
    keys.escape_alone = on;
    keys.escape_always_alone = on && even_before_sequences;
}

void feed_keys(const char *bytes, std::size_t length) {
    keys = Keys{};
    keys.fed = true;
    keys.end = length < sizeof keys.bytes ? length : sizeof keys.bytes;
    std::memcpy(keys.bytes, bytes, keys.end);
}
