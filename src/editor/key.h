// The editor's vocabulary of keys: a key is a byte (0 to 255) or one of
// the keys that come as escape sequences, after the byte values; and the
// control bytes by name. Nothing but names: the parts that read keys
// (keys.h) and those that act on them share it without one seeing the
// other.
#ifndef MZINSPECT_KEY_H
#define MZINSPECT_KEY_H

// The control bytes that the editor's keys are, by the letter of Ctrl with
// which they are typed.
enum Control : int {
    CTRL_SPACE = 0x00,  // Ctrl-@, Ctrl-Space
    CTRL_A = 0x01,
    CTRL_B = 0x02,
    CTRL_C = 0x03,
    CTRL_D = 0x04,
    CTRL_E = 0x05,
    CTRL_F = 0x06,
    CTRL_G = 0x07,
    CTRL_H = 0x08,
    TAB = 0x09,
    LINE_FEED = 0x0A,
    CTRL_K = 0x0B,
    CTRL_L = 0x0C,
    RETURN = 0x0D,
    CTRL_N = 0x0E,
    CTRL_O = 0x0F,
    CTRL_P = 0x10,
    CTRL_Q = 0x11,
    CTRL_R = 0x12,
    CTRL_S = 0x13,
    CTRL_T = 0x14,
    CTRL_U = 0x15,
    CTRL_V = 0x16,
    CTRL_W = 0x17,
    CTRL_X = 0x18,
    CTRL_Y = 0x19,
    CTRL_Z = 0x1A,
    ESC = 0x1B,
    CTRL_BACKSLASH = 0x1C,
    CTRL_RIGHT_BRACKET = 0x1D,
    CTRL_CARET = 0x1E,
    CTRL_UNDERSCORE = 0x1F,
    RUBOUT = 0x7F,
};

// Keys that come as escape sequences (or as Esc and a key: Alt), after the
// 256 byte values.
enum Key : int {
    UP = 256,
    DOWN,
    LEFT,
    RIGHT,
    HOME,
    END,
    DELETE,
    WORD_LEFT,       // Alt-B, Ctrl-Left
    WORD_RIGHT,      // Alt-F, Ctrl-Right
    KILL_WORD,       // Alt-D
    RUB_OUT_WORD,    // Alt-Backspace
    LAST_WORD,       // Alt-. and Alt-_
    YANK_POP,        // Alt-Y
    PASTE_START,     // ESC [ 200 ~
    PASTE_END,       // ESC [ 201 ~
    IGNORED,         // a sequence that edits nothing here, or a lone Esc
    ESCAPE,          // Esc alone, in vi mode
    VI_EDITING,      // Alt-Ctrl-J: vi mode
};

constexpr int NO_KEY = -1;

// Where keys come from: a function that gives the next byte within
// timeout ms (-1: however long it takes), or NO_KEY where none comes in
// time or the input has ended; the terminal's (keys.h), or a test's.
struct KeySource {
    int (*next_byte)(void *context, int timeout) = nullptr;
    void *context = nullptr;
};

#endif
