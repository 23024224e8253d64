// Reading an inputrc; see inputrc.h. The forms are readline's as its
// manual gives them and as bash's `read -e` was seen to take them: a key
// sequence in double or single quotes, or a key name (Control-u,
// Meta-Rubout); a colon straight after it (anything else between them
// leaves the key unbound, as readline leaves it); then a quoted macro or a
// function name, whose first blank ends it. Lines are read one at a time
// into a bounded buffer, so neither a file of megabytes nor one line of
// megabytes makes the memory grow.
#include "inputrc.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Longer lines are skipped whole: no key sequence or macro is that long.
constexpr std::size_t LINE_LIMIT = 65536;
// $include files within $include files: readline sets no depth, but a loop
// through two files that include each other must end.
constexpr int INCLUDE_DEPTH = 16;

// The version $if version compares with, as readline 8.3 answers it.
constexpr int VERSION_MAJOR = 8, VERSION_MINOR = 3;
const char APPLICATION[] = "mzinspect";

const char *const FUNCTIONS[] = {
    "abort", "accept-line", "arrow-key-prefix", "backward-byte", "backward-char",
    "backward-delete-char", "backward-kill-line", "backward-kill-word", "backward-word",
    "beginning-of-history", "beginning-of-line", "bracketed-paste-begin", "call-last-kbd-macro",
    "capitalize-word", "character-search", "character-search-backward", "clear-display",
    "clear-screen", "complete", "copy-backward-word", "copy-forward-word", "copy-region-as-kill",
    "delete-char", "delete-char-or-list", "delete-horizontal-space", "digit-argument",
    "do-lowercase-version", "downcase-word", "dump-functions", "dump-macros", "dump-variables",
    "emacs-editing-mode", "end-kbd-macro", "end-of-file", "end-of-history", "end-of-line",
    "exchange-point-and-mark", "execute-named-command", "export-completions", "fetch-history",
    "forward-backward-delete-char", "forward-byte", "forward-char", "forward-search-history",
    "forward-word", "history-search-backward", "history-search-forward",
    "history-substring-search-backward", "history-substring-search-forward", "insert-comment",
    "insert-completions", "kill-line", "kill-region", "kill-whole-line", "kill-word",
    "menu-complete", "menu-complete-backward", "next-history", "next-screen-line",
    "non-incremental-forward-search-history", "non-incremental-forward-search-history-again",
    "non-incremental-reverse-search-history", "non-incremental-reverse-search-history-again",
    "old-menu-complete", "operate-and-get-next", "overwrite-mode", "possible-completions",
    "prefix-meta", "previous-history", "previous-screen-line", "print-last-kbd-macro",
    "quoted-insert", "re-read-init-file", "redraw-current-line", "reverse-search-history",
    "revert-line", "self-insert", "set-mark", "skip-csi-sequence", "start-kbd-macro",
    "tab-insert", "tilde-expand", "transpose-chars", "transpose-words", "tty-status", "undo",
    "universal-argument", "unix-filename-rubout", "unix-line-discard", "unix-word-rubout",
    "upcase-word", "vi-append-eol", "vi-append-mode", "vi-arg-digit", "vi-bWord",
    "vi-back-to-indent", "vi-backward-bigword", "vi-backward-word", "vi-bword", "vi-change-case",
    "vi-change-char", "vi-change-to", "vi-char-search", "vi-column", "vi-complete", "vi-delete",
    "vi-delete-to", "vi-eWord", "vi-editing-mode", "vi-end-bigword", "vi-end-word",
    "vi-eof-maybe", "vi-eword", "vi-fWord", "vi-fetch-history", "vi-first-print",
    "vi-forward-bigword", "vi-forward-word", "vi-fword", "vi-goto-mark", "vi-insert-beg",
    "vi-insertion-mode", "vi-match", "vi-movement-mode", "vi-next-word", "vi-overstrike",
    "vi-overstrike-delete", "vi-prev-word", "vi-put", "vi-redo", "vi-replace", "vi-rubout",
    "vi-search", "vi-search-again", "vi-set-mark", "vi-subst", "vi-tilde-expand", "vi-undo",
    "vi-unix-word-rubout", "vi-yank-arg", "vi-yank-pop", "vi-yank-to", "yank", "yank-last-arg",
    "yank-nth-arg", "yank-pop",
};

// Readline's variables with their defaults, for $if NAME == VALUE; a
// boolean's is "on" or "off".
struct Variable {
    const char *name;
    bool boolean;
    const char *initial;
};
const Variable VARIABLES[] = {
    {"active-region-end-color", false, ""},
    {"active-region-start-color", false, ""},
    {"bell-style", false, "audible"},
    {"bind-tty-special-chars", true, "on"},
    {"blink-matching-paren", true, "off"},
    {"byte-oriented", true, "off"},
    {"colored-completion-prefix", true, "off"},
    {"colored-stats", true, "off"},
    {"comment-begin", false, "#"},
    {"completion-display-width", false, "-1"},
    {"completion-ignore-case", true, "off"},
    {"completion-map-case", true, "off"},
    {"completion-prefix-display-length", false, "0"},
    {"completion-query-items", false, "100"},
    {"convert-meta", true, "on"},
    {"disable-completion", true, "off"},
    {"echo-control-characters", true, "on"},
    {"editing-mode", false, "emacs"},
    {"emacs-mode-string", false, "@"},
    {"enable-active-region", true, "on"},
    {"enable-bracketed-paste", true, "on"},
    {"enable-keypad", true, "off"},
    {"enable-meta-key", true, "on"},
    {"expand-tilde", true, "off"},
    {"force-meta-prefix", true, "off"},
    {"history-preserve-point", true, "off"},
    {"history-size", false, "0"},
    {"horizontal-scroll-mode", true, "off"},
    {"input-meta", true, "off"},
    {"isearch-terminators", false, ""},
    {"keymap", false, "emacs"},
    {"keyseq-timeout", false, "500"},
    {"mark-directories", true, "on"},
    {"mark-modified-lines", true, "off"},
    {"mark-symlinked-directories", true, "off"},
    {"match-hidden-files", true, "on"},
    {"menu-complete-display-prefix", true, "off"},
    {"meta-flag", true, "off"},
    {"output-meta", true, "off"},
    {"page-completions", true, "on"},
    {"prefer-visible-bell", true, "on"},
    {"print-completions-horizontally", true, "off"},
    {"revert-all-at-newline", true, "off"},
    {"search-ignore-case", true, "off"},
    {"show-all-if-ambiguous", true, "off"},
    {"show-all-if-unmodified", true, "off"},
    {"show-mode-in-prompt", true, "off"},
    {"skip-completed-text", true, "off"},
    {"vi-cmd-mode-string", false, "(cmd)"},
    {"vi-ins-mode-string", false, "(ins)"},
    {"visible-stats", true, "off"},
};
constexpr int VARIABLE_COUNT = int(sizeof VARIABLES / sizeof VARIABLES[0]);
// A value kept for $if is cut to this (a test of a longer value fails).
constexpr std::size_t VALUE_KEPT = 64;

struct KeymapName {
    const char *name;
    InputrcKeymap keymap;
};
const KeymapName KEYMAPS[] = {
    {"emacs", InputrcKeymap::EMACS},           {"emacs-standard", InputrcKeymap::EMACS},
    {"emacs-meta", InputrcKeymap::EMACS_META}, {"emacs-ctlx", InputrcKeymap::EMACS_CTLX},
    {"vi", InputrcKeymap::VI_COMMAND},         {"vi-move", InputrcKeymap::VI_COMMAND},
    {"vi-command", InputrcKeymap::VI_COMMAND}, {"vi-insert", InputrcKeymap::VI_INSERT},
};

// The key names readline reads after Control- and Meta- or alone.
struct KeyName {
    const char *name;
    char byte;
};
const KeyName KEY_NAMES[] = {
    {"DEL", 0x7F},     {"ESC", 0x1B},   {"ESCAPE", 0x1B}, {"LFD", '\n'},   {"NEWLINE", '\n'},
    {"RET", '\r'},     {"RETURN", '\r'}, {"RUBOUT", 0x7F}, {"SPACE", ' '},  {"SPC", ' '},
    {"TAB", '\t'},
};

bool blank(char c) {
    return c == ' ' || c == '\t';
}

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// Whether text (length bytes) is name, without regard to ASCII case.
bool same_name(const char *text, std::size_t length, const char *name) {
    std::size_t i = 0;
    for (; i < length && name[i] != '\0'; ++i)
        if (lower(text[i]) != lower(name[i]))
            return false;
    return i == length && name[i] == '\0';
}

bool starts_with(const char *text, std::size_t length, const char *start) {
    std::size_t n = std::strlen(start);
    return length >= n && same_name(text, n, start);
}

// What one read keeps: the receiver, the state that lasts across its
// files (the keymap and mode in force, the variables' values, the files
// open for $include), and one line's scratch.
struct Reading {
    InputrcReader *reader;
    InputrcKeymap keymap;
    bool vi_mode;
    char values[VARIABLE_COUNT][VALUE_KEPT];
    int depth;
    dev_t open_device[INCLUDE_DEPTH + 1];
    ino_t open_inode[INCLUDE_DEPTH + 1];
    bool stopped;       // the byte limit was reached
    char *key;          // a translated key sequence, up to LINE_LIMIT bytes
    char *value;        // a translated macro or a value
};

// One file's place and its $if state: how deep the $if's go, and the depth
// of the first one whose lines are skipped (0: none is).
struct Place {
    const char *file;
    int line;
    int if_depth;
    int skipped_from;
};

// ---- Messages

// A byte of the file as a message shows it: a control byte as readline
// writes it in a key sequence (\C-x, \e, \C-?), a byte beyond ASCII that
// begins no UTF-8 character in octal, so that a message never sends the
// terminal a control sequence. Returns how many bytes of text it took.
std::size_t shown_byte(const char *text, std::size_t left, char *out, std::size_t *written) {
    unsigned char c = (unsigned char)text[0];
    if (c == 0x1B) {
        std::memcpy(out, "\\e", 2);
        *written = 2;
        return 1;
    }
    if (c < 0x20 || c == 0x7F) {
        out[0] = '\\';
        out[1] = 'C';
        out[2] = '-';
        out[3] = c == 0x7F ? '?' : c >= 1 && c <= 26 ? char(c + 0x60) : char(c + 0x40);
        *written = 4;
        return 1;
    }
    if (c < 0x80) {
        out[0] = char(c);
        *written = 1;
        return 1;
    }
    // A whole UTF-8 character, but not a C1 control (U+0080 to U+009F).
    std::size_t need = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    bool whole = need > 0 && need <= left && !(c == 0xC2 && (unsigned char)text[1] < 0xA0);
    for (std::size_t i = 1; whole && i < need; ++i)
        whole = ((unsigned char)text[i] & 0xC0) == 0x80;
    if (whole) {
        std::memcpy(out, text, need);
        *written = need;
        return need;
    }
    std::snprintf(out, 5, "\\%03o", c);
    *written = 4;
    return 1;
}

// The message's text, its pieces one after another: plain ones as they
// are, the file's bytes shown as above, each cut at 200 bytes of the file
// (which the text always has room for).
struct Message {
    char text[2048];
    std::size_t length = 0;
};

void add_plain(Message &message, const char *text) {
    for (; *text != '\0' && message.length + 1 < sizeof message.text; ++text)
        message.text[message.length++] = *text;
}

void add_shown(Message &message, const char *text, std::size_t length) {
    constexpr std::size_t CUT = 200;
    std::size_t at = 0;
    while (at < length && at < CUT && message.length + 8 < sizeof message.text) {
        std::size_t written = 0;
        at += shown_byte(text + at, length - at, message.text + message.length, &written);
        message.length += written;
    }
    if (at < length)
        add_plain(message, "...");
}

void give_message(Reading &reading, Message &message) {
    InputrcReader &reader = *reading.reader;
    if (reader.messages >= reader.message_limit) {
        ++reader.messages_dropped;
        return;
    }
    ++reader.messages;
    if (message.length + 1 >= sizeof message.text)
        message.length = sizeof message.text - 2;
    message.text[message.length++] = '\n';
    if (reader.on_message != nullptr)
        reader.on_message(message.text, message.length, reader.context);
}

void start_message(Message &message, const Place &place) {
    add_plain(message, "mzinspect: ");
    add_shown(message, place.file, std::strlen(place.file));
    char line[32];
    std::snprintf(line, sizeof line, ": line %d: ", place.line);
    add_plain(message, line);
}

// `mzinspect: FILE: line N: ` then before, the file's text, after.
void line_fault(Reading &reading, const Place &place, const char *before, const char *text, std::size_t length,
                const char *after) {
    Message message;
    start_message(message, place);
    add_plain(message, before);
    add_shown(message, text, length);
    add_plain(message, after);
    give_message(reading, message);
}

// `mzinspect: FILE: REASON`.
void file_fault(Reading &reading, const char *file, const char *reason) {
    Message message;
    add_plain(message, "mzinspect: ");
    add_shown(message, file, std::strlen(file));
    add_plain(message, ": ");
    add_plain(message, reason);
    give_message(reading, message);
}

// ---- Key sequences and macros

// One escape's byte, for the escapes that stand for one byte (\e \\ \" \'
// \a \b \d \f \n \r \t \v, octal \nnn, hex \xHH), at text just past the
// backslash. Returns the bytes taken, 0 where it is none of them.
std::size_t simple_escape(const char *text, std::size_t left, char *byte) {
    static const char letters[] = "e\033\\\\\"\"''a\ab\bd\177f\fn\nr\rt\tv\v";
    if (left == 0)
        return 0;
    for (const char *l = letters; *l != '\0'; l += 2)
        if (text[0] == l[0]) {
            *byte = l[1];
            return 1;
        }
    if (text[0] >= '0' && text[0] <= '7') {
        int value = 0;
        std::size_t n = 0;
        for (; n < 3 && n < left && text[n] >= '0' && text[n] <= '7'; ++n)
            value = value * 8 + (text[n] - '0');
        *byte = char(value);
        return n;
    }
    if (text[0] == 'x') {
        int value = 0;
        std::size_t n = 1;
        for (; n < 3 && n < left; ++n) {
            char c = lower(text[n]);
            int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
            if (digit < 0)
                break;
            value = value * 16 + digit;
        }
        if (n == 1)
            return 0;
        *byte = char(value);
        return n;
    }
    return 0;
}

// Control and Meta of a byte: \C-? is DEL, else the low five bits; Meta is
// ESC before the key whatever the locale (readline's convert-meta in the C
// locale), as the tool's input stays 8-bit clean and a byte beyond ASCII is
// always text.
std::size_t modified(char c, bool control, bool meta, char *out) {
    if (control)
        c = c == '?' ? char(0x7F) : char(c & 0x1F);
    std::size_t n = 0;
    if (meta)
        out[n++] = 0x1B;
    out[n++] = c;
    return n;
}

// Translates the escapes of a quoted key sequence or macro into out (as
// long as text at most). A backslash that begins no escape stands for the
// byte after it, as readline takes it, and counts as a bad escape: the
// first one is given in *bad, to be named in a message.
std::size_t translate(const char *text, std::size_t length, char *out, const char **bad, std::size_t *bad_length) {
    std::size_t n = 0;
    *bad = nullptr;
    for (std::size_t at = 0; at < length;) {
        if (text[at] != '\\' || at + 1 == length) {
            out[n++] = text[at++];
            continue;
        }
        std::size_t start = at;
        bool control = false, meta = false;
        // \C- and \M- in any order before the key they modify.
        while (at + 2 < length && text[at] == '\\' && (text[at + 1] == 'C' || text[at + 1] == 'M') &&
               text[at + 2] == '-') {
            (text[at + 1] == 'C' ? control : meta) = true;
            at += 3;
        }
        if (at == length) {
            // \C- with no key after it: nothing to modify.
            if (*bad == nullptr) {
                *bad = text + start;
                *bad_length = at - start;
            }
            break;
        }
        char c = text[at];
        if (c == '\\' && at + 1 < length) {
            std::size_t taken = simple_escape(text + at + 1, length - at - 1, &c);
            if (taken == 0) {
                if (*bad == nullptr) {
                    *bad = text + at;
                    *bad_length = 2;
                }
                c = text[at + 1];
                taken = 1;
            }
            at += 1 + taken;
        } else if (c == '\\') {
            at += 1;
        } else {
            at += 1;
        }
        n += modified(c, control, meta, out + n);
    }
    return n;
}

// A key name (Control-u, Meta-Rubout, C-M-x, x) to its bytes.
std::size_t named_key(const char *text, std::size_t length, char *out) {
    if (length == 0)
        return 0;
    bool control = false, meta = false;
    for (;;) {
        if (starts_with(text, length, "Control-") && length > 8) {
            control = true;
            text += 8, length -= 8;
        } else if (starts_with(text, length, "Meta-") && length > 5) {
            meta = true;
            text += 5, length -= 5;
        } else if ((starts_with(text, length, "C-") || starts_with(text, length, "M-")) && length > 2) {
            (lower(text[0]) == 'c' ? control : meta) = true;
            text += 2, length -= 2;
        } else {
            break;
        }
    }
    char c = text[0];
    for (const KeyName &name : KEY_NAMES)
        if (same_name(text, length, name.name))
            c = name.byte;
    return modified(c, control, meta, out);
}

// Where the quote that text[0] opens closes (a backslash hides the byte
// after it), or length where it does not.
std::size_t closing_quote(const char *text, std::size_t length) {
    for (std::size_t at = 1; at < length; ++at) {
        if (text[at] == '\\')
            ++at;
        else if (text[at] == text[0])
            return at;
    }
    return length;
}

// ---- Records

bool give_record(Reading &reading, const Place &place, InputrcKind kind, const char *key, std::size_t key_length,
                 const char *value, std::size_t value_length) {
    InputrcReader &reader = *reading.reader;
    if (reader.on_record == nullptr)
        return true;
    InputrcRecord record{kind, reading.keymap, key, key_length, value, value_length, place.file, place.line};
    return reader.on_record(record, reader.context);
}

int variable_index(const char *name, std::size_t length) {
    for (int i = 0; i < VARIABLE_COUNT; ++i)
        if (same_name(name, length, VARIABLES[i].name))
            return i;
    return -1;
}

void keep_value(Reading &reading, int variable, const char *value, std::size_t length) {
    if (VARIABLES[variable].boolean) {
        value = inputrc_boolean(value, length) ? "on" : "off";
        length = std::strlen(value);
    }
    std::size_t kept = length < VALUE_KEPT - 1 ? length : VALUE_KEPT - 1;
    std::memcpy(reading.values[variable], value, kept);
    reading.values[variable][kept] = '\0';
}

// `set NAME VALUE`: a boolean's value is its first word, any other's the
// rest of the line without its outer blanks or quotes. editing-mode and
// keymap are kept here too, for the records after them and $if mode=.
void set_line(Reading &reading, const Place &place, const char *text, std::size_t length) {
    std::size_t at = 0;
    while (at < length && blank(text[at]))
        ++at;
    std::size_t name_start = at;
    while (at < length && !blank(text[at]))
        ++at;
    std::size_t name_length = at - name_start;
    if (name_length == 0)
        return;
    const char *name = text + name_start;
    int variable = variable_index(name, name_length);
    if (variable < 0) {
        line_fault(reading, place, "", name, name_length, ": unknown variable name");
        return;
    }
    while (at < length && blank(text[at]))
        ++at;
    std::size_t end = length;
    if (VARIABLES[variable].boolean) {
        end = at;
        while (end < length && !blank(text[end]))
            ++end;
    } else {
        while (end > at && blank(text[end - 1]))
            --end;
        if (end - at >= 2 && (text[at] == '"' || text[at] == '\'') && text[end - 1] == text[at])
            ++at, --end;
    }
    const char *value = text + at;
    std::size_t value_length = end - at;
    const char *spelt = VARIABLES[variable].name;
    // editing-mode and keymap take only their own names; the receiver may
    // refuse any value it cannot use.
    bool is_mode = std::strcmp(spelt, "editing-mode") == 0, is_keymap = std::strcmp(spelt, "keymap") == 0;
    bool taken = true;
    InputrcKeymap keymap = reading.keymap;
    if (is_mode) {
        taken = same_name(value, value_length, "emacs") || same_name(value, value_length, "vi");
        keymap = taken && lower(value[0]) == 'v' ? InputrcKeymap::VI_INSERT : InputrcKeymap::EMACS;
    } else if (std::strcmp(spelt, "bell-style") == 0) {
        taken = false;
        static const char *const styles[] = {"none", "off", "visible", "audible", "on"};
        for (const char *style : styles)
            taken = taken || same_name(value, value_length, style);
    } else if (is_keymap) {
        taken = false;
        for (const KeymapName &name : KEYMAPS)
            if (same_name(value, value_length, name.name)) {
                keymap = name.keymap;
                taken = true;
            }
    }
    if (taken)
        taken = give_record(reading, place, InputrcKind::VARIABLE, spelt, std::strlen(spelt), value, value_length);
    if (taken && (is_mode || is_keymap)) {
        reading.keymap = keymap;
        if (is_mode)
            reading.vi_mode = keymap == InputrcKeymap::VI_INSERT;
    }
    if (!taken) {
        Message message;
        start_message(message, place);
        add_plain(message, spelt);
        add_plain(message, ": could not set value to `");
        add_shown(message, value, value_length);
        add_plain(message, "'");
        give_message(reading, message);
        return;
    }
    keep_value(reading, variable, value, value_length);
}

// A binding line: the key, a colon, a macro or a function's name.
void binding_line(Reading &reading, const Place &place, const char *text, std::size_t length) {
    std::size_t after_key;
    std::size_t key_length;
    if (text[0] == '"' || text[0] == '\'') {
        std::size_t close = closing_quote(text, length);
        if (close == length) {
            const char *quote = text[0] == '"' ? ": no closing `\"' in key binding" : ": no closing `'' in key binding";
            line_fault(reading, place, "", text, length, quote);
            return;
        }
        const char *bad = nullptr;
        std::size_t bad_length = 0;
        key_length = translate(text + 1, close - 1, reading.key, &bad, &bad_length);
        if (bad != nullptr)
            line_fault(reading, place, "bad escape `", bad, bad_length, "' in the key sequence");
        after_key = close + 1;
    } else {
        after_key = 0;
        while (after_key < length && text[after_key] != ':' && !blank(text[after_key]))
            ++after_key;
        key_length = named_key(text, after_key, reading.key);
    }
    if (std::memchr(text + after_key, ':', length - after_key) == nullptr) {
        line_fault(reading, place, "", text, length, ": no key sequence terminator");
        return;
    }
    if (key_length == 0) {
        line_fault(reading, place, "", text, after_key, ": empty key sequence");
        return;
    }
    // Anything but a colon straight after the key: readline unbinds the key.
    if (text[after_key] != ':') {
        give_record(reading, place, InputrcKind::FUNCTION, reading.key, key_length, nullptr, 0);
        return;
    }
    std::size_t at = after_key + 1;
    while (at < length && blank(text[at]))
        ++at;
    if (at < length && (text[at] == '"' || text[at] == '\'')) {
        std::size_t close = closing_quote(text + at, length - at);
        if (close == length - at) {
            line_fault(reading, place, "`", text + at, length - at, "': missing closing quote for macro");
            return;
        }
        const char *bad = nullptr;
        std::size_t bad_length = 0;
        std::size_t value_length = translate(text + at + 1, close - 1, reading.value, &bad, &bad_length);
        if (bad != nullptr)
            line_fault(reading, place, "bad escape `", bad, bad_length, "' in the macro");
        give_record(reading, place, InputrcKind::MACRO, reading.key, key_length, reading.value, value_length);
        return;
    }
    std::size_t end = at;
    while (end < length && !blank(text[end]))
        ++end;
    const char *function = readline_function_name(text + at, end - at);
    if (function == nullptr && end > at)
        line_fault(reading, place, "", text + at, end - at, ": unknown function name");
    give_record(reading, place, InputrcKind::FUNCTION, reading.key, key_length, function,
                function == nullptr ? 0 : std::strlen(function));
}

// ---- Conditions

// The operators $if takes: = == != < <= > >= (a variable: the first three).
bool valid_operator(const char *op, std::size_t length, bool ordered) {
    if (length == 1)
        return op[0] == '=' || (ordered && (op[0] == '<' || op[0] == '>'));
    return length == 2 && op[1] == '=' && (op[0] == '=' || op[0] == '!' || (ordered && (op[0] == '<' || op[0] == '>')));
}

bool compared(int order, const char *op, std::size_t op_length) {
    if (op_length == 1 && op[0] == '=')
        return order == 0;
    if (op_length == 2 && op[1] == '=') {
        switch (op[0]) {
        case '=': return order == 0;
        case '!': return order != 0;
        case '<': return order <= 0;
        case '>': return order >= 0;
        }
    }
    if (op_length == 1 && op[0] == '<')
        return order < 0;
    if (op_length == 1 && op[0] == '>')
        return order > 0;
    return false;
}

// The comparison operator at text[*at], past blanks; its length, 0 where
// there is none.
std::size_t operator_at(const char *text, std::size_t length, std::size_t *at) {
    while (*at < length && blank(text[*at]))
        ++*at;
    std::size_t n = 0;
    while (*at + n < length && n < 2 && std::strchr("=!<>", text[*at + n]) != nullptr && text[*at + n] != '\0')
        ++n;
    return n;
}

// $if's test. A fault (no operator, no version) makes it false.
bool condition(Reading &reading, const Place &place, const char *text, std::size_t length) {
    if (starts_with(text, length, "mode=")) {
        std::size_t n = 5;
        while (n < length && !blank(text[n]))
            ++n;
        return same_name(text + 5, n - 5, reading.vi_mode ? "vi" : "emacs");
    }
    if (starts_with(text, length, "term=")) {
        std::size_t n = 5;
        while (n < length && !blank(text[n]))
            ++n;
        const char *term = reading.reader->term != nullptr ? reading.reader->term : "";
        std::size_t whole = std::strlen(term);
        const char *dash = std::strchr(term, '-');
        std::size_t first = dash != nullptr ? std::size_t(dash - term) : whole;
        char name[256];
        std::size_t name_length = n - 5 < sizeof name - 1 ? n - 5 : sizeof name - 1;
        std::memcpy(name, text + 5, name_length);
        name[name_length] = '\0';
        return same_name(term, whole, name) || same_name(term, first, name);
    }
    std::size_t word = 0;
    while (word < length && !blank(text[word]) && std::strchr("=!<>", text[word]) == nullptr)
        ++word;
    bool is_version = same_name(text, word, "version");
    int variable = is_version ? -1 : variable_index(text, word);
    if (is_version || variable >= 0) {
        std::size_t at = word;
        std::size_t op_length = operator_at(text, length, &at);
        const char *op = text + at;
        at += op_length;
        while (at < length && blank(text[at]))
            ++at;
        if (!valid_operator(op, op_length, is_version)) {
            std::size_t end = word;
            while (end < length && blank(text[end]))
                ++end;
            line_fault(reading, place, "comparison operator expected, found `", text + end, length - end, "'");
            return false;
        }
        std::size_t end = at;
        while (end < length && !blank(text[end]))
            ++end;
        if (is_version) {
            int major = 0, minor = 0;
            std::size_t n = at;
            bool digits = n < end && text[n] >= '0' && text[n] <= '9';
            for (; n < end && text[n] >= '0' && text[n] <= '9'; ++n)
                major = major < 100000 ? major * 10 + (text[n] - '0') : major;
            if (n < end && text[n] == '.')
                for (++n; n < end && text[n] >= '0' && text[n] <= '9'; ++n)
                    minor = minor < 100000 ? minor * 10 + (text[n] - '0') : minor;
            if (!digits || n != end) {
                line_fault(reading, place, "version number expected, found `", text + at, end - at, "'");
                return false;
            }
            int order = VERSION_MAJOR != major ? (VERSION_MAJOR < major ? -1 : 1)
                                               : VERSION_MINOR != minor ? (VERSION_MINOR < minor ? -1 : 1) : 0;
            return compared(order, op, op_length);
        }
        const char *kept = reading.values[variable];
        bool equal;
        if (VARIABLES[variable].boolean)
            equal = inputrc_boolean(text + at, end - at) == (std::strcmp(kept, "on") == 0);
        else
            equal = same_name(text + at, end - at, kept);
        return op[0] == '!' ? !equal : equal;
    }
    return same_name(text, word, APPLICATION);
}

void include_file(Reading &reading, const Place &place, const char *text, std::size_t length);

// A line that begins with $.
void directive_line(Reading &reading, Place &place, const char *text, std::size_t length) {
    std::size_t name_end = 1;
    while (name_end < length && !blank(text[name_end]))
        ++name_end;
    const char *name = text + 1;
    std::size_t name_length = name_end - 1;
    std::size_t at = name_end;
    while (at < length && blank(text[at]))
        ++at;
    const char *rest = text + at;
    std::size_t rest_length = length - at;
    while (rest_length > 0 && blank(rest[rest_length - 1]))
        --rest_length;
    bool active = place.skipped_from == 0;
    if (same_name(name, name_length, "if")) {
        ++place.if_depth;
        if (active && !condition(reading, place, rest, rest_length))
            place.skipped_from = place.if_depth;
    } else if (same_name(name, name_length, "else")) {
        if (place.if_depth == 0)
            line_fault(reading, place, "", "", 0, "$else found without matching $if");
        else if (place.skipped_from == place.if_depth)
            place.skipped_from = 0;
        else if (active)
            place.skipped_from = place.if_depth;
    } else if (same_name(name, name_length, "endif")) {
        if (place.if_depth == 0) {
            line_fault(reading, place, "", "", 0, "$endif without matching $if");
        } else {
            if (place.skipped_from == place.if_depth)
                place.skipped_from = 0;
            --place.if_depth;
        }
    } else if (!active) {
        // Other directives in lines that are skipped are skipped with them.
    } else if (same_name(name, name_length, "include")) {
        include_file(reading, place, rest, rest_length);
    } else {
        line_fault(reading, place, "", name, name_length, ": unknown parser directive");
    }
}

void parse_line(Reading &reading, Place &place, const char *text, std::size_t length) {
    std::size_t at = 0;
    while (at < length && blank(text[at]))
        ++at;
    text += at, length -= at;
    if (length == 0 || text[0] == '#')
        return;
    if (std::memchr(text, '\0', length) != nullptr) {
        if (place.skipped_from == 0)
            line_fault(reading, place, "", "", 0, "a zero byte (a binary file?); the line is skipped");
        return;
    }
    if (text[0] == '$') {
        directive_line(reading, place, text, length);
        return;
    }
    if (place.skipped_from != 0)
        return;
    if (length >= 3 && same_name(text, 3, "set") && (length == 3 || blank(text[3])))
        set_line(reading, place, text + 3, length - 3);
    else
        binding_line(reading, place, text, length);
}

// ---- Files

// The lines of bytes, each to parse_line; a line longer than LINE_LIMIT is
// skipped with a message. `partial` is a line begun in an earlier piece of
// a file (partial_length bytes, LINE_LIMIT room; partial_length past the
// limit once it is too long), null for bytes held whole.
struct LineSplitter {
    Place place;
    char *partial;
    std::size_t partial_length;
};

void too_long(Reading &reading, Place &place) {
    line_fault(reading, place, "", "", 0, "the line is longer than 65536 bytes; skipped");
}

void split_lines(Reading &reading, LineSplitter &splitter, const char *bytes, std::size_t length, bool last) {
    Place &place = splitter.place;
    while (length > 0 && !reading.stopped) {
        const char *end = static_cast<const char *>(std::memchr(bytes, '\n', length));
        std::size_t piece = end != nullptr ? std::size_t(end - bytes) : length;
        if (end == nullptr && !last && splitter.partial != nullptr) {
            // The line goes on in the next piece of the file.
            if (splitter.partial_length <= LINE_LIMIT) {
                if (splitter.partial_length + piece <= LINE_LIMIT)
                    std::memcpy(splitter.partial + splitter.partial_length, bytes, piece);
                splitter.partial_length += piece;
                if (splitter.partial_length > LINE_LIMIT)
                    splitter.partial_length = LINE_LIMIT + 1;
            }
            return;
        }
        ++place.line;
        if (splitter.partial != nullptr && splitter.partial_length > 0) {
            if (splitter.partial_length + piece > LINE_LIMIT) {
                too_long(reading, place);
            } else {
                std::memcpy(splitter.partial + splitter.partial_length, bytes, piece);
                parse_line(reading, place, splitter.partial, splitter.partial_length + piece);
            }
            splitter.partial_length = 0;
        } else if (piece > LINE_LIMIT) {
            too_long(reading, place);
        } else {
            parse_line(reading, place, bytes, piece);
        }
        if (end == nullptr)
            return;
        bytes += piece + 1;
        length -= piece + 1;
    }
}

// Where the bytes of one read reach the limit: the line it cuts is none, and
// nothing more is read.
void past_the_limit(Reading &reading, const char *path) {
    if (!reading.stopped) {
        char reason[96];
        std::snprintf(reason, sizeof reason, "read no further than %zu bytes", reading.reader->byte_limit);
        file_fault(reading, path, reason);
    }
    reading.stopped = true;
}

// A file whose lines are parsed as they are read, a piece at a time. Opened
// without waiting (a FIFO or a terminal named as the file gives what it
// holds and no more), never as the controlling terminal.
bool parse_file(Reading &reading, const char *path, bool quiet_if_missing, const Place *from) {
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat info;
    int fault = fd < 0 ? errno : fstat(fd, &info) != 0 ? errno : S_ISDIR(info.st_mode) ? EISDIR : 0;
    if (fault == 0) {
        for (int i = 0; i < reading.depth; ++i)
            if (reading.open_device[i] == info.st_dev && reading.open_inode[i] == info.st_ino)
                fault = ELOOP;
    }
    if (fault != 0) {
        if (fd >= 0)
            close(fd);
        if (fault == ENOENT && quiet_if_missing)
            return false;
        const char *reason = fault == ELOOP ? "the file includes itself" : std::strerror(fault);
        if (from != nullptr) {
            Message message;
            start_message(message, *from);
            add_plain(message, "$include ");
            add_shown(message, path, std::strlen(path));
            add_plain(message, ": ");
            add_plain(message, reason);
            give_message(reading, message);
        } else {
            file_fault(reading, path, reason);
        }
        return false;
    }
    constexpr std::size_t PIECE = 65536;
    char *buffer = static_cast<char *>(std::malloc(PIECE + LINE_LIMIT));
    if (buffer == nullptr) {
        close(fd);
        file_fault(reading, path, std::strerror(ENOMEM));
        return false;
    }
    reading.open_device[reading.depth] = info.st_dev;
    reading.open_inode[reading.depth] = info.st_ino;
    ++reading.depth;
    LineSplitter splitter{Place{path, 0, 0, 0}, buffer + PIECE, 0};
    InputrcReader &reader = *reading.reader;
    bool read_whole = true;
    while (!reading.stopped) {
        // One byte past the limit tells a file that ends at it from one
        // that goes on.
        std::size_t room = reader.byte_limit + 1 - reader.bytes_read;
        if (room > PIECE)
            room = PIECE;
        ssize_t got = read(fd, buffer, room);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && errno != EAGAIN) {
            file_fault(reading, path, std::strerror(errno));
            read_whole = false;
        }
        if (got <= 0)
            break;
        std::size_t taken = std::size_t(got);
        bool past = reader.bytes_read + taken > reader.byte_limit;
        if (past)
            taken = reader.byte_limit - reader.bytes_read;
        reader.bytes_read += taken;
        split_lines(reading, splitter, buffer, taken, false);
        if (past) {
            past_the_limit(reading, path);
            break;
        }
    }
    // The last line has no line end; a line cut by the byte limit is none.
    if (splitter.partial_length > 0 && !reading.stopped) {
        ++splitter.place.line;
        if (splitter.partial_length > LINE_LIMIT)
            too_long(reading, splitter.place);
        else
            parse_line(reading, splitter.place, splitter.partial, splitter.partial_length);
    }
    --reading.depth;
    std::free(buffer);
    close(fd);
    return read_whole;
}

void include_file(Reading &reading, const Place &place, const char *text, std::size_t length) {
    char path[4096];
    std::size_t n = 0;
    if (length > 0 && text[0] == '~' && (length == 1 || text[1] == '/')) {
        const char *home = std::getenv("HOME");
        if (home != nullptr) {
            n = std::strlen(home) < sizeof path - 1 ? std::strlen(home) : sizeof path - 1;
            std::memcpy(path, home, n);
        }
        ++text, --length;
    }
    if (n + length >= sizeof path || std::memchr(text, '\0', length) != nullptr || n + length == 0) {
        line_fault(reading, place, "$include ", text, length, ": no such file can be named");
        return;
    }
    std::memcpy(path + n, text, length);
    path[n + length] = '\0';
    InputrcReader &reader = *reading.reader;
    if (reader.may_include != nullptr && !reader.may_include(path, reader.context)) {
        line_fault(reading, place, "$include ", path, n + length, ": not read here");
        return;
    }
    if (reading.depth > INCLUDE_DEPTH) {
        line_fault(reading, place, "$include ", path, n + length, ": files included too deeply");
        return;
    }
    parse_file(reading, path, false, &place);
}

bool start_reading(Reading &reading, InputrcReader &reader) {
    reading.reader = &reader;
    reading.vi_mode = reader.vi_mode;
    reading.keymap = reader.vi_mode ? InputrcKeymap::VI_INSERT : InputrcKeymap::EMACS;
    for (int i = 0; i < VARIABLE_COUNT; ++i)
        keep_value(reading, i, VARIABLES[i].initial, std::strlen(VARIABLES[i].initial));
    keep_value(reading, variable_index("editing-mode", 12), reader.vi_mode ? "vi" : "emacs",
               reader.vi_mode ? 2 : 5);
    reading.depth = 0;
    reading.stopped = false;
    reading.key = static_cast<char *>(std::malloc(2 * LINE_LIMIT));
    reading.value = reading.key + LINE_LIMIT;
    reader.bytes_read = 0;
    reader.messages = reader.messages_dropped = 0;
    return reading.key != nullptr;
}

void end_reading(Reading &reading) {
    std::free(reading.key);
    InputrcReader &reader = *reading.reader;
    if (reader.messages_dropped > 0 && reader.on_message != nullptr) {
        char text[96];
        int n = std::snprintf(text, sizeof text, "mzinspect: %d more faults in the inputrc not shown\n",
                              reader.messages_dropped);
        reader.on_message(text, std::size_t(n), reader.context);
    }
}

}  // namespace

const char *readline_function_name(const char *name, std::size_t length) {
    // Exactly first: vi-bWord and vi-bword are two functions.
    for (const char *function : FUNCTIONS)
        if (std::strlen(function) == length && std::memcmp(function, name, length) == 0)
            return function;
    for (const char *function : FUNCTIONS)
        if (same_name(name, length, function))
            return function;
    return nullptr;
}

const char *readline_variable_name(const char *name, std::size_t length) {
    int variable = variable_index(name, length);
    return variable < 0 ? nullptr : VARIABLES[variable].name;
}

bool inputrc_boolean(const char *value, std::size_t length) {
    return length == 0 || same_name(value, length, "on") || (length == 1 && value[0] == '1');
}

bool read_inputrc_file(InputrcReader &reader, const char *path, bool quiet_if_missing) {
    Reading reading;
    if (!start_reading(reading, reader))
        return false;
    bool read = parse_file(reading, path, quiet_if_missing, nullptr);
    end_reading(reading);
    return read;
}

void read_inputrc_bytes(InputrcReader &reader, const char *name, const char *bytes, std::size_t length) {
    Reading reading;
    if (!start_reading(reading, reader))
        return;
    LineSplitter splitter{Place{name, 0, 0, 0}, nullptr, 0};
    if (length > reader.byte_limit) {
        // Up to the last whole line within the limit.
        std::size_t whole = reader.byte_limit;
        while (whole > 0 && bytes[whole - 1] != '\n')
            --whole;
        reader.bytes_read = reader.byte_limit;
        split_lines(reading, splitter, bytes, whole, true);
        past_the_limit(reading, name);
    } else {
        reader.bytes_read = length;
        split_lines(reading, splitter, bytes, length, true);
    }
    end_reading(reading);
}

bool choose_inputrc(char *path, std::size_t size, bool *quiet_if_missing) {
    const char *named = std::getenv("INPUTRC");
    *quiet_if_missing = true;
    if (named != nullptr && named[0] != '\0') {
        *quiet_if_missing = false;
        return std::snprintf(path, size, "%s", named) < int(size);
    }
    const char *home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0' && std::snprintf(path, size, "%s/.inputrc", home) < int(size) &&
        access(path, F_OK) == 0)
        return true;
    return std::snprintf(path, size, "/etc/inputrc") < int(size);
}

bool read_users_inputrc(InputrcReader &reader) {
    char path[4096];
    bool quiet = true;
    if (!choose_inputrc(path, sizeof path, &quiet))
        return false;
    if (read_inputrc_file(reader, path, quiet))
        return true;
    // A ~/.inputrc that is there but cannot be read: readline reads
    // /etc/inputrc instead.
    if (quiet && std::strcmp(path, "/etc/inputrc") != 0) {
        int messages = reader.messages;
        bool read = read_inputrc_file(reader, "/etc/inputrc", true);
        reader.messages += messages;
        return read;
    }
    return false;
}
