// The loop of the line editor, and the plain reading of lines where the
// terminal cannot move its cursor; see line_editor.h. The editor's state,
// the screen's and the line being handed on are the one process-wide each.
#include "line_editor.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "completion.h"
#include "drawing.h"
#include "edit_state.h"
#include "editor_terminal.h"
#include "keys.h"
#include "outcome_actions.h"
#include "settings.h"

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

void draw_line() {
    static char drawn[DRAWING_SIZE];
    EditState &state = editor().state;
    Screen &screen = editor().screen;
    const char *shown = shown_prompt(state, prompt);
    bool scrolled = editor_settings().horizontal_scroll_mode;
    write_screen(drawn, scrolled ? draw_scrolled(screen, shown, state.line, terminal_columns(), drawn)
                                 : draw(screen, shown, state.line, terminal_columns(), drawn));
}

// After a resize or Ctrl-Z and fg the screen is not what was drawn.
void redraw_anew() {
    if (!terminal_edits())
        return;
    resized(editor().screen);
    draw_line();
}

// Reads keys until the line ends (outcome_actions.h), drawing the line
// whenever all keys that came are taken. The line begins with what a full
// line left over, if anything.
LineEnd edit_line() {
    EditState &state = editor().state;
    Screen &screen = editor().screen;
    start_line(state);
    screen = Screen{};
    set_redraw(redraw_anew);
    KeySource keys = terminal_keys();
    KeyMemory memory;
    if (!init_file_read())
        read_settings(state, nullptr);
    echo_signal_keys(editor_settings().echo_control_characters);
    for (;;) {
        if (!keys_pending() && !reads_again(state)) {
            draw_line();
            if (!wait_for_keys(-1))
                return LineEnd::INPUT_ENDED;
        }
        LineEnd end = act_on(state, screen, take_key(state, keys), memory, draw_line);
        if (end != LineEnd::GOES_ON)
            return end;
        if (state.bell && editor_settings().bell_style == BellStyle::AUDIBLE)
            ring_bell();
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
            return line.length > 0 ? LineEnd::ENTERED : LineEnd::INPUT_ENDED;
        if (c == '\r' || c == '\n') {
            echo_typed("\n", 1);
            return LineEnd::ENTERED;
        } else if (is_key(c, found.end_of_input, CTRL_D) || c == 0) {
            // A zero byte is the end-of-file mark of a Ctrl-D typed before
            // the program took the terminal, as its line mode leaves it.
            if (line.length == 0)
                return LineEnd::INPUT_ENDED;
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
                return LineEnd::LINE_FULL;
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
        // As readline echoes them only while it reads a line: not while a
        // report prints.
        echo_signal_keys(false);
        if (end == LineEnd::INPUT_ENDED)
            return 0;
        if (end == LineEnd::ENTERED)
            remember_line(state);
        hand_on.length = end == LineEnd::ENTERED ? line.length : finished_words(line);
        hand_on.line_end = end == LineEnd::ENTERED;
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
