// What the editor's loop does with a key's outcome; see outcome_actions.h.
#include "outcome_actions.h"

#include <cstring>

#include "completion_screen.h"
#include "edit_state.h"
#include "editor_terminal.h"
#include "keymap.h"
#include "settings.h"
#include "vi.h"

void read_settings(EditState &state, void (*before_messages)()) {
    read_init_file(before_messages);
    const EditorSettings &settings = editor_settings();
    mark_pastes(settings.enable_bracketed_paste);
    echo_signal_keys(settings.echo_control_characters);
    // What vi mode takes of the file: its editing mode, and the mode's mark
    // in the prompt (the marks as the file gives them, escapes and all).
    ViState &vi = state.vi;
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

namespace {

// Where the inputrc read again has a fault to tell: below the line, which
// is then drawn anew under the messages. The screen is the loop's one.
Screen *messages_screen = nullptr;
void leave_for_messages() {
    leave_line(*messages_screen);
    *messages_screen = Screen{};
}

}  // namespace

LineEnd act_on(EditState &state, Screen &screen, Outcome outcome, KeyMemory &memory, void (*draw_line)()) {
    bool idle_tab = false;
    switch (outcome) {
    case Outcome::GOES_ON:
    case Outcome::MORE:
    case Outcome::PASTE_BEGINS:
    case Outcome::PASTE_ENDS: break;
    case Outcome::ENTERED:
        draw_line();
        leave_line(screen);
        return LineEnd::ENTERED;
    case Outcome::INPUT_ENDED:
        draw_line();
        return LineEnd::INPUT_ENDED;
    case Outcome::LINE_FULL:
        draw_line();
        leave_line(screen);
        return LineEnd::LINE_FULL;
    case Outcome::COMPLETE: idle_tab = !complete(state, screen, memory.after_idle_tab, draw_line); break;
    case Outcome::LIST_COMPLETIONS: list_completions(state, screen, draw_line); break;
    case Outcome::INSERT_COMPLETIONS: insert_completions(state); break;
    case Outcome::CLEAR_SCREEN:
        write_text("\x1b[H\x1b[2J");
        screen = Screen{};
        break;
    case Outcome::READ_INIT_FILE:
        messages_screen = &screen;
        read_settings(state, leave_for_messages);
        break;
    case Outcome::MENU_COMPLETE:
    case Outcome::MENU_COMPLETE_BACKWARD:
        menu_complete(state, memory.after_menu, outcome == Outcome::MENU_COMPLETE_BACKWARD);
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
        memory.after_menu = outcome == Outcome::MENU_COMPLETE || outcome == Outcome::MENU_COMPLETE_BACKWARD;
    memory.after_idle_tab = idle_tab;
    return LineEnd::GOES_ON;
}
