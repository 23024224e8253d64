// The drawing of the edit line; see drawing.h.
#include "drawing.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "editor_terminal.h"

namespace {

// The bytes gathered for one drawing.
struct Drawing {
    char *out;
    std::size_t length = 0;

    void add(const char *text, std::size_t size) {
        if (length + size < DRAWING_SIZE) {
            std::memcpy(out + length, text, size);
            length += size;
        }
    }
    void add(const char *text) { add(text, std::strlen(text)); }
    void move(const char *format, int count) {
        char text[32];
        std::snprintf(text, sizeof text, format, count);
        add(text);
    }
    // The characters of text as the terminal shows them (typed_names.h);
    // whether the last was shown as itself.
    bool add_shown(const char *text, std::size_t size) {
        bool whole = true;
        for (std::size_t at = 0, step; at < size; at += step) {
            step = character_length(text + at, size - at);
            length += escape_name(text + at, step, out + length, DRAWING_SIZE - length);
            whole = shown_character(text + at, step) != 0;
        }
        return whole;
    }
};

// readline's marks in a prompt around what takes no room on the screen (a
// terminal's sequences in a vi mode string): not written, and what they
// hold not counted.
constexpr char NO_ROOM_START = '\x01', NO_ROOM_END = '\x02';

void add_prompt(Drawing &drawing, const char *prompt) {
    for (const char *at = prompt; *at != 0; ++at)
        if (*at != NO_ROOM_START && *at != NO_ROOM_END)
            drawing.add(at, 1);
}

void advance_prompt(const char *prompt, int columns, int *row, int *column) {
    bool counted = true;
    const char *start = prompt;
    for (const char *at = prompt;; ++at) {
        if (*at != 0 && *at != NO_ROOM_START && *at != NO_ROOM_END)
            continue;
        if (counted)
            advance(start, std::size_t(at - start), columns, row, column);
        if (*at == 0)
            return;
        counted = *at == NO_ROOM_END;
        start = at + 1;
    }
}

// Only the end of the line is new, and the cursor was and is at the end.
bool only_added_to(const Screen &screen, const char *prompt, const Line &line, int columns) {
    return screen.drawn && screen.last_whole && screen.columns == columns && line.cursor == line.length &&
           screen.cursor_row == screen.last_row && screen.cursor_column == screen.end_column &&
           line.length >= screen.length &&
           std::strcmp(screen.prompt, prompt) == 0 && std::memcmp(screen.text, line.text, screen.length) == 0;
}

// The same prompt and line as drawn: only the cursor may have moved.
bool only_moved(const Screen &screen, const char *prompt, const Line &line, int columns) {
    return screen.drawn && screen.columns == columns && line.length == screen.length &&
           std::strcmp(screen.prompt, prompt) == 0 && std::memcmp(screen.text, line.text, line.length) == 0;
}

// Where the cursor at `cursor` stands: rows below the prompt's first, and
// its column; at the right edge, the start of the next row, as drawn.
void cursor_place(const char *prompt, const Line &line, int columns, int *row, int *column) {
    *row = *column = 0;
    advance_prompt(prompt, columns, row, column);
    advance(line.text, line.cursor, columns, row, column);
    if (*column == columns) {
        ++*row;
        *column = 0;
    }
}

// A line that ends at the right edge leaves the terminal waiting to wrap;
// a blank wraps it, and CR takes the cursor back to the next row's start,
// where it is. (A line end would do as much, but a terminal that reflows
// its lines on a resize would take the rows after it for a line of their
// own, and the drawing would no longer be where it was drawn.)
void end_at_edge(Screen &screen, Drawing &drawing, int *end_row, int *end_column, int columns) {
    screen.ended_at_row_start = *end_column == columns;
    if (screen.ended_at_row_start) {
        drawing.add(" \r");
        ++*end_row;
        *end_column = 0;
    }
}

// The first column shown of prompt and line together, the cursor at column
// `cursor` of them on a character `under` columns wide, the last drawing's
// first `last`, in a window of `room` columns (the last one left out), as
// readline scrolls them: where the character under the cursor would pass
// the window's last column of text, two thirds of the window before the
// cursor; where the cursor comes to the '<' or before it, the start of the
// third it is in; the window's start wherever the cursor would stand on the
// first screenful.
int scrolled_margin(int last, int cursor, int under, int room) {
    int third = std::max(1, room / 3);
    if (cursor + under - 1 - last > room - 2)
        return std::max(0, cursor - 2 * third);
    if (cursor < room - 2)
        return 0;
    if (cursor - last < 1)
        return (cursor - 1) / third * third;
    return last;
}

// The characters of text that fall whole between the columns first and
// end (not included) of prompt and line together, the parts of one cut by
// either edge as blanks; *x, the column text begins at, moved past it. The
// prompt goes out as it is, the line's characters as the terminal shows
// them.
void add_in_window(Drawing &drawing, const char *text, std::size_t length, bool is_line, int first, int end, int *x) {
    for (std::size_t at = 0, step; at < length; at += step) {
        step = character_length(text + at, length - at);
        int width = character_width(text + at, step);
        if (*x >= first && *x + width <= end) {
            if (is_line)
                drawing.add_shown(text + at, step);
            else
                drawing.add(text + at, step);
        } else {
            for (int column = std::max(*x, first); column < std::min(*x + width, end); ++column)
                drawing.add(" ");
        }
        *x += width;
    }
}

}  // namespace

void advance(const char *text, std::size_t length, int columns, int *row, int *column) {
    for (std::size_t at = 0, step; at < length; at += step) {
        step = character_length(text + at, length - at);
        int width = character_width(text + at, step);
        if (*column + width > columns) {
            ++*row;
            *column = 0;
        }
        *column += width;
    }
}

std::size_t draw(Screen &screen, const char *prompt, const Line &line, int columns, char *out) {
    Drawing drawing{out};
    if (only_added_to(screen, prompt, line, columns)) {
        const char *added = line.text + screen.length;
        std::size_t added_length = line.length - screen.length;
        if (added_length > 0)
            screen.last_whole = drawing.add_shown(added, added_length);
        int end_row = screen.last_row, end_column = screen.end_column;
        advance(added, added_length, columns, &end_row, &end_column);
        if (added_length > 0)
            end_at_edge(screen, drawing, &end_row, &end_column, columns);
        std::memcpy(screen.text + screen.length, added, added_length);
        screen.length = line.length;
        screen.cursor_row = screen.last_row = end_row;
        screen.cursor_column = screen.end_column = end_column;
        return drawing.length;
    }
    if (only_moved(screen, prompt, line, columns)) {
        int row, column;
        cursor_place(prompt, line, columns, &row, &column);
        if (row == screen.cursor_row && column == screen.cursor_column)
            return 0;
        if (row < screen.cursor_row)
            drawing.move("\x1b[%dA", screen.cursor_row - row);
        else if (row > screen.cursor_row)
            drawing.move("\x1b[%dB", row - screen.cursor_row);
        drawing.add("\r");
        if (column > 0)
            drawing.move("\x1b[%dC", column);
        screen.cursor_row = row;
        screen.cursor_column = column;
        return drawing.length;
    }
    if (screen.cursor_row > 0)
        drawing.move("\x1b[%dA", screen.cursor_row);
    drawing.add("\r");
    add_prompt(drawing, prompt);
    bool whole = drawing.add_shown(line.text, line.length) || line.length == 0;
    int end_row = 0, end_column = 0;
    advance_prompt(prompt, columns, &end_row, &end_column);
    int cursor_row = end_row, cursor_column = end_column;
    advance(line.text, line.cursor, columns, &cursor_row, &cursor_column);
    // The line's end from the cursor on, not from the prompt's end: a line
    // that wraps, or ends at the edge, ends rows below the prompt.
    end_row = cursor_row;
    end_column = cursor_column;
    advance(line.text + line.cursor, line.length - line.cursor, columns, &end_row, &end_column);
    end_at_edge(screen, drawing, &end_row, &end_column, columns);
    if (cursor_column == columns) {
        ++cursor_row;
        cursor_column = 0;
    }
    drawing.add("\x1b[J");
    if (end_row > cursor_row)
        drawing.move("\x1b[%dA", end_row - cursor_row);
    drawing.add("\r");
    if (cursor_column > 0)
        drawing.move("\x1b[%dC", cursor_column);
    screen.cursor_row = cursor_row;
    screen.cursor_column = cursor_column;
    screen.last_row = end_row;
    // Kept for a drawing that adds to this one, or moves its cursor.
    std::size_t prompt_length = std::strlen(prompt);
    screen.drawn = prompt_length < sizeof screen.prompt;
    if (screen.drawn) {
        std::memcpy(screen.prompt, prompt, prompt_length + 1);
        std::memcpy(screen.text, line.text, line.length);
        screen.length = line.length;
        screen.columns = columns;
        screen.end_column = end_column;
        screen.last_whole = whole;
    }
    return drawing.length;
}

std::size_t draw_scrolled(Screen &screen, const char *prompt, const Line &line, int columns, char *out) {
    Drawing drawing{out};
    std::size_t prompt_length = std::strlen(prompt);
    // The columns of prompt and line on one row as wide as any line.
    constexpr int UNBOUNDED = 1 << 30;
    int row = 0, cursor = 0;
    advance(prompt, prompt_length, UNBOUNDED, &row, &cursor);
    advance(line.text, line.cursor, UNBOUNDED, &row, &cursor);
    int width = cursor, under = 1;
    if (line.cursor < line.length) {
        const char *at = line.text + line.cursor;
        under = character_width(at, character_length(at, line.length - line.cursor));
    }
    advance(line.text + line.cursor, line.length - line.cursor, UNBOUNDED, &row, &width);
    int room = std::max(1, columns - 1);
    int margin = scrolled_margin(screen.left_margin, cursor, under, room);
    if (screen.cursor_row > 0)
        drawing.move("\x1b[%dA", screen.cursor_row);
    drawing.add("\r");
    if (margin > 0)
        drawing.add("<");
    int first = margin > 0 ? margin + 1 : 0, end = margin + room - 1, x = 0;
    add_in_window(drawing, prompt, prompt_length, false, first, end, &x);
    add_in_window(drawing, line.text, line.length, true, first, end, &x);
    if (width > end)
        drawing.add(">");
    drawing.add("\x1b[J\r");
    if (cursor > margin)
        drawing.move("\x1b[%dC", cursor - margin);
    screen = Screen{};
    screen.cursor_column = cursor - margin;
    screen.left_margin = margin;
    return drawing.length;
}

void resized(Screen &screen) {
    screen.drawn = false;
}

std::size_t leave_drawing(Screen &screen, char *out, std::size_t size) {
    std::size_t length = 0;
    if (screen.last_row > screen.cursor_row)
        length = std::size_t(std::snprintf(out, size, "\x1b[%dB", screen.last_row - screen.cursor_row));
    out[length++] = screen.ended_at_row_start ? '\r' : '\n';
    screen = Screen{};
    return length;
}
