// The edit line on the screen: the prompt and the line wrapped over as many
// rows as they need, the rest of the screen below cleared, and the cursor
// put where it is in the line, so that every character of the line is on
// the screen, the one under the cursor included, and stays there after
// Enter. From the state of the screen, the line and the window's width to
// the bytes that bring the screen there; what a drawing left is kept, so
// that a character typed at the end of the line writes that character, and
// a key that only moves the cursor writes the move.
#ifndef MZINSPECT_DRAWING_H
#define MZINSPECT_DRAWING_H

#include <cstddef>

#include "line.h"

// What the last drawing left on the screen.
struct Screen {
    // Where the terminal's cursor is: rows below the prompt's first row;
    // and how many rows the drawing took below that first row.
    int cursor_row = 0;
    int cursor_column = 0;
    int last_row = 0;
    // The last drawing ended on a row of its own (the line filled the row
    // before): Enter needs no line end of its own then.
    bool ended_at_row_start = false;
    // What was drawn, for a drawing that only adds to it: the window's
    // width, the prompt, the line and where its end stands; whether the
    // line's last character was shown as itself (one shown as \xHH may be
    // the start of a character still being typed).
    bool drawn = false;
    int columns = 0;
    char prompt[1024];
    char text[LINE_SIZE];
    std::size_t length = 0;
    int end_column = 0;
    bool last_whole = true;
    // The first column of the prompt and line that a scrolled drawing
    // showed (draw_scrolled).
    int left_margin = 0;
};

// Room enough for the drawing of any line: each byte at most four (\xHH),
// the prompt and the moves.
constexpr std::size_t DRAWING_SIZE = LINE_SIZE * 4 + 2048;

// The bytes (into out, DRAWING_SIZE bytes) that draw the prompt and the
// line, a window `columns` wide; their length.
std::size_t draw(Screen &screen, const char *prompt, const Line &line, int columns, char *out);

// The same on one row, as readline's horizontal-scroll-mode has it: the
// prompt and the line scrolled sideways by a third of the window at a time,
// so that the cursor stays inside it, a '<' in the first column where the
// start is cut, a '>' before the last where the end is; the last column is
// never written. A wide character cut by either edge shows as blanks.
std::size_t draw_scrolled(Screen &screen, const char *prompt, const Line &line, int columns, char *out);

// After the window's size changed (once or several times since the last
// drawing): the next drawing draws all anew, from the row that the
// prompt's first row was drawn on, as readline does. On a terminal that
// keeps its rows (xterm) that is where the prompt is; one that reflows
// them (tmux, VTE) has moved the cursor with its character, and a drawing
// from the rows as drawn leaves fewer copies of a line that narrowing
// wrapped than any guess of the reflow, whose rows the terminals count
// each their own way. After a widening it may start above the prompt.
void resized(Screen &screen);

// The bytes that take the cursor below the drawn line, to the start of the
// row after its last, for what is written after it (a list of choices, the
// next output); the screen then holds no drawing (leave_line of
// completion_screen.h writes them).
std::size_t leave_drawing(Screen &screen, char *out, std::size_t size);

// The row and column after text of `length` bytes that starts at row,
// column, in a window `columns` wide; a character too wide for the rest of
// a row begins the next, as terminals put it.
void advance(const char *text, std::size_t length, int columns, int *row, int *column);

#endif
