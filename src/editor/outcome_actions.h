// What the editor's loop does with each key's outcome (edit_state.h's
// Outcome) beyond the line itself: the work that needs the screen
// (completion and its lists, the screen cleared, the functions listed),
// the inputrc read again, and whether the line is done. One step, taken after each key alike by the loop (line_editor.cpp)
// and by the tests, so that a test of keys runs the loop's own code.
#ifndef MZINSPECT_OUTCOME_ACTIONS_H
#define MZINSPECT_OUTCOME_ACTIONS_H

struct EditState;
struct Screen;
enum class Outcome;

// How a key left the line: still being edited; Enter; Ctrl-D on an empty
// line or the end of input; or a line that cannot grow while more of it
// is typed (a paste longer than the line), whose finished words are then
// handed on.
enum class LineEnd { GOES_ON, ENTERED, INPUT_ENDED, LINE_FULL };

// What the loop keeps from one key to the next.
struct KeyMemory {
    bool after_idle_tab = false;  // a Tab that changed nothing: the next lists
    bool after_menu = false;      // menu-complete's choice, which the next replaces
};

// The inputrc read (again, where its settings are already read), and what
// it sets for the terminal and vi mode; before_messages, where not null,
// makes room for the file's messages on the screen.
void read_settings(EditState &state, void (*before_messages)());

// One key's outcome acted on: the screen's work done, drawing the line by
// draw_line where it must be drawn first.
LineEnd act_on(EditState &state, Screen &screen, Outcome outcome, KeyMemory &memory, void (*draw_line)());

#endif
