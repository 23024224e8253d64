// The line editor of a Linux terminal, and the plain reading of lines where
// the terminal cannot move its cursor. Its divisions, in order:
//
//   The terminal      its modes found and kept, restored on every way out
//                     (signals, Ctrl-Z), bracketed paste on and off
//   Keys              bytes as they arrive, escape sequences whole (up to
//                     500 ms apart, as readline waits), pastes marked
//   The line          the bytes edited, the cursor, the kill ring, undo
//   Drawing           the prompt and the line wrapped over as many rows as
//                     they need, the cursor placed by columns
//   History           this run's lines, edits to them kept until Enter,
//                     the last word of a line, incremental search
//   Completion        the names on disk that complete the word at the
//                     cursor (the word rules are completion.h's), listed
//                     in columns and paged
//   Reading a line    the editor's keys, readline's where it has them; the
//                     plain reading; a full line's words handed on
//
// Each division's state is one plain struct, so that what the editor holds
// is in a few places. Nothing is kept after the run, nothing is allocated.
#include "line_editor.h"

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "completion.h"
#include "posix_write.h"
#include "signal_exits.h"
#include "typed_names.h"
#include "words.h"

namespace {

// ==== The terminal ====

struct Terminal {
    termios found;    // as the terminal was found
    termios reading;  // as the program reads in
    bool kept = false;
    // Lines are edited (the terminal can move its cursor), not only typed.
    bool editing = false;
    int columns = 80;
    int rows = 24;
};
Terminal terminal;

volatile sig_atomic_t window_resized = 0;
volatile sig_atomic_t resumed = 0;

// The terminal marks pastes while the editor runs, and never after it.
constexpr char PASTES_MARKED[] = "\x1b[?2004h";
constexpr char PASTES_UNMARKED[] = "\x1b[?2004l";

// Sets the modes, again where a signal interrupts the call.
void set_modes(const termios &modes) {
    while (tcsetattr(0, TCSANOW, &modes) != 0 && errno == EINTR) {
    }
}

// What the terminal is left with: its modes as found, pastes unmarked.
// Called from signal handlers too (signal_exits.h): write(2) and tcsetattr
// are safe there.
void leave_terminal() {
    if (terminal.editing)
        (void)write(1, PASTES_UNMARKED, sizeof PASTES_UNMARKED - 1);
    set_modes(terminal.found);
}

void enter_terminal() {
    set_modes(terminal.reading);
    if (terminal.editing)
        (void)write(1, PASTES_MARKED, sizeof PASTES_MARKED - 1);
}

void set_handler(int signal_number, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    sigaction(signal_number, &action, nullptr);
}

// Lent to a read of the terminal as a file: in its own line mode, as found.
bool lent = false;

// Back from Ctrl-Z (signal_exits.h): the reading modes again, and the edit
// line drawn anew; or, lent, the modes as found again.
void resume_terminal() {
    if (lent) {
        set_modes(terminal.found);
        return;
    }
    enter_terminal();
    resumed = 1;
}

void on_resize(int) {
    window_resized = 1;
}

void read_window_size() {
    winsize size{};
    bool known = ioctl(1, TIOCGWINSZ, &size) == 0;
    terminal.columns = known && size.ws_col > 0 ? size.ws_col : 80;
    terminal.rows = known && size.ws_row > 0 ? size.ws_row : 24;
}

void write_text(const char *text) {
    write_all(1, text, std::strlen(text));
}

void ring_bell() {
    write_text("\a");
}

// ==== Keys ====

// Keys are read as they come and taken from here one byte at a time; the
// line is drawn anew only when all that has arrived is taken, so a paste
// costs one drawing, not one a byte.
struct Keys {
    char bytes[4096];
    std::size_t start = 0;
    std::size_t end = 0;
    bool ended = false;
    // Between the terminal's marks of a paste: its bytes are text.
    bool in_paste = false;
};
Keys keys;

void redraw_after_signal();

// Waits up to timeout ms (-1: for ever) for keys; false when none came in
// time or the input has ended. While it waits, a resize or a return from
// Ctrl-Z draws the line anew.
bool wait_for_keys(int timeout) {
    sigset_t waiting, outside;
    sigemptyset(&waiting);
    sigaddset(&waiting, SIGWINCH);
    sigaddset(&waiting, SIGTSTP);
    while (!keys.ended) {
        // The flags are looked at with their signals held, and the signals
        // let in only inside ppoll, so that none is missed between the two.
        sigprocmask(SIG_BLOCK, &waiting, &outside);
        if (window_resized || resumed) {
            window_resized = resumed = 0;
            sigprocmask(SIG_SETMASK, &outside, nullptr);
            redraw_after_signal();
            continue;
        }
        pollfd input{0, POLLIN, 0};
        timespec limit{timeout / 1000, long(timeout % 1000) * 1000000};
        int ready = ppoll(&input, 1, timeout < 0 ? nullptr : &limit, &outside);
        sigprocmask(SIG_SETMASK, &outside, nullptr);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0)
            return false;
        ssize_t got = ready < 0 ? -1 : read(0, keys.bytes, sizeof keys.bytes);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got <= 0) {
            keys.ended = true;
            return false;
        }
        keys.start = 0;
        keys.end = std::size_t(got);
        return true;
    }
    return false;
}

constexpr int NO_KEY = -1;

// The next typed byte, or NO_KEY when none comes within timeout ms or the
// input has ended.
int next_byte(int timeout) {
    if (keys.start == keys.end && !wait_for_keys(timeout))
        return NO_KEY;
    return (unsigned char)keys.bytes[keys.start++];
}

// The byte just taken is given back, to be taken again.
void put_back() {
    --keys.start;
}

// How long the rest of an escape sequence may take to arrive, as readline
// waits for it (keyseq-timeout): a slow ssh link still delivers it whole.
// A lone Esc key is over after it.
constexpr int SEQUENCE_TIME = 500;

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
};

// The key that the bytes after an Esc stand for.
int read_escape_sequence() {
    int c = next_byte(SEQUENCE_TIME);
    if (c == NO_KEY)
        return IGNORED;
    if (c != '[' && c != 'O') {
        switch (c) {
        case 'b': case 'B': return WORD_LEFT;
        case 'f': case 'F': return WORD_RIGHT;
        case 'd': case 'D': return KILL_WORD;
        case 0x7F: case 0x08: return RUB_OUT_WORD;
        case '.': case '_': return LAST_WORD;
        case 'y': case 'Y': return YANK_POP;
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
        c = next_byte(SEQUENCE_TIME);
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

// The next key: a byte, or a Key; NO_KEY at the end of input. Inside a
// paste only its end mark is a key, and every other sequence is dropped.
int next_key() {
    int c = next_byte(-1);
    if (c != 0x1B)
        return c;
    int key = read_escape_sequence();
    if (keys.in_paste && key != PASTE_END)
        return IGNORED;
    return key;
}

// ==== The line ====

constexpr std::size_t LINE_SIZE = 8192;

struct Line {
    char text[LINE_SIZE];
    std::size_t length = 0;
    std::size_t cursor = 0;
    const char *prompt = "";
    // A full line rings once, not once a key, until it shrinks.
    bool rung_for_full = false;
};
Line line;

// Characters as a terminal shows them (typed_names.h): a byte that begins
// none that is shown as it is, is a character of its own, shown as \xHH.
std::size_t character_length(const char *text, std::size_t left) {
    std::size_t length = shown_character(text, left);
    return length == 0 ? 1 : length;
}

// The columns a character takes: four for a byte shown as \xHH.
int character_width(const char *text, std::size_t length) {
    if (shown_character(text, length) == 0)
        return 4;
    std::mbstate_t state{};
    wchar_t character;
    std::mbrtowc(&character, text, length, &state);
    int width = wcwidth(character);
    return width < 0 ? 4 : width;
}

// The start of the character before position `at`.
std::size_t previous_character(std::size_t at) {
    std::size_t start = 0;
    for (std::size_t next;
         start < at && (next = start + character_length(line.text + start, line.length - start)) < at;)
        start = next;
    return start;
}

std::size_t next_character(std::size_t at) {
    return at < line.length ? at + character_length(line.text + at, line.length - at) : at;
}

void insert(const char *text, std::size_t length) {
    if (line.length + length >= LINE_SIZE) {
        if (!line.rung_for_full)
            ring_bell();
        line.rung_for_full = true;
        return;
    }
    std::memmove(line.text + line.cursor + length, line.text + line.cursor, line.length - line.cursor);
    std::memcpy(line.text + line.cursor, text, length);
    line.length += length;
    line.cursor += length;
}

void erase(std::size_t from, std::size_t to) {
    line.rung_for_full = false;
    std::memmove(line.text + from, line.text + to, line.length - to);
    line.length -= to - from;
    if (line.cursor >= to)
        line.cursor -= to - from;
    else if (line.cursor > from)
        line.cursor = from;
}

void set_line(const char *text, std::size_t length) {
    line.length = std::min(length, LINE_SIZE - 1);
    std::memmove(line.text, text, line.length);
    line.cursor = line.length;
}

// readline's words for Alt-B, Alt-F, Alt-D and Alt-Backspace: letters and
// digits (any character beyond ASCII counts as a letter), so that they stop
// at '/', '.' and the like.
bool is_word_character(std::size_t at) {
    auto byte = (unsigned char)line.text[at];
    return byte >= 0x80 || std::isalnum(byte);
}

std::size_t word_end_after(std::size_t at) {
    while (at < line.length && !is_word_character(at))
        at = next_character(at);
    while (at < line.length && is_word_character(at))
        at = next_character(at);
    return at;
}

std::size_t word_start_before(std::size_t at) {
    while (at > 0 && !is_word_character(previous_character(at)))
        at = previous_character(at);
    while (at > 0 && is_word_character(previous_character(at)))
        at = previous_character(at);
    return at;
}

// Ctrl-W's word: up to white space.
std::size_t spaced_word_before(std::size_t at) {
    while (at > 0 && is_white_space((unsigned char)line.text[at - 1]))
        --at;
    while (at > 0 && !is_white_space((unsigned char)line.text[at - 1]))
        --at;
    return at;
}

// ---- The kill ring: what Ctrl-K, Ctrl-U, Ctrl-W, Alt-D and
// Alt-Backspace took off, for Ctrl-Y (and Alt-Y after it) to put back.
// Kills one after another make one entry, as readline has them.

struct KillRing {
    static constexpr int SLOTS = 8;
    char text[SLOTS][LINE_SIZE];
    std::size_t length[SLOTS] = {};
    int newest = -1;
    int count = 0;
    // The yank just made, for Alt-Y to replace: where it stands, and which
    // entry it is.
    std::size_t yank_start = 0, yank_end = 0;
    int yanked = 0;
};
KillRing kill_ring;

// Whether the last key killed, or yanked; so the next kill adds to the
// same entry, and Alt-Y follows only a yank.
bool last_was_kill = false;
bool last_was_yank = false;
bool this_is_kill = false;
bool this_is_yank = false;

void kill(std::size_t from, std::size_t to) {
    if (from >= to)
        return;
    this_is_kill = true;
    std::size_t taken = to - from;
    if (!last_was_kill || kill_ring.newest < 0) {
        kill_ring.newest = (kill_ring.newest + 1) % KillRing::SLOTS;
        kill_ring.count = std::min(kill_ring.count + 1, KillRing::SLOTS);
        kill_ring.length[kill_ring.newest] = 0;
    }
    char *entry = kill_ring.text[kill_ring.newest];
    std::size_t &length = kill_ring.length[kill_ring.newest];
    taken = std::min(taken, LINE_SIZE - length);
    if (to <= line.cursor && from < line.cursor) {
        // Killed backwards: in front of what the entry holds.
        std::memmove(entry + taken, entry, length);
        std::memcpy(entry, line.text + to - taken, taken);
    } else {
        std::memcpy(entry + length, line.text + from, taken);
    }
    length += taken;
    erase(from, to);
}

void yank(int entry) {
    if (kill_ring.count == 0) {
        ring_bell();
        return;
    }
    this_is_yank = true;
    kill_ring.yanked = entry;
    kill_ring.yank_start = line.cursor;
    insert(kill_ring.text[entry], kill_ring.length[entry]);
    kill_ring.yank_end = line.cursor;
}

void yank_pop() {
    if (!last_was_yank || kill_ring.count < 2) {
        ring_bell();
        return;
    }
    erase(kill_ring.yank_start, kill_ring.yank_end);
    line.cursor = kill_ring.yank_start;
    // The entry before the one yanked, round to the newest after the oldest.
    int back = (kill_ring.newest - kill_ring.yanked + KillRing::SLOTS) % KillRing::SLOTS;
    back = (back + 1) % kill_ring.count;
    yank((kill_ring.newest - back + KillRing::SLOTS) % KillRing::SLOTS);
}

// ---- Undo: the line before each change, the newest last; keys typed one
// after another are one change, as readline undoes them.

struct Undo {
    static constexpr int STEPS = 16;
    char text[STEPS][LINE_SIZE];
    std::size_t length[STEPS] = {};
    std::size_t cursor[STEPS] = {};
    int count = 0;
};
Undo undo;
bool last_was_insert = false;

void remember_for_undo() {
    if (undo.count == Undo::STEPS) {
        std::memmove(undo.text[0], undo.text[1], sizeof undo.text[0] * (Undo::STEPS - 1));
        std::memmove(undo.length, undo.length + 1, sizeof undo.length[0] * (Undo::STEPS - 1));
        std::memmove(undo.cursor, undo.cursor + 1, sizeof undo.cursor[0] * (Undo::STEPS - 1));
        --undo.count;
    }
    std::memcpy(undo.text[undo.count], line.text, line.length);
    undo.length[undo.count] = line.length;
    undo.cursor[undo.count] = line.cursor;
    ++undo.count;
}

void undo_change() {
    if (undo.count == 0) {
        ring_bell();
        return;
    }
    --undo.count;
    std::memcpy(line.text, undo.text[undo.count], undo.length[undo.count]);
    line.length = undo.length[undo.count];
    line.cursor = undo.cursor[undo.count];
}

// ==== Drawing ====

// Where the drawing left the terminal's cursor: rows below the prompt's
// first row; and how many rows the drawing took below that first row.
struct Screen {
    int cursor_row = 0;
    int last_row = 0;
    // The last drawing ended on a row of its own (the line filled the row
    // before): Enter needs no line end of its own then.
    bool ended_at_row_start = false;
};
Screen screen;

// The row and column after text of `length` bytes that starts at row,
// column; a character too wide for the rest of a row begins the next, as
// terminals put it.
void advance(const char *text, std::size_t length, int *row, int *column) {
    for (std::size_t at = 0, step; at < length; at += step) {
        step = character_length(text + at, length - at);
        int width = character_width(text + at, step);
        if (*column + width > terminal.columns) {
            ++*row;
            *column = 0;
        }
        *column += width;
    }
}

// The prompt and the whole line, wrapped over as many rows as they need,
// the rest of the screen below cleared, and the cursor put where it is in
// the line: so every character of the line is on the screen, the one under
// the cursor included, and stays there after Enter.
void draw_line_with(const char *prompt) {
    static char drawn[LINE_SIZE * 4 + 1024];
    std::size_t length = 0;
    auto add = [&](const char *text) {
        std::size_t size = std::strlen(text);
        if (length + size < sizeof drawn) {
            std::memcpy(drawn + length, text, size);
            length += size;
        }
    };
    char move[32];
    if (screen.cursor_row > 0) {
        std::snprintf(move, sizeof move, "\x1b[%dA", screen.cursor_row);
        add(move);
    }
    add("\r");
    add(prompt);
    for (std::size_t at = 0, step; at < line.length; at += step) {
        step = character_length(line.text + at, line.length - at);
        length += escape_name(line.text + at, step, drawn + length, sizeof drawn - length);
    }
    int end_row = 0, end_column = 0;
    advance(prompt, std::strlen(prompt), &end_row, &end_column);
    int cursor_row = end_row, cursor_column = end_column;
    advance(line.text, line.cursor, &cursor_row, &cursor_column);
    advance(line.text + line.cursor, line.length - line.cursor, &end_row, &end_column);
    // A line that ends at the right edge leaves the terminal waiting to
    // wrap; a line end takes the cursor to the next row, where it is.
    screen.ended_at_row_start = end_column == terminal.columns;
    if (screen.ended_at_row_start) {
        add("\n");
        ++end_row;
        end_column = 0;
    }
    if (cursor_column == terminal.columns) {
        ++cursor_row;
        cursor_column = 0;
    }
    add("\x1b[J");
    if (end_row > cursor_row) {
        std::snprintf(move, sizeof move, "\x1b[%dA", end_row - cursor_row);
        add(move);
    }
    add("\r");
    if (cursor_column > 0) {
        std::snprintf(move, sizeof move, "\x1b[%dC", cursor_column);
        add(move);
    }
    screen.cursor_row = cursor_row;
    screen.last_row = end_row;
    write_all(1, drawn, length);
}

// The prompt as it stands while a search is on; else the line's own.
char search_prompt[512];
bool searching = false;

void draw_line() {
    draw_line_with(searching ? search_prompt : line.prompt);
}

// Below the drawn line, for what is written after it (a list of choices):
// the cursor at the start of the row after the line's last.
void leave_line() {
    if (screen.last_row > screen.cursor_row) {
        char move[32];
        std::snprintf(move, sizeof move, "\x1b[%dB", screen.last_row - screen.cursor_row);
        write_text(move);
    }
    write_text(screen.ended_at_row_start ? "\r" : "\n");
    screen.cursor_row = screen.last_row = 0;
}

void redraw_after_signal() {
    read_window_size();
    if (terminal.editing)
        draw_line();
}

// ==== History ====

// This run's lines back to back, each with its zero; the oldest go when
// the room runs out. Edits to a recalled line are kept apart, until Enter.
struct History {
    char lines[1 << 16];
    std::size_t used = 0;
    int count = 0;
    // The line shown: count for the one being typed.
    int recalled = 0;
    // Edited lines: which line each is, and its text.
    static constexpr int EDITS = 32;
    int edited[EDITS];
    char edits[EDITS][LINE_SIZE];
    std::size_t edit_length[EDITS] = {};
    int edit_count = 0;
    // Alt-.: how far back the last word came from, and where it stands.
    int last_word_from = 0;
    std::size_t last_word_start = 0, last_word_end = 0;
};
History history;
bool last_was_last_word = false;
bool this_is_last_word = false;

const char *history_line(int index) {
    const char *text = history.lines;
    for (int i = 0; i < index; ++i)
        text += std::strlen(text) + 1;
    return text;
}

void remember_line() {
    history.edit_count = 0;
    if (line.length == 0 || std::memchr(line.text, '\0', line.length) != nullptr)
        return;
    if (history.count > 0) {
        const char *last = history_line(history.count - 1);
        if (std::strlen(last) == line.length && std::memcmp(last, line.text, line.length) == 0)
            return;
    }
    while (history.count > 0 && history.used + line.length + 1 > sizeof history.lines) {
        std::size_t oldest = std::strlen(history.lines) + 1;
        std::memmove(history.lines, history.lines + oldest, history.used - oldest);
        history.used -= oldest;
        --history.count;
    }
    if (history.used + line.length + 1 > sizeof history.lines)
        return;
    std::memcpy(history.lines + history.used, line.text, line.length);
    history.used += line.length;
    history.lines[history.used++] = '\0';
    ++history.count;
}

int edit_of(int index) {
    for (int i = 0; i < history.edit_count; ++i)
        if (history.edited[i] == index)
            return i;
    return -1;
}

// The line as it is now, kept as the edit of the line recalled.
void keep_edit() {
    int slot = edit_of(history.recalled);
    if (slot < 0 && history.edit_count < History::EDITS)
        slot = history.edit_count++;
    if (slot < 0)
        return;
    history.edited[slot] = history.recalled;
    std::memcpy(history.edits[slot], line.text, line.length);
    history.edit_length[slot] = line.length;
}

void recall(int index) {
    if (index < 0 || index > history.count || index == history.recalled)
        return;
    keep_edit();
    history.recalled = index;
    int slot = edit_of(index);
    if (slot >= 0)
        set_line(history.edits[slot], history.edit_length[slot]);
    else if (index < history.count)
        set_line(history_line(index), std::strlen(history_line(index)));
    else
        set_line("", 0);
}

// Alt-.: the last word of the line before, put in at the cursor; again at
// once, the last word of the line before that, in its place.
void insert_last_word() {
    if (history.count == 0) {
        ring_bell();
        return;
    }
    if (last_was_last_word) {
        erase(history.last_word_start, history.last_word_end);
        line.cursor = history.last_word_start;
        ++history.last_word_from;
    } else {
        history.last_word_from = 1;
    }
    int index = history.count - history.last_word_from;
    if (index < 0) {
        history.last_word_from = history.count;
        index = 0;
    }
    const char *text = history_line(index);
    std::size_t length = std::strlen(text);
    while (length > 0 && is_white_space((unsigned char)text[length - 1]))
        --length;
    std::size_t start = word_to_complete(text, length, length, false).start;
    this_is_last_word = true;
    history.last_word_start = line.cursor;
    insert(text + start, length - start);
    history.last_word_end = line.cursor;
}

// ---- Incremental search (Ctrl-R back, Ctrl-S on) through this run's
// lines, as readline's: the text typed so far is looked for, the line
// found shown with the cursor on it.

struct Search {
    char text[256];
    std::size_t length = 0;
    bool backwards = true;
    bool failed = false;
    int found = 0;
    std::size_t found_at = 0;
    // The line as it was, for Ctrl-G.
    char saved[LINE_SIZE];
    std::size_t saved_length = 0, saved_cursor = 0;
};
Search search;

void set_search_prompt() {
    std::snprintf(search_prompt, sizeof search_prompt, "(%s%si-search)`", search.failed ? "failed " : "",
                  search.backwards ? "reverse-" : "");
    std::size_t used = std::strlen(search_prompt);
    used += escape_name(search.text, search.length, search_prompt + used, sizeof search_prompt - used - 4);
    std::snprintf(search_prompt + used, sizeof search_prompt - used, "': ");
}

// Looks from line `from` on, in the search's direction, for the text.
void search_from(int from) {
    search.failed = true;
    if (from >= history.count)
        from = history.count - 1;
    for (int index = from; index >= 0 && index < history.count; index += search.backwards ? -1 : 1) {
        const char *text = history_line(index);
        std::size_t length = std::strlen(text);
        for (std::size_t at = 0; at + search.length <= length; ++at) {
            if (std::memcmp(text + at, search.text, search.length) == 0) {
                search.failed = false;
                search.found = index;
                search.found_at = at;
                history.recalled = index;
                set_line(text, length);
                line.cursor = at;
                set_search_prompt();
                return;
            }
        }
    }
    set_search_prompt();
}

void start_search(bool backwards) {
    keep_edit();
    searching = true;
    search.backwards = backwards;
    search.length = 0;
    search.failed = false;
    search.found = history.recalled;
    std::memcpy(search.saved, line.text, line.length);
    search.saved_length = line.length;
    search.saved_cursor = line.cursor;
    set_search_prompt();
}

// A key while searching; false where it ends the search and is to be taken
// as an editing key after it.
bool search_key(int key) {
    if (key == 0x12 || key == 0x13) {
        search.backwards = key == 0x12;
        search_from(search.found + (search.backwards ? -1 : 1));
        if (search.failed)
            ring_bell();
        return true;
    }
    if (key == 0x07) {  // Ctrl-G: the line as it was
        searching = false;
        set_line(search.saved, search.saved_length);
        line.cursor = search.saved_cursor;
        return true;
    }
    if (key == 0x7F || key == 0x08) {
        if (search.length > 0)
            --search.length;
        search.backwards = true;
        search_from(history.count - 1);
        return true;
    }
    if (key >= 0x20 && key < 0x100 && key != 0x7F) {
        if (search.length < sizeof search.text)
            search.text[search.length++] = char(key);
        search_from(search.found);
        if (search.failed)
            ring_bell();
        return true;
    }
    // Any other key takes the line found and goes on as itself; Esc alone
    // only takes it.
    searching = false;
    return key == IGNORED;
}

// ==== Completion ====

// The names that complete the word at the cursor, as they are typed (a GBK
// name in the terminal's set), each with its zero.
struct Matches {
    char names[1 << 18];
    std::size_t used = 0;
    struct Match {
        std::uint32_t at;
        std::uint16_t length;
        bool folder;
    } list[4096];
    int count = 0;
};
Matches matches;

const char *match_name(int i) {
    return matches.names + matches.list[i].at;
}

bool is_folder(DIR *folder, const dirent *entry) {
    if (entry->d_type == DT_DIR)
        return true;
    if (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN)
        return false;
    struct stat status;
    return fstatat(dirfd(folder), entry->d_name, &status, 0) == 0 && S_ISDIR(status.st_mode);
}

// The names in the folder typed (empty for the current one) that begin with
// the name typed; a hidden one only where the name typed begins with '.'.
void find_matches(const char *folder_typed, const char *name_typed) {
    matches.count = 0;
    matches.used = 0;
    const char *folder_path = folder_typed[0] != '\0' ? find_typed_path(folder_typed) : ".";
    DIR *folder = opendir(folder_path);
    if (folder == nullptr)
        return;
    std::size_t typed_length = std::strlen(name_typed);
    char typed[1024];
    while (const dirent *entry = readdir(folder)) {
        const char *name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0 || (name[0] == '.' && name_typed[0] != '.'))
            continue;
        if (!typed_name(name, typed, sizeof typed) || std::strncmp(typed, name_typed, typed_length) != 0)
            continue;
        std::size_t length = std::strlen(typed);
        if (matches.count == int(sizeof matches.list / sizeof matches.list[0]) ||
            matches.used + length + 1 > sizeof matches.names)
            break;
        std::memcpy(matches.names + matches.used, typed, length + 1);
        matches.list[matches.count++] = {std::uint32_t(matches.used), std::uint16_t(length), is_folder(folder, entry)};
        matches.used += length + 1;
    }
    closedir(folder);
    std::sort(matches.list, matches.list + matches.count, [](const Matches::Match &a, const Matches::Match &b) {
        return std::strcmp(matches.names + a.at, matches.names + b.at) < 0;
    });
}

// A key for a question or the pager, never one of a paste: a paste begun
// answers no, and its text is then taken as a paste.
int answer_key() {
    int key = next_key();
    if (key == PASTE_START)
        keys.in_paste = true;
    return key;
}

// The choices in columns, as a shell lists them, below the line; then the
// line again. More than 100 are asked for first, and more than a screen's
// rows are paged as readline pages them: Space a screen more, Enter a row
// more, q (or any other key) no more.
void list_matches() {
    leave_line();
    if (matches.count > 100) {
        char question[64];
        std::snprintf(question, sizeof question, "Display all %d possibilities? (y or n)", matches.count);
        write_text(question);
        int answer = answer_key();
        write_text("\n");
        if (answer != 'y' && answer != 'Y' && answer != ' ') {
            draw_line();
            return;
        }
    }
    int widest = 0;
    for (int i = 0; i < matches.count; ++i) {
        char shown[4 * 256 + 1];
        int width = 0, row = 0;
        std::size_t shown_length = escape_name(match_name(i), matches.list[i].length, shown, sizeof shown);
        advance(shown, shown_length, &row, &width);
        widest = std::max(widest, row * terminal.columns + width + (matches.list[i].folder ? 1 : 0));
    }
    int column_width = widest + 2;
    int per_row = std::max(1, terminal.columns / column_width);
    int rows = (matches.count + per_row - 1) / per_row;
    int page = std::max(1, terminal.rows - 1);
    static char row_text[1 << 16];
    for (int row = 0, shown_rows = 0; row < rows; ++row, ++shown_rows) {
        if (shown_rows == page) {
            write_text("--More--");
            int key = answer_key();
            write_text("\r\x1b[K");
            if (key == ' ')
                shown_rows = 0;
            else if (key == '\r' || key == '\n' || key == 'y')
                shown_rows = page - 1;
            else
                break;
        }
        std::size_t length = 0;
        for (int column = 0; column < per_row; ++column) {
            int i = column * rows + row;
            if (i >= matches.count)
                break;
            if (length + 4 * std::size_t(matches.list[i].length) + std::size_t(column_width) + 2 > sizeof row_text)
                break;
            std::size_t start = length;
            length += escape_name(match_name(i), matches.list[i].length, row_text + length, sizeof row_text - length);
            int width = 0, wrapped = 0;
            advance(row_text + start, length - start, &wrapped, &width);
            if (matches.list[i].folder) {
                row_text[length++] = '/';
                ++width;
            }
            bool last = column == per_row - 1 || (column + 1) * rows + row >= matches.count;
            for (; !last && width < column_width; ++width)
                row_text[length++] = ' ';
        }
        row_text[length++] = '\n';
        write_all(1, row_text, length);
    }
    draw_line();
}

// Tab: the word at the cursor completed as far as its choices agree
// (completion.h); where nothing is added, the choices are listed if this
// Tab follows a Tab that added nothing too. Returns whether the line changed.
bool complete(bool list_now) {
    CompletionWord word = word_to_complete(line.text, line.length, line.cursor, false);
    static char folder_typed[PATH_BUFFER_SIZE], name_typed[PATH_BUFFER_SIZE];
    if (word.name - word.folder >= sizeof folder_typed || line.cursor - word.name >= sizeof name_typed) {
        ring_bell();
        return false;
    }
    std::memcpy(folder_typed, line.text + word.folder, word.name - word.folder);
    folder_typed[word.name - word.folder] = '\0';
    std::memcpy(name_typed, line.text + word.name, line.cursor - word.name);
    name_typed[line.cursor - word.name] = '\0';
    find_matches(folder_typed, name_typed);
    if (matches.count == 0) {
        ring_bell();
        return false;
    }
    if (list_now && matches.count > 1) {
        list_matches();
        return false;
    }
    static Choice choices[sizeof matches.list / sizeof matches.list[0]];
    for (int i = 0; i < matches.count; ++i)
        choices[i] = {match_name(i), matches.list[i].length, matches.list[i].folder};
    std::size_t common = common_start(choices, matches.count, false);
    static char completed[LINE_SIZE];
    std::size_t length = 0, cursor = 0;
    if (!completed_line(line.text, line.length, line.cursor, word, choices[0].name, common, matches.count == 1,
                        choices[0].folder, '/', false, completed, sizeof completed, &length, &cursor)) {
        ring_bell();
        return false;
    }
    remember_for_undo();
    std::memcpy(line.text, completed, length);
    line.length = length;
    line.cursor = cursor;
    return true;
}

// ==== Reading a line ====

// How the reading of a line ended: Enter; Ctrl-D on an empty line or the end
// of input; or a line that cannot grow while more of it is typed (a paste
// longer than the line), whose finished words are then handed on.
enum LineEnd { ENTERED, INPUT_ENDED, LINE_FULL };

// Whether a byte typed at the end of the line finds no room.
bool line_is_full() {
    return line.length + 1 >= LINE_SIZE;
}

// Puts in one typed byte; false where the line is full at its end, and the
// byte is left for the line after the words handed on.
bool type_byte(int c) {
    if (line_is_full() && line.cursor == line.length) {
        put_back();
        return false;
    }
    if (!last_was_insert)
        remember_for_undo();
    char byte = char(c);
    insert(&byte, 1);
    return true;
}

// Ctrl-T: the two characters before the cursor swapped at the line's end,
// else the one before the cursor and the one under it, the cursor after
// both.
void transpose() {
    std::size_t at = line.cursor == line.length ? previous_character(line.cursor) : line.cursor;
    if (at == 0 || line.length < 2) {
        ring_bell();
        return;
    }
    std::size_t before = previous_character(at), after = next_character(at);
    char swapped[16];
    std::size_t first = at - before, second = after - at;
    if (first + second > sizeof swapped)
        return;
    remember_for_undo();
    std::memcpy(swapped, line.text + at, second);
    std::memcpy(swapped + second, line.text + before, first);
    std::memcpy(line.text + before, swapped, first + second);
    line.cursor = after;
}

// Reads keys until Enter, Ctrl-D on an empty line or the end of input, or a
// full line, drawing the line whenever all keys that came are taken. The
// line begins with what a full line left over, if anything.
LineEnd edit_line() {
    line.cursor = line.length;
    history.recalled = history.count;
    history.edit_count = 0;
    undo.count = 0;
    screen = Screen{};
    searching = false;
    bool after_idle_tab = false;
    last_was_kill = last_was_yank = last_was_insert = last_was_last_word = false;
    for (;;) {
        if (keys.start == keys.end) {
            draw_line();
            if (!wait_for_keys(-1))
                return INPUT_ENDED;
        }
        int c = next_key();
        if (c == NO_KEY)
            return INPUT_ENDED;
        if (searching && search_key(c))
            continue;
        bool idle_tab = false;
        this_is_kill = this_is_yank = this_is_last_word = false;
        bool inserted = false;
        if (keys.in_paste) {
            // A paste is text: a Tab is a Tab, a line end ends the line.
            if (c == PASTE_END) {
                keys.in_paste = false;
            } else if (c == '\r' || c == '\n') {
                // A pasted CR LF is one line end.
                if (c == '\r' && keys.start < keys.end && keys.bytes[keys.start] == '\n')
                    ++keys.start;
                line.cursor = line.length;
                draw_line();
                leave_line();
                return ENTERED;
            } else if (c == '\t' || (c >= 0x20 && c < 0x100 && c != 0x7F)) {
                if (!type_byte(c)) {
                    draw_line();
                    leave_line();
                    return LINE_FULL;
                }
                inserted = true;
            }
            last_was_insert = inserted;
            continue;
        }
        switch (c) {
        case '\r':
        case '\n':
            line.cursor = line.length;
            draw_line();
            leave_line();
            return ENTERED;
        case 0x04:  // Ctrl-D
            if (line.length == 0) {
                draw_line();
                return INPUT_ENDED;
            }
            c = DELETE;
            break;
        case 0x7F:
        case 0x08:
            if (line.cursor > 0) {
                remember_for_undo();
                erase(previous_character(line.cursor), line.cursor);
            }
            break;
        case '\t':
            idle_tab = !complete(after_idle_tab);
            break;
        case 0x01: c = HOME; break;
        case 0x05: c = END; break;
        case 0x02: c = LEFT; break;
        case 0x06: c = RIGHT; break;
        case 0x10: c = UP; break;
        case 0x0E: c = DOWN; break;
        case 0x0B:
            remember_for_undo();
            kill(line.cursor, line.length);
            break;
        case 0x15:
            remember_for_undo();
            kill(0, line.cursor);
            break;
        case 0x17:
            remember_for_undo();
            kill(spaced_word_before(line.cursor), line.cursor);
            break;
        case 0x19:  // Ctrl-Y
            remember_for_undo();
            yank(kill_ring.newest < 0 ? 0 : kill_ring.newest);
            break;
        case 0x14: transpose(); break;  // Ctrl-T
        case 0x1F: undo_change(); break;  // Ctrl-_
        case 0x12:  // Ctrl-R
        case 0x13:  // Ctrl-S
            start_search(c == 0x12);
            break;
        case 0x16: {  // Ctrl-V: the next key as it is, a Tab or a control key
            int literal = next_byte(-1);
            if (literal != NO_KEY && literal != '\r' && literal != '\n') {
                remember_for_undo();
                char byte = char(literal);
                insert(&byte, 1);
            }
            break;
        }
        case 0x0C:
            write_text("\x1b[H\x1b[2J");
            screen = Screen{};
            break;
        case PASTE_START: keys.in_paste = true; break;
        default:
            if (c >= 0x20 && c < 0x100 && c != 0x7F) {
                if (!type_byte(c)) {
                    draw_line();
                    leave_line();
                    return LINE_FULL;
                }
                inserted = true;
            }
        }
        switch (c) {
        case UP: recall(history.recalled - 1); break;
        case DOWN: recall(history.recalled + 1); break;
        case LEFT: line.cursor = previous_character(line.cursor); break;
        case RIGHT: line.cursor = next_character(line.cursor); break;
        case HOME: line.cursor = 0; break;
        case END: line.cursor = line.length; break;
        case WORD_LEFT: line.cursor = word_start_before(line.cursor); break;
        case WORD_RIGHT: line.cursor = word_end_after(line.cursor); break;
        case DELETE:
            if (line.cursor < line.length) {
                remember_for_undo();
                erase(line.cursor, next_character(line.cursor));
            }
            break;
        case KILL_WORD:
            remember_for_undo();
            kill(line.cursor, word_end_after(line.cursor));
            break;
        case RUB_OUT_WORD:
            remember_for_undo();
            kill(word_start_before(line.cursor), line.cursor);
            break;
        case LAST_WORD:
            if (!last_was_last_word)
                remember_for_undo();
            insert_last_word();
            break;
        case YANK_POP: yank_pop(); break;
        default: break;
        }
        after_idle_tab = idle_tab;
        last_was_kill = this_is_kill;
        last_was_yank = this_is_yank;
        last_was_insert = inserted;
        last_was_last_word = this_is_last_word;
    }
}

// ---- Lines as typed, where the terminal cannot move its cursor ----

// The terminal's own keys for these (VERASE and so on), and the usual ones.
bool is_key(int c, cc_t found, int usual) {
    return c == usual || (found != _POSIX_VDISABLE && c == found);
}

// Where typed keys are shown, if at all: only where the terminal was found
// echoing (Emacs's shell runs its programs with echo off, and shows the
// line itself), and on the terminal even when standard output is a file.
int echo_to = -1;
// Keys typed before the program took the terminal, which its own line mode
// has echoed already.
int echoed_ahead = 0;

void echo(const char *text, std::size_t length) {
    if (echoed_ahead > 0)
        echoed_ahead -= int(std::min<std::size_t>(length, std::size_t(echoed_ahead)));
    else if (echo_to >= 0)
        write_all(echo_to, text, length);
}

// Takes the characters from `from` to the line's end off the screen and
// the line: a backspace, a blank and a backspace a column.
void rub_out(std::size_t from) {
    for (std::size_t at = from, step; at < line.length; at += step) {
        step = character_length(line.text + at, line.length - at);
        bool wide = shown_character(line.text + at, step) != 0 && character_width(line.text + at, step) == 2;
        if (wide)
            echo("\b\b  \b\b", 6);
        else
            echo("\b \b", 3);
    }
    line.length = line.cursor = from;
}

// Without cursor movement: each key added at the end and echoed, Backspace
// (whole characters), Ctrl-U and Ctrl-W as the terminal's own line mode
// has them, and no escape sequence. The terminal stays out of its own line
// mode, so that a line of any length is read and keys typed while a pass
// prints are not echoed into it.
LineEnd type_line() {
    const cc_t *found = terminal.found.c_cc;
    line.cursor = line.length;
    for (;;) {
        int c = next_byte(-1);
        if (c == NO_KEY)
            return line.length > 0 ? ENTERED : INPUT_ENDED;
        if (c == '\r' || c == '\n') {
            echo("\n", 1);
            return ENTERED;
        } else if (is_key(c, found[VEOF], 0x04) || c == 0) {
            // A zero byte is the end-of-file mark of a Ctrl-D typed before
            // the program took the terminal, as its line mode leaves it.
            if (line.length == 0)
                return INPUT_ENDED;
        } else if (is_key(c, found[VERASE], 0x7F) || c == 0x08) {
            if (line.length > 0)
                rub_out(previous_character(line.length));
        } else if (is_key(c, found[VKILL], 0x15)) {
            rub_out(0);
        } else if (is_key(c, found[VWERASE], 0x17)) {
            rub_out(spaced_word_before(line.cursor));
        } else if (c == '\t' || (c >= 0x20 && c != 0x7F)) {
            if (line_is_full()) {
                put_back();
                return LINE_FULL;
            }
            line.text[line.length++] = char(c);
            line.cursor = line.length;
            // A tab as one blank, so that Backspace takes it off whole.
            echo(c == '\t' ? " " : &line.text[line.length - 1], 1);
        }
    }
}

// The line being handed on: its first `length` bytes, handed so far, and
// whether a line end follows them.
struct HandOn {
    bool on = false;
    std::size_t length = 0;
    std::size_t handed = 0;
    bool line_end = false;
};
HandOn hand_on;

// Where a full line is handed on: before its last word, which may go on
// (by the word rules, a quoted path whole); all of it where one word fills
// the line, as that word is too long for a path anyway.
std::size_t finished_words() {
    std::size_t last_word = word_to_complete(line.text, line.length, line.length, false).start;
    return last_word > 0 ? last_word : line.length;
}

}  // namespace

void start_terminal(bool editing_keys, bool utf8) {
    if (tcgetattr(0, &terminal.found) != 0)
        return;
    terminal.kept = true;
    terminal.editing = editing_keys;
    terminal.reading = terminal.found;
    if (utf8)
        terminal.reading.c_iflag |= IUTF8;
    // Every key to the program as typed, also while a pass prints; Ctrl-C
    // and Ctrl-Z still signal. Output keeps its processing (LF as CR LF).
    terminal.reading.c_lflag &= ~(ICANON | ECHO | IEXTEN);
    terminal.reading.c_cc[VMIN] = 1;
    terminal.reading.c_cc[VTIME] = 0;
    if (terminal.editing) {
        // Ctrl-S, Ctrl-Q and Ctrl-V to the editor too.
        terminal.reading.c_iflag &= ~(ICRNL | INLCR | IGNCR | IXON | ISTRIP);
        read_window_size();
        set_handler(SIGWINCH, on_resize, SA_RESTART);
    } else if (terminal.found.c_lflag & ECHO) {
        echo_to = isatty(1) ? 1 : isatty(2) ? 2 : 0;
    }
    set_terminal_owner(leave_terminal, resume_terminal);
    enter_terminal();
    if (echo_to >= 0 && ioctl(0, FIONREAD, &echoed_ahead) != 0)
        echoed_ahead = 0;
}

void stop_terminal() {
    if (terminal.kept)
        leave_terminal();
}

bool lend_terminal_to(int file) {
    if (!terminal.kept || lent || !isatty(file) || tcgetsid(file) == -1 || tcgetsid(file) != tcgetsid(0))
        return false;
    leave_terminal();
    lent = true;
    return true;
}

void take_back_terminal() {
    lent = false;
    enter_terminal();
}

std::size_t read_edited_line(const char *prompt, char *buffer, std::size_t size) {
    if (!hand_on.on) {
        if (prompt != nullptr)
            line.prompt = prompt;
        LineEnd end = terminal.editing ? edit_line() : type_line();
        if (end == INPUT_ENDED)
            return 0;
        if (end == ENTERED)
            remember_line();
        hand_on.length = end == ENTERED ? line.length : finished_words();
        hand_on.line_end = end == ENTERED;
        hand_on.on = true;
        hand_on.handed = 0;
    }
    std::size_t rest = hand_on.length - hand_on.handed;
    std::size_t part = rest < size - 1 ? rest : size - 1;
    std::memcpy(buffer, line.text + hand_on.handed, part);
    hand_on.handed += part;
    if (hand_on.handed == hand_on.length) {
        if (hand_on.line_end)
            buffer[part++] = '\n';
        hand_on.on = false;
        // What a full line left over begins the next one.
        std::memmove(line.text, line.text + hand_on.length, line.length - hand_on.length);
        line.length -= hand_on.length;
        line.cursor = line.length;
    }
    return part;
}
