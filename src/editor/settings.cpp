// The inputrc applied; see settings.h. The context of a read is where the
// function to call before its first message is kept (null: none). Values are read as readline reads
// them: a boolean is on for "on" (any case), "1" or nothing; a number is
// its leading digits (after a sign), 0 for none.
#include "settings.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "editor_terminal.h"
#include "keymap.h"

namespace {

// The one set of settings for the run. A read of the inputrc writes over it without setting it
// back first, so a variable that the file no longer names keeps its last value.
EditorSettings settings;
bool read_once = false;

// Only the value is put into lower case, so word must be given in lower case. The value is
// measured by its length, not by a zero byte.
bool same(const char *value, std::size_t length, const char *word) {
    if (std::strlen(word) != length)
        return false;
    for (std::size_t i = 0; i < length; ++i) {
        char c = value[i] >= 'A' && value[i] <= 'Z' ? char(value[i] - 'A' + 'a') : value[i];
        if (c != word[i])
            return false;
    }
    return true;
}

// Stops at the first byte that is no digit: "12x" gives 12, "-5" gives -5 and "abc" gives 0.
int number(const char *value, std::size_t length) {
    std::size_t at = 0;
    bool negative = false;
    if (at < length && (value[at] == '-' || value[at] == '+'))
        negative = value[at++] == '-';
    long n = 0;
    // Once n has reached 100000000, further digits are passed over, so it stays below 1000000000
    // and fits an int: "12345678901" gives 123456789.
    for (; at < length && value[at] >= '0' && value[at] <= '9'; ++at)
        n = n < 100000000 ? n * 10 + (value[at] - '0') : n;
    return int(negative ? -n : n);
}

// A name and the member it sets. The member pointer is applied to the settings passed to
// set_variable, so the table is tied to no one object.
struct Flag {
    const char *name;
    bool EditorSettings::*field;
};
const Flag FLAGS[] = {
    {"completion-ignore-case", &EditorSettings::completion_ignore_case},
    {"completion-map-case", &EditorSettings::completion_map_case},
    {"show-all-if-ambiguous", &EditorSettings::show_all_if_ambiguous},
    {"show-all-if-unmodified", &EditorSettings::show_all_if_unmodified},
    {"mark-directories", &EditorSettings::mark_directories},
    {"mark-symlinked-directories", &EditorSettings::mark_symlinked_directories},
    {"match-hidden-files", &EditorSettings::match_hidden_files},
    {"page-completions", &EditorSettings::page_completions},
    {"print-completions-horizontally", &EditorSettings::print_completions_horizontally},
    {"visible-stats", &EditorSettings::visible_stats},
    {"colored-stats", &EditorSettings::colored_stats},
    {"colored-completion-prefix", &EditorSettings::colored_completion_prefix},
    {"enable-bracketed-paste", &EditorSettings::enable_bracketed_paste},
    {"revert-all-at-newline", &EditorSettings::revert_all_at_newline},
    {"skip-completed-text", &EditorSettings::skip_completed_text},
    {"echo-control-characters", &EditorSettings::echo_control_characters},
    {"horizontal-scroll-mode", &EditorSettings::horizontal_scroll_mode},
    {"show-mode-in-prompt", &EditorSettings::show_mode_in_prompt},
    {"bind-tty-special-chars", &EditorSettings::bind_tty_special_chars},
};

struct Count {
    const char *name;
    int EditorSettings::*field;
};
const Count COUNTS[] = {
    {"completion-query-items", &EditorSettings::completion_query_items},
    {"completion-prefix-display-length", &EditorSettings::completion_prefix_display_length},
    {"keyseq-timeout", &EditorSettings::keyseq_timeout},
    {"history-size", &EditorSettings::history_size},
};

// The context points at the caller's function pointer, which is set to null once called: the
// screen is made ready before the first message of a read, and later messages follow directly.
void write_message(const char *text, std::size_t length, void *context) {
    auto before = static_cast<void (**)()>(context);
    if (before != nullptr && *before != nullptr) {
        (*before)();
        *before = nullptr;
    }
    write_errors_text(text, length);
}

}  // namespace

// A reference to the live settings, so a caller that holds it sees what a later read changes.
EditorSettings &editor_settings() {
    return settings;
}

// Looks the name up in the two tables, then among the variables that take words or text. The name
// ends with a zero byte, the value need not. False comes back only for a value of bell-style or
// editing-mode that is not known; an unknown name gives true.
bool set_variable(EditorSettings &s, const char *name, const char *value, std::size_t length) {
    for (const Flag &flag : FLAGS)
        if (std::strcmp(name, flag.name) == 0) {
            s.*flag.field = inputrc_boolean(value, length);
            return true;
        }
    for (const Count &count : COUNTS)
        if (std::strcmp(name, count.name) == 0) {
            int n = number(value, length);
            // As readline: a negative count of lines is no limit, and a
            // timeout of 0 or less waits for ever.
            if (std::strcmp(name, "history-size") == 0 && n < 0)
                n = -1;
            // A value without digits counts as 0 and so becomes -1 too.
            if (std::strcmp(name, "keyseq-timeout") == 0 && n <= 0)
                n = -1;
            s.*count.field = n;
            return true;
        }
    if (std::strcmp(name, "bell-style") == 0) {
        // An unknown word leaves the bell as it was.
        if (same(value, length, "none") || same(value, length, "off"))
            s.bell_style = BellStyle::NONE;
        else if (same(value, length, "visible"))
            s.bell_style = BellStyle::VISIBLE;
        else if (same(value, length, "audible") || same(value, length, "on"))
            s.bell_style = BellStyle::AUDIBLE;
        else
            return false;
        return true;
    }
    const struct {
        const char *name;
        char *text;
    } marks[] = {{"vi-ins-mode-string", s.vi_ins_mode_string},
                 {"vi-cmd-mode-string", s.vi_cmd_mode_string},
                 {"emacs-mode-string", s.emacs_mode_string}};
    for (std::size_t i = 0; i < 3; ++i)
        if (std::strcmp(name, marks[i].name) == 0) {
            // A longer mark is cut to leave room for the zero byte.
            std::size_t kept = std::min(length, EditorSettings::MARK_SIZE - 1);
            std::memcpy(marks[i].text, value, kept);
            marks[i].text[kept] = '\0';
            // Marked by place: read_settings (outcome_actions.cpp) goes through its own table of
            // the three marks by the same index, so the two tables must keep one order. A mark not
            // given is not handed on to vi mode there.
            s.marks_given[i] = true;
            return true;
        }
    if (std::strcmp(name, "editing-mode") == 0) {
        // Set before the value is judged, so every word but "vi" turns vi mode off, an unknown one
        // included.
        s.vi_mode = same(value, length, "vi");
        return s.vi_mode || same(value, length, "emacs");
    }
    // readline's others (input-meta and output-meta among them: the input
    // stays 8-bit clean) are taken and change nothing here.
    return true;
}

// Called by the reader for each record it finds. Variables go into the settings at once, so lines
// later in the file are applied over earlier ones; macros and functions are bound in the keymap
// the record names.
bool apply_record(const InputrcRecord &record, void *context) {
    if (record.kind == InputrcKind::VARIABLE)
        return set_variable(settings, record.key, record.value, record.value_length);
    Keymap keymap;
    // The reader's keymaps and those of keymap.h are separate enums, matched here one by one. A
    // binding for a keymap outside these five is dropped without a message.
    switch (record.keymap) {
    case InputrcKeymap::EMACS: keymap = Keymap::EMACS; break;
    case InputrcKeymap::EMACS_META: keymap = Keymap::EMACS_META; break;
    case InputrcKeymap::EMACS_CTLX: keymap = Keymap::EMACS_CTLX; break;
    case InputrcKeymap::VI_COMMAND: keymap = Keymap::VI_COMMAND; break;
    case InputrcKeymap::VI_INSERT: keymap = Keymap::VI_INSERT; break;
    default: return true;
    }
    bool bound;
    if (record.kind == InputrcKind::MACRO) {
        bound = bind_macro(keymap, record.key, record.key_length, record.value, record.value_length);
    } else {
        // A function of readline's that the tool has not leaves the key
        // unbound, ringing as an unbound key does.
        Command command = record.value == nullptr ? Command::UNBOUND : command_named(record.value, record.value_length);
        bound = bind_command(keymap, record.key, record.key_length, command);
    }
    // A binding refused is told to the user with its file and line, and the reading goes on, as
    // the result is true all the same.
    if (!bound) {
        char text[256];
        int n = std::snprintf(text, sizeof text, "mzinspect: %s: line %d: a key sequence longer than %zu bytes\n",
                              record.file, record.line, SEQUENCE_SIZE);
        // snprintf returns the length the whole text would have had, so for a text that was cut,
        // the 255 bytes that fit are written.
        if (n > 0)
            write_message(text, std::size_t(n) < sizeof text ? std::size_t(n) : sizeof text - 1, context);
    }
    return true;
}

// The order matters: the file is read first, as the steps after it depend on the settings it
// leaves, and their bindings must go over the file's own.
void read_init_file(void (*before_messages)()) {
    // Set before anything is read, so init_file_read answers true even where the reading finds
    // nothing.
    read_once = true;
    InputrcReader reader;
    const char *term = std::getenv("TERM");
    reader.term = term != nullptr ? term : "";
    // The mode as it stands before this read; an editing-mode in the file changes settings, not
    // this copy.
    reader.vi_mode = settings.vi_mode;
    reader.on_record = apply_record;
    reader.on_message = write_message;
    // The address of the parameter itself, so that write_message can set it to null after the
    // first message. It holds only until this function returns, which is why the reader is local
    // too.
    reader.context = &before_messages;
    read_users_inputrc(reader);
    // In vi mode readline's emacs keymap takes M-C-j back to vi.
    if (settings.vi_mode)
        bind_command(Keymap::EMACS_META, "\n", 1, Command::VI_EDITING_MODE);
    // Tested after the read, so the file can turn it off for the same read.
    if (settings.bind_tty_special_chars) {
        // Over what the file bound to them, as readline does it.
        TypingKeys keys = typing_keys();
        const struct {
            int key;
            Command command;
        } special[] = {{keys.erase, Command::BACKWARD_DELETE_CHAR},
                       {keys.kill, Command::UNIX_LINE_DISCARD},
                       {keys.erase_word, Command::UNIX_WORD_RUBOUT},
                       {keys.literal_next, Command::QUOTED_INSERT}};
        // In vi-insert too, whose word erase is vi's.
        for (const auto &s : special)
            if (s.key >= 0) {
                char byte = char(s.key);
                // One byte is bound, its length given, so a key that is the zero byte can be
                // passed as well.
                bind_command(Keymap::EMACS, &byte, 1, s.command);
                bool word = s.command == Command::UNIX_WORD_RUBOUT;
                bind_command(Keymap::VI_INSERT, &byte, 1, word ? Command::VI_UNIX_WORD_RUBOUT : s.command);
            }
    }
}

bool init_file_read() {
    return read_once;
}
