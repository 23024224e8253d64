// The editor's one configuration: what the user's inputrc (inputrc.h) sets
// and binds, as readline takes it. The variables that act on a one-line
// prompt are kept here for the parts they act on (Tab's names and screens,
// the bell, the keys' waits, the history, the terminal's paste marks and
// the echo of its signal keys, the line drawn on one row); readline's
// other variables are taken and do nothing. Bindings and macros
// go to the keymap (keymap.h). Read once, when the editor first runs, and
// again on re-read-init-file (C-x C-r).
#ifndef MZINSPECT_SETTINGS_H
#define MZINSPECT_SETTINGS_H

#include <cstddef>

#include "inputrc.h"

enum class BellStyle { NONE, VISIBLE, AUDIBLE };

struct EditorSettings {
    BellStyle bell_style = BellStyle::AUDIBLE;
    bool completion_ignore_case = false;
    bool completion_map_case = false;
    int completion_query_items = 100;
    int completion_prefix_display_length = 0;
    bool show_all_if_ambiguous = false;
    bool show_all_if_unmodified = false;
    bool mark_directories = true;
    bool mark_symlinked_directories = false;
    bool match_hidden_files = true;
    bool page_completions = true;
    bool print_completions_horizontally = false;
    bool visible_stats = false;
    bool colored_stats = false;
    bool colored_completion_prefix = false;
    bool enable_bracketed_paste = true;
    // ms a bound key waits for the rest of a longer sequence; -1 for ever.
    int keyseq_timeout = 500;
    // The tool's choice (doc/choices.md): edits to recalled lines dropped.
    bool revert_all_at_newline = true;
    bool skip_completed_text = false;
    bool echo_control_characters = true;
    // Lines the history keeps at most; -1: as many as its room holds.
    int history_size = -1;
    bool horizontal_scroll_mode = false;
    bool vi_mode = false;
    // The mode's mark before the prompt, and the marks, as the inputrc
    // gives them (vi_setting of vi.h reads their escapes).
    bool show_mode_in_prompt = false;
    static constexpr std::size_t MARK_SIZE = 64;
    char vi_ins_mode_string[MARK_SIZE] = "";
    char vi_cmd_mode_string[MARK_SIZE] = "";
    char emacs_mode_string[MARK_SIZE] = "";
    bool marks_given[3] = {};
    // The terminal's own erase, kill, word erase and literal-next keys bound
    // to readline's functions for them after the file, as readline binds them.
    bool bind_tty_special_chars = true;
};

// The settings in force (readline's defaults until a file sets them).
EditorSettings &editor_settings();

// One `set NAME VALUE` (NAME as readline spells it): false for a value
// readline would not take.
bool set_variable(EditorSettings &settings, const char *name, const char *value, std::size_t length);

// The user's inputrc read and applied: its messages to standard error.
// Once, when the editor first runs; re-read-init-file reads it again over
// what it bound before, as readline does.
// before_messages, where not null, is called before the first message.
void read_init_file(void (*before_messages)());
bool init_file_read();

// The records of a read applied to the keymap and the settings, for a test
// that reads bytes (read_inputrc_bytes) with this receiver.
bool apply_record(const InputrcRecord &record, void *context);

#endif
