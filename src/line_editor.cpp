#include "line_editor.h"

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "completion.h"
#include "posix_write.h"
#include "typed_names.h"
#include "words.h"

namespace {

// ---- The terminal's modes ----

termios found_modes;    // as the terminal was found
termios reading_modes;  // as the program reads in
bool modes_kept = false;
// Lines are edited (the terminal can move its cursor), not only typed.
bool editing = false;

volatile sig_atomic_t window_resized = 0;
volatile sig_atomic_t resumed = 0;

void set_handler(int signal_number, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    sigaction(signal_number, &action, nullptr);
}

// Ends the program by the signal, as it would have ended without the
// handler (reset on entry), once the terminal is as it was found.
void on_ending_signal(int signal_number) {
    tcsetattr(0, TCSANOW, &found_modes);
    raise(signal_number);
}

// Ctrl-Z: the terminal as it was found while the program is stopped, its
// reading modes again after fg, and the edit line drawn anew.
void on_stop(int) {
    int saved_errno = errno;
    tcsetattr(0, TCSANOW, &found_modes);
    set_handler(SIGTSTP, SIG_DFL, 0);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    raise(SIGTSTP);
    sigprocmask(SIG_BLOCK, &stop, nullptr);
    set_handler(SIGTSTP, on_stop, SA_RESTART);
    tcsetattr(0, TCSANOW, &reading_modes);
    resumed = 1;
    errno = saved_errno;
}

void on_resize(int) {
    window_resized = 1;
}

// A signal that the program's caller ignores (nohup's SIGHUP) stays ignored.
void set_handler_unless_ignored(int signal_number, void (*handler)(int), int flags) {
    struct sigaction old {};
    if (sigaction(signal_number, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
        return;
    set_handler(signal_number, handler, flags);
}

void keep_the_terminal_sane() {
    for (int ending : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        set_handler_unless_ignored(ending, on_ending_signal, SA_RESETHAND | SA_NODEFER);
    set_handler_unless_ignored(SIGTSTP, on_stop, SA_RESTART);
}

// ---- Writing to the terminal ----

void write_text(const char *text) {
    write_all(1, text, std::strlen(text));
}

void ring_bell() {
    write_text("\a");
}

int columns = 80;

void read_columns() {
    winsize size{};
    columns = ioctl(1, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? size.ws_col : 80;
}

// ---- Typed keys ----

// Keys are read as they come and taken from here one byte at a time; the
// line is drawn anew only when all that has arrived is taken, so a paste
// costs one drawing, not one a byte.
char keys[4096];
std::size_t keys_start = 0;
std::size_t keys_end = 0;
bool input_ended = false;

void draw_line();

// Waits up to timeout ms (-1: for ever) for keys; false when none came in
// time or the input has ended. While it waits, a resize or a return from
// Ctrl-Z draws the line anew.
bool wait_for_keys(int timeout) {
    sigset_t waiting, outside;
    sigemptyset(&waiting);
    sigaddset(&waiting, SIGWINCH);
    sigaddset(&waiting, SIGTSTP);
    while (!input_ended) {
        // The flags are looked at with their signals held, and the signals
        // let in only inside ppoll, so that none is missed between the two.
        sigprocmask(SIG_BLOCK, &waiting, &outside);
        if (window_resized || resumed) {
            window_resized = resumed = 0;
            sigprocmask(SIG_SETMASK, &outside, nullptr);
            read_columns();
            if (editing)
                draw_line();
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
        ssize_t got = ready < 0 ? -1 : read(0, keys, sizeof keys);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got <= 0) {
            input_ended = true;
            return false;
        }
        keys_start = 0;
        keys_end = std::size_t(got);
        return true;
    }
    return false;
}

constexpr int NO_KEY = -1;

// The next typed byte, or NO_KEY when none comes within timeout ms or the
// input has ended.
int next_byte(int timeout) {
    if (keys_start == keys_end && !wait_for_keys(timeout))
        return NO_KEY;
    return (unsigned char)keys[keys_start++];
}

// How long the rest of an escape sequence may take to arrive; a lone Esc
// key is over after it.
constexpr int SEQUENCE_TIME = 50;

enum Key { NONE, UP, DOWN, LEFT, RIGHT, HOME, END, DELETE };

// The key that the escape sequence after an Esc byte stands for; NONE for
// those that edit nothing here, and for an Esc with another key (Alt-key).
Key read_escape_sequence() {
    int c = next_byte(SEQUENCE_TIME);
    if (c == NO_KEY)
        return NONE;
    if (c != '[' && c != 'O') {
        // A control key after Esc is a key of its own.
        if (c < 0x20 || c == 0x7F)
            --keys_start;
        return NONE;
    }
    // CSI: parameter bytes, then one final byte from 0x40 to 0x7E.
    int parameter = 0;
    for (int length = 0; length < 32; ++length) {
        c = next_byte(SEQUENCE_TIME);
        if (c == NO_KEY)
            return NONE;
        if (c >= '0' && c <= '9' && parameter < 1000)
            parameter = parameter * 10 + (c - '0');
        if (c >= 0x40 && c <= 0x7E)
            break;
        if (c < 0x20 || c > 0x7E) {
            --keys_start;
            return NONE;
        }
    }
    switch (c) {
    case 'A': return UP;
    case 'B': return DOWN;
    case 'C': return RIGHT;
    case 'D': return LEFT;
    case 'H': return HOME;
    case 'F': return END;
    case '~':
        return parameter == 1 || parameter == 7 ? HOME
               : parameter == 4 || parameter == 8 ? END
               : parameter == 3 ? DELETE
                                : NONE;
    default: return NONE;
    }
}

// ---- The line ----

constexpr std::size_t LINE_SIZE = 8192;
char line[LINE_SIZE];
std::size_t line_length = 0;
std::size_t line_cursor = 0;
const char *line_prompt = "";
// Whether the prompt stands on the edited line; in a window too narrow for
// it, it is written once above the line instead.
bool prompt_on_line = true;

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

int text_width(const char *text, std::size_t length) {
    int width = 0;
    for (std::size_t at = 0, step; at < length; at += step) {
        step = character_length(text + at, length - at);
        width += character_width(text + at, step);
    }
    return width;
}

// The start of the character before position `at`.
std::size_t previous_character(std::size_t at) {
    std::size_t start = 0;
    for (std::size_t next; start < at && (next = start + character_length(line + start, line_length - start)) < at;)
        start = next;
    return start;
}

std::size_t next_character(std::size_t at) {
    return at < line_length ? at + character_length(line + at, line_length - at) : at;
}

// One line of the screen: the prompt and as much of the line as fits after
// it, scrolled so that the cursor shows; the rest of the row cleared.
void draw_line() {
    static char drawn[LINE_SIZE * 4 + 1024];
    std::size_t length = 0;
    int prompt_width = text_width(line_prompt, std::strlen(line_prompt));
    bool with_prompt = prompt_on_line && prompt_width + 2 <= columns;
    int room = with_prompt ? columns - prompt_width - 1 : std::max(columns - 1, 1);
    // The first character shown: the line's own, or the one after which
    // the cursor still fits.
    int to_cursor = text_width(line, line_cursor);
    std::size_t first = 0;
    for (std::size_t step; to_cursor > room; first += step) {
        step = character_length(line + first, line_length - first);
        to_cursor -= character_width(line + first, step);
    }
    drawn[length++] = '\r';
    if (with_prompt) {
        std::size_t prompt_length = std::min(std::strlen(line_prompt), sizeof drawn / 2);
        std::memcpy(drawn + length, line_prompt, prompt_length);
        length += prompt_length;
    }
    int used = 0;
    for (std::size_t at = first, step; at < line_length; at += step) {
        step = character_length(line + at, line_length - at);
        int width = character_width(line + at, step);
        if (used + width > room)
            break;
        used += width;
        length += escape_name(line + at, step, drawn + length, sizeof drawn - length);
    }
    length += std::size_t(std::snprintf(drawn + length, sizeof drawn - length, "\x1b[K\r"));
    int cursor_column = (with_prompt ? prompt_width : 0) + to_cursor;
    if (cursor_column > 0)
        length += std::size_t(std::snprintf(drawn + length, sizeof drawn - length, "\x1b[%dC", cursor_column));
    write_all(1, drawn, length);
}

// A line that cannot grow rings once, not once a key, until it shrinks.
bool rung_for_full_line = false;

void insert(const char *text, std::size_t length) {
    if (line_length + length >= LINE_SIZE) {
        if (!rung_for_full_line)
            ring_bell();
        rung_for_full_line = true;
        return;
    }
    std::memmove(line + line_cursor + length, line + line_cursor, line_length - line_cursor);
    std::memcpy(line + line_cursor, text, length);
    line_length += length;
    line_cursor += length;
}

void erase(std::size_t from, std::size_t to) {
    rung_for_full_line = false;
    std::memmove(line + from, line + to, line_length - to);
    line_length -= to - from;
    if (line_cursor >= to)
        line_cursor -= to - from;
    else if (line_cursor > from)
        line_cursor = from;
}

// The start of the word before the cursor, as Ctrl-W takes it.
std::size_t word_before_cursor() {
    std::size_t at = line_cursor;
    while (at > 0 && is_white_space((unsigned char)line[at - 1]))
        --at;
    while (at > 0 && !is_white_space((unsigned char)line[at - 1]))
        --at;
    return at;
}

void set_line(const char *text, std::size_t length) {
    line_length = std::min(length, LINE_SIZE - 1);
    std::memmove(line, text, line_length);
    line_cursor = line_length;
}

// ---- The lines typed before in this run ----

// Back to back, each with its zero; the oldest go when the room runs out.
char history[1 << 16];
std::size_t history_used = 0;
int history_count = 0;
// The line being recalled: history_count for the one being typed, kept in
// draft while older ones are shown.
int recalled = 0;
char draft[LINE_SIZE];
std::size_t draft_length = 0;

const char *history_line(int index) {
    const char *text = history;
    for (int i = 0; i < index; ++i)
        text += std::strlen(text) + 1;
    return text;
}

void remember_line() {
    if (line_length == 0 || std::memchr(line, '\0', line_length) != nullptr)
        return;
    if (history_count > 0) {
        const char *last = history_line(history_count - 1);
        if (std::strlen(last) == line_length && std::memcmp(last, line, line_length) == 0)
            return;
    }
    while (history_count > 0 && history_used + line_length + 1 > sizeof history) {
        std::size_t oldest = std::strlen(history) + 1;
        std::memmove(history, history + oldest, history_used - oldest);
        history_used -= oldest;
        --history_count;
    }
    std::memcpy(history + history_used, line, line_length);
    history_used += line_length;
    history[history_used++] = '\0';
    ++history_count;
}

void recall(int index) {
    if (index < 0 || index > history_count || index == recalled)
        return;
    if (recalled == history_count) {
        std::memcpy(draft, line, line_length);
        draft_length = line_length;
    }
    recalled = index;
    if (index == history_count)
        set_line(draft, draft_length);
    else
        set_line(history_line(index), std::strlen(history_line(index)));
}

// ---- Completion ----

// The names that complete the word at the cursor, as the terminal shows
// them, each with its zero.
char match_names[1 << 18];
std::size_t match_names_used = 0;
struct Match {
    std::uint32_t at;
    std::uint16_t length;
    bool folder;
};
Match matches[4096];
int match_count = 0;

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
    match_count = 0;
    match_names_used = 0;
    const char *folder_path = folder_typed[0] != '\0' ? find_typed_path(folder_typed) : ".";
    DIR *folder = opendir(folder_path);
    if (folder == nullptr)
        return;
    std::size_t typed_length = std::strlen(name_typed);
    char shown[1024];
    while (const dirent *entry = readdir(folder)) {
        const char *name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0 || (name[0] == '.' && name_typed[0] != '.'))
            continue;
        if (!typed_name(name, shown, sizeof shown) || std::strncmp(shown, name_typed, typed_length) != 0)
            continue;
        std::size_t length = std::strlen(shown);
        if (match_count == int(sizeof matches / sizeof matches[0]) ||
            match_names_used + length + 1 > sizeof match_names)
            break;
        std::memcpy(match_names + match_names_used, shown, length + 1);
        matches[match_count++] = {std::uint32_t(match_names_used), std::uint16_t(length), is_folder(folder, entry)};
        match_names_used += length + 1;
    }
    closedir(folder);
    std::sort(matches, matches + match_count, [](const Match &a, const Match &b) {
        return std::strcmp(match_names + a.at, match_names + b.at) < 0;
    });
}

const char *match_name(int i) {
    return match_names + matches[i].at;
}

// The choices in columns, as a shell lists them, below the line; then the
// line again. More than a screenful is asked for first.
void list_matches() {
    char question[64];
    if (match_count > 100) {
        std::snprintf(question, sizeof question, "\nDisplay all %d possibilities? (y or n)", match_count);
        write_text(question);
        int answer = next_byte(-1);
        if (answer != 'y' && answer != 'Y' && answer != ' ') {
            write_text("\n");
            draw_line();
            return;
        }
    }
    int widest = 0;
    for (int i = 0; i < match_count; ++i)
        widest = std::max(widest, text_width(match_name(i), matches[i].length) + (matches[i].folder ? 1 : 0));
    int column_width = widest + 2;
    int per_row = std::max(1, columns / column_width);
    int rows = (match_count + per_row - 1) / per_row;
    static char row_text[1 << 16];
    write_text("\n");
    for (int row = 0; row < rows; ++row) {
        std::size_t length = 0;
        for (int column = 0; column < per_row; ++column) {
            int i = column * rows + row;
            if (i >= match_count)
                break;
            if (length + 4 * std::size_t(matches[i].length) + std::size_t(column_width) + 2 > sizeof row_text)
                break;
            length += escape_name(match_name(i), matches[i].length, row_text + length, sizeof row_text - length);
            int width = text_width(match_name(i), matches[i].length);
            if (matches[i].folder) {
                row_text[length++] = '/';
                ++width;
            }
            bool last = column == per_row - 1 || (column + 1) * rows + row >= match_count;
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
    CompletionWord word = word_to_complete(line, line_length, line_cursor, false);
    static char folder_typed[PATH_BUFFER_SIZE], name_typed[PATH_BUFFER_SIZE];
    if (word.name - word.folder >= sizeof folder_typed || line_cursor - word.name >= sizeof name_typed) {
        ring_bell();
        return false;
    }
    std::memcpy(folder_typed, line + word.folder, word.name - word.folder);
    folder_typed[word.name - word.folder] = '\0';
    std::memcpy(name_typed, line + word.name, line_cursor - word.name);
    name_typed[line_cursor - word.name] = '\0';
    find_matches(folder_typed, name_typed);
    if (match_count == 0) {
        ring_bell();
        return false;
    }
    if (list_now && match_count > 1) {
        list_matches();
        return false;
    }
    static Choice choices[sizeof matches / sizeof matches[0]];
    for (int i = 0; i < match_count; ++i)
        choices[i] = {match_name(i), matches[i].length, matches[i].folder};
    std::size_t common = common_start(choices, match_count, false);
    static char completed[LINE_SIZE];
    std::size_t length = 0, cursor = 0;
    if (!completed_line(line, line_length, line_cursor, word, choices[0].name, common, match_count == 1,
                        choices[0].folder, '/', false, completed, sizeof completed, &length, &cursor)) {
        ring_bell();
        return false;
    }
    std::memcpy(line, completed, length);
    line_length = length;
    line_cursor = cursor;
    return true;
}

// ---- Reading a line ----

// How the reading of a line ended: Enter; Ctrl-D on an empty line or the end
// of input; or a line that cannot grow while more of it is typed (a paste
// longer than the line), whose finished words are then handed on.
enum LineEnd { ENTERED, INPUT_ENDED, LINE_FULL };

// Whether a byte typed at the end of the line finds no room.
bool line_is_full() {
    return line_length + 1 >= LINE_SIZE;
}

// Reads keys until Enter, Ctrl-D on an empty line or the end of input, or a
// full line, drawing the line whenever all keys that came are taken. The
// line begins with what a full line left over, if anything.
LineEnd edit_line() {
    line_cursor = line_length;
    recalled = history_count;
    prompt_on_line = text_width(line_prompt, std::strlen(line_prompt)) + 2 <= columns;
    if (!prompt_on_line) {
        write_text(line_prompt);
        write_text("\n");
    }
    bool after_idle_tab = false;
    for (;;) {
        if (keys_start == keys_end) {
            draw_line();
            if (!wait_for_keys(-1))
                return INPUT_ENDED;
        }
        int c = next_byte(-1);
        bool idle_tab = false;
        Key key = NONE;
        if (c == 0x1B)
            key = read_escape_sequence();
        switch (c) {
        case '\r':
        case '\n':
            line_cursor = line_length;
            draw_line();
            write_text("\n");
            return ENTERED;
        case 0x04:  // Ctrl-D
            if (line_length == 0) {
                draw_line();
                return INPUT_ENDED;
            }
            key = DELETE;
            break;
        case 0x7F:
        case 0x08:
            if (line_cursor > 0)
                erase(previous_character(line_cursor), line_cursor);
            break;
        case '\t':
            idle_tab = !complete(after_idle_tab);
            break;
        case 0x01: key = HOME; break;
        case 0x05: key = END; break;
        case 0x02: key = LEFT; break;
        case 0x06: key = RIGHT; break;
        case 0x10: key = UP; break;
        case 0x0E: key = DOWN; break;
        case 0x0B: erase(line_cursor, line_length); break;
        case 0x15: erase(0, line_cursor); break;
        case 0x17: erase(word_before_cursor(), line_cursor); break;
        case 0x0C: write_text("\x1b[H\x1b[2J"); break;
        default:
            if (c >= 0x20 && c != 0x7F) {
                if (line_is_full() && line_cursor == line_length) {
                    // The byte stays for the rest of the line.
                    --keys_start;
                    draw_line();
                    write_text("\n");
                    return LINE_FULL;
                }
                char byte = char(c);
                insert(&byte, 1);
            }
        }
        switch (key) {
        case UP: recall(recalled - 1); break;
        case DOWN: recall(recalled + 1); break;
        case LEFT: line_cursor = previous_character(line_cursor); break;
        case RIGHT: line_cursor = next_character(line_cursor); break;
        case HOME: line_cursor = 0; break;
        case END: line_cursor = line_length; break;
        case DELETE:
            if (line_cursor < line_length)
                erase(line_cursor, next_character(line_cursor));
            break;
        case NONE: break;
        }
        after_idle_tab = idle_tab;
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
    for (std::size_t at = from, step; at < line_length; at += step) {
        step = character_length(line + at, line_length - at);
        bool wide = shown_character(line + at, step) != 0 && character_width(line + at, step) == 2;
        if (wide)
            echo("\b\b  \b\b", 6);
        else
            echo("\b \b", 3);
    }
    line_length = line_cursor = from;
}

// Without cursor movement: each key added at the end and echoed, Backspace
// (whole characters), Ctrl-U and Ctrl-W as the terminal's own line mode
// has them, and no escape sequence. The terminal stays out of its own line
// mode, so that a line of any length is read and keys typed while a pass
// prints are not echoed into it.
LineEnd type_line() {
    const cc_t *found = found_modes.c_cc;
    line_cursor = line_length;
    for (;;) {
        int c = next_byte(-1);
        if (c == NO_KEY)
            return line_length > 0 ? ENTERED : INPUT_ENDED;
        if (c == '\r' || c == '\n') {
            echo("\n", 1);
            return ENTERED;
        } else if (is_key(c, found[VEOF], 0x04) || c == 0) {
            // A zero byte is the end-of-file mark of a Ctrl-D typed before
            // the program took the terminal, as its line mode leaves it.
            if (line_length == 0)
                return INPUT_ENDED;
        } else if (is_key(c, found[VERASE], 0x7F) || c == 0x08) {
            if (line_length > 0)
                rub_out(previous_character(line_length));
        } else if (is_key(c, found[VKILL], 0x15)) {
            rub_out(0);
        } else if (is_key(c, found[VWERASE], 0x17)) {
            rub_out(word_before_cursor());
        } else if (c == '\t' || (c >= 0x20 && c != 0x7F)) {
            if (line_is_full()) {
                --keys_start;
                return LINE_FULL;
            }
            line[line_length++] = char(c);
            line_cursor = line_length;
            // A tab as one blank, so that Backspace takes it off whole.
            echo(c == '\t' ? " " : &line[line_length - 1], 1);
        }
    }
}

// The line being handed on: its first hand_length bytes, handed so far,
// and whether a line end follows them.
bool handing_on = false;
std::size_t hand_length = 0;
std::size_t handed = 0;
bool hand_line_end = false;

// Where a full line is handed on: before its last word, which may go on
// (by the word rules, a quoted path whole); all of it where one word fills
// the line, as that word is too long for a path anyway.
std::size_t finished_words() {
    std::size_t last_word = word_to_complete(line, line_length, line_length, false).start;
    return last_word > 0 ? last_word : line_length;
}

}  // namespace

void start_terminal(bool editing_keys, bool utf8) {
    if (tcgetattr(0, &found_modes) != 0)
        return;
    modes_kept = true;
    editing = editing_keys;
    reading_modes = found_modes;
    if (utf8)
        reading_modes.c_iflag |= IUTF8;
    // Every key to the program as typed, also while a pass prints; Ctrl-C
    // and Ctrl-Z still signal. Output keeps its processing (LF as CR LF).
    reading_modes.c_lflag &= ~(ICANON | ECHO | IEXTEN);
    reading_modes.c_cc[VMIN] = 1;
    reading_modes.c_cc[VTIME] = 0;
    if (editing) {
        // Ctrl-S, Ctrl-Q and Ctrl-V to the editor too.
        reading_modes.c_iflag &= ~(ICRNL | INLCR | IGNCR | IXON | ISTRIP);
        read_columns();
        set_handler(SIGWINCH, on_resize, SA_RESTART);
    } else if (found_modes.c_lflag & ECHO) {
        echo_to = isatty(1) ? 1 : isatty(2) ? 2 : 0;
    }
    keep_the_terminal_sane();
    tcsetattr(0, TCSANOW, &reading_modes);
    if (echo_to >= 0 && ioctl(0, FIONREAD, &echoed_ahead) != 0)
        echoed_ahead = 0;
}

void stop_terminal() {
    if (modes_kept)
        tcsetattr(0, TCSANOW, &found_modes);
}

std::size_t read_edited_line(const char *prompt, char *buffer, std::size_t size) {
    if (!handing_on) {
        if (prompt != nullptr)
            line_prompt = prompt;
        LineEnd end = editing ? edit_line() : type_line();
        if (end == INPUT_ENDED)
            return 0;
        if (end == ENTERED)
            remember_line();
        hand_length = end == ENTERED ? line_length : finished_words();
        hand_line_end = end == ENTERED;
        handing_on = true;
        handed = 0;
    }
    std::size_t rest = hand_length - handed;
    std::size_t part = rest < size - 1 ? rest : size - 1;
    std::memcpy(buffer, line + handed, part);
    handed += part;
    if (handed == hand_length) {
        if (hand_line_end)
            buffer[part++] = '\n';
        handing_on = false;
        // What a full line left over begins the next one.
        std::memmove(line, line + hand_length, line_length - hand_length);
        line_length -= hand_length;
        line_cursor = line_length;
    }
    return part;
}
