// The loop of the line editor, and the plain reading of lines where the
// terminal cannot move its cursor; see line_editor.h. The editor's state,
// the screen's and the line being handed on are the one process-wide each.
#include "line_editor.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "completion.h"
#include "completion_screen.h"
#include "drawing.h"
#include "edit_state.h"
#include "editor_terminal.h"
#include "keys.h"
#include "settings.h"
#include "vi.h"

namespace {

// The editor's state and the screen's, made when the first line is read:
// a run that reads none (a batch from a pipe or a file) then leaves their
// pages, some 700 KiB that a line mostly never uses, untouched.
struct Editor {
    EditState state;
    Screen screen;
};
alignas(Editor) unsigned char editor_storage[sizeof(Editor)];
Editor *made_editor = nullptr;
Editor &editor() {
    if (made_editor == nullptr)
        made_editor = new (editor_storage) Editor();
    return *made_editor;
}
const char *prompt = "";

// How the reading of a line ended: Enter; Ctrl-D on an empty line or the end
// of input; or a line that cannot grow while more of it is typed (a paste
// longer than the line), whose finished words are then handed on.
enum LineEnd { ENTERED, INPUT_ENDED, LINE_FULL };

void draw_line() {
    static char drawn[DRAWING_SIZE];
    EditState &state = editor().state;
    Screen &screen = editor().screen;
    write_screen(drawn, draw(screen, shown_prompt(state, prompt), state.line, terminal_columns(), drawn));
}

// After a resize or Ctrl-Z and fg the screen is not what was drawn.
void redraw_anew() {
    if (!terminal_edits())
        return;
    resized(editor().screen);
    draw_line();
}

// Where the inputrc read again has a fault to tell: below the line, which
// is then drawn anew under the messages.
void leave_for_messages() {
    leave_line(editor().screen);
    editor().screen = Screen{};
}

// The inputrc read (again), and what it sets for the terminal.
void read_settings(void (*before_messages)()) {
    read_init_file(before_messages);
    const EditorSettings &settings = editor_settings();
    mark_pastes(settings.enable_bracketed_paste);
    // What vi mode takes of the file: its editing mode, and the mode's mark
    // in the prompt (the marks as the file gives them, escapes and all).
    ViState &vi = editor().state.vi;
    vi.on = settings.vi_mode;
    vi.command = false;
    vi.show_mode = settings.show_mode_in_prompt;
    const struct {
        const char *name;
        const char *text;
    } marks[] = {{"vi-ins-mode-string", settings.vi_ins_mode_string},
                 {"vi-cmd-mode-string", settings.vi_cmd_mode_string},
                 {"emacs-mode-string", settings.emacs_mode_string}};
    for (std::size_t i = 0; i < 3; ++i)
        if (settings.marks_given[i])
            (void)vi_setting(vi, marks[i].name, std::strlen(marks[i].name), marks[i].text, std::strlen(marks[i].text));
}

// Reads keys until Enter, Ctrl-D on an empty line or the end of input, or a
// full line, drawing the line whenever all keys that came are taken. The
// line begins with what a full line left over, if anything.
LineEnd edit_line() {
    EditState &state = editor().state;
    Screen &screen = editor().screen;
    start_line(state);
    screen = Screen{};
    set_redraw(redraw_anew);
    KeySource keys = terminal_keys();
    bool after_idle_tab = false, after_menu = false;
    if (!init_file_read())
        read_settings(nullptr);
    for (;;) {
        if (!keys_pending() && !reads_again(state)) {
            draw_line();
            if (!wait_for_keys(-1))
                return INPUT_ENDED;
        }
        Outcome outcome = take_key(state, keys);
        bool idle_tab = false;
        switch (outcome) {
        case Outcome::GOES_ON:
        case Outcome::MORE:
        case Outcome::PASTE_BEGINS:
        case Outcome::PASTE_ENDS: break;
        case Outcome::ENTERED:
            draw_line();
            leave_line(screen);
            return ENTERED;
        case Outcome::INPUT_ENDED:
            draw_line();
            return INPUT_ENDED;
        case Outcome::LINE_FULL:
            draw_line();
            leave_line(screen);
            return LINE_FULL;
        case Outcome::COMPLETE: idle_tab = !complete(state, screen, after_idle_tab, draw_line); break;
        case Outcome::LIST_COMPLETIONS: list_completions(state, screen, draw_line); break;
        case Outcome::INSERT_COMPLETIONS: insert_completions(state); break;
        case Outcome::LITERAL_NEXT: insert_literal(state, next_byte(-1)); break;
        case Outcome::CLEAR_SCREEN:
            write_text("\x1b[H\x1b[2J");
            screen = Screen{};
            break;
        case Outcome::READ_INIT_FILE: read_settings(leave_for_messages); break;
        case Outcome::MENU_COMPLETE:
        case Outcome::MENU_COMPLETE_BACKWARD:
            menu_complete(state, after_menu, outcome == Outcome::MENU_COMPLETE_BACKWARD);
            break;
        case Outcome::DUMP_FUNCTIONS:
        case Outcome::DUMP_FUNCTIONS_AS_INPUTRC:
            leave_line(screen);
            write_text("\n");
            dump_functions(keymap_in_force(state.vi), outcome == Outcome::DUMP_FUNCTIONS_AS_INPUTRC, write_screen);
            screen = Screen{};
            break;
        }
        // menu-complete goes on from the choice it put in only at once (the
        // bytes of a key's sequence between are no key).
        if (outcome != Outcome::MORE)
            after_menu = outcome == Outcome::MENU_COMPLETE || outcome == Outcome::MENU_COMPLETE_BACKWARD;
        if (state.bell && editor_settings().bell_style == BellStyle::AUDIBLE)
            ring_bell();
        after_idle_tab = idle_tab;
    }
}

// ---- Lines as typed, where the terminal cannot move its cursor ----

// The terminal's own keys for these (VERASE and so on), and the usual ones.
bool is_key(int c, int found, int usual) {
    return c == usual || c == found;
}

// Takes the characters from `from` to the line's end off the screen and
// the line: a backspace, a blank and a backspace a column.
void rub_out(Line &line, std::size_t from) {
    for (std::size_t at = from, step; at < line.length; at += step) {
        step = character_length(line.text + at, line.length - at);
        bool wide = shown_character(line.text + at, step) != 0 && character_width(line.text + at, step) == 2;
        if (wide)
            echo_typed("\b\b  \b\b", 6);
        else
            echo_typed("\b \b", 3);
    }
    line.length = line.cursor = from;
}

// Without cursor movement: each key added at the end and echoed, Backspace
// (whole characters), Ctrl-U and Ctrl-W as the terminal's own line mode
// has them, and no escape sequence. The terminal stays out of its own line
// mode, so that a line of any length is read and keys typed while a pass
// prints are not echoed into it.
LineEnd type_line() {
    Line &line = editor().state.line;
    TypingKeys found = typing_keys();
    line.cursor = line.length;
    for (;;) {
        int c = next_byte(-1);
        if (c == NO_KEY)
            return line.length > 0 ? ENTERED : INPUT_ENDED;
        if (c == '\r' || c == '\n') {
            echo_typed("\n", 1);
            return ENTERED;
        } else if (is_key(c, found.end_of_input, CTRL_D) || c == 0) {
            // A zero byte is the end-of-file mark of a Ctrl-D typed before
            // the program took the terminal, as its line mode leaves it.
            if (line.length == 0)
                return INPUT_ENDED;
        } else if (is_key(c, found.erase, RUBOUT) || c == 0x08) {
            if (line.length > 0)
                rub_out(line, previous_character(line, line.length));
        } else if (is_key(c, found.kill, CTRL_U)) {
            rub_out(line, 0);
        } else if (is_key(c, found.erase_word, CTRL_W)) {
            rub_out(line, spaced_word_before(line, line.length));
        } else if (c == '\t' || (c >= 0x20 && c != 0x7F)) {
            if (line.length + 1 >= LINE_SIZE) {
                put_back();
                return LINE_FULL;
            }
            line.text[line.length++] = char(c);
            line.cursor = line.length;
            // A tab as one blank, so that Backspace takes it off whole.
            echo_typed(c == '\t' ? " " : &line.text[line.length - 1], 1);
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
std::size_t finished_words(const Line &line) {
    std::size_t last_word = word_to_complete(line.text, line.length, line.length).start;
    return last_word > 0 ? last_word : line.length;
}

}  // namespace

std::size_t read_edited_line(const char *shown, char *buffer, std::size_t size) {
    EditState &state = editor().state;
    Line &line = state.line;
    if (!hand_on.on) {
        if (shown != nullptr)
            prompt = shown;
        LineEnd end = terminal_edits() ? edit_line() : type_line();
        if (end == INPUT_ENDED)
            return 0;
        if (end == ENTERED)
            remember_line(state);
        hand_on.length = end == ENTERED ? line.length : finished_words(line);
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
