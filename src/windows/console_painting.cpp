// The output at the console; see console_painting.h.
//
// Where the console is coloured through its attributes, a run of text in
// each style would be a write and a change of attributes, each a call that
// the console answers, and slow (under Wine 150 reports took some hundred
// times as long as with sequences). So the text goes out in one write in
// the attributes found, and the attributes of its cells are painted over it
// in one call: the cells laid out as the console lays them out (a line end
// goes to the next row, a full row wraps, a wide character takes the cells
// that the console gives it, one or two, learnt from where its cursor
// ends), moved up as far as the write scrolled the buffer. The painting
// runs to the end of the last row the write reaches, in the attributes
// found where no character stands: the rows that a write scrolls in are
// filled by the console in attributes of its own (Wine's in 07, whatever
// the attributes set), and a row's end is never left in a colour no style
// meant. Where no layout ends where the cursor did, the text keeps the
// attributes found.
#include "console_painting.h"

#include <algorithm>
#include <string_view>

#include "console_events.h"
#include "console_text.h"
#include "gbk.h"
#include "styles.h"

namespace {

constexpr std::size_t MOST_SHOWN = 4096;
constexpr std::size_t MOST_CELLS = 1 << 17;

// The console as it was found at start, and how its styles show there.
struct FoundConsole {
    bool by_attributes = false, with_sequences = false;
    WORD attributes = 0;
    WORD styles[STYLE_COUNT] = {};
    // The buffer's size, for how many rows a write may take.
    int width = 80, height = 25;
} found;

// What the writes know of the console's cursor and layout.
struct Cursor {
    // The column it is at, for expanding tabs.
    int column = 0;
    // The cells a wide character takes here, 0 until a write has shown it.
    int wide_cells = 0;
    // The console as the last painted write left it, while nothing else
    // has moved its cursor (known): one call less a write.
    CONSOLE_SCREEN_BUFFER_INFO last_written{};
    bool known = false;
    // Where a write ended is asked of the console (a call that takes as
    // long as the write, under Wine) until a write's layout has matched
    // where the console put its cursor, and then only every CHECK_EVERY
    // writes, should the buffer have been resized; between, the layout's
    // own end stands for it.
    bool layout_matched = false;
    int writes_unchecked = 0;
} cursor;
constexpr int CHECK_EVERY = 8;

// The units of the write being gathered, each unit's attributes and
// whether it is a wide character, and the attributes of the style written
// last, for the text after it.
struct Gathered {
    wchar_t units[MOST_SHOWN + 16];
    WORD attributes[MOST_SHOWN + 16];
    bool wides[MOST_SHOWN + 16];
    std::size_t count = 0, line_ends = 0;
    WORD wanted = 0;
} gathered;
// The attributes of the cells a write is painted in.
WORD cell_attributes[MOST_CELLS];

// A write's text: its units, and each one's attributes and width.
struct Units {
    const wchar_t *text;
    const WORD *attributes;
    const bool *wides;
    std::size_t count;
};

Units part_of(const Units &units, std::size_t from, std::size_t count) {
    return Units{units.text + from, units.attributes + from, units.wides + from, count};
}

// Where a write's text ends: rows down from the row it began on, and the
// column.
struct Layout {
    int rows, column;
};

// The text laid out from the cell `start` of a row `width` columns wide,
// its wide units taking `wide` cells; with cells (room of them), the
// attributes of each cell from `start` to the end of the last row reached,
// the found ones where no character stands.
Layout lay_out(const Units &units, int start, int width, int wide, WORD *cells, std::size_t room) {
    int x = start, y = 0;
    std::size_t filled = 0;
    auto fill_to = [&](std::size_t end, WORD attributes) {
        for (; cells != nullptr && filled < end && filled < room; ++filled)
            cells[filled] = attributes;
    };
    for (std::size_t i = 0; i < units.count; ++i) {
        if (units.text[i] == L'\r' || units.text[i] == L'\n') {
            x = units.text[i] == L'\r' ? 0 : x;
            y += units.text[i] == L'\n' ? 1 : 0;
            continue;
        }
        int taken = units.wides[i] ? wide : 1;
        if (x + taken > width) {
            x = 0;
            ++y;
        }
        std::size_t at = std::size_t(y) * std::size_t(width) + std::size_t(x) - std::size_t(start);
        fill_to(at, found.attributes);
        fill_to(at + std::size_t(taken), units.attributes[i]);
        x += taken;
        if (x >= width) {
            x = 0;
            ++y;
        }
    }
    fill_to(std::size_t(y + 1) * std::size_t(width) - std::size_t(start), found.attributes);
    return Layout{y, x};
}

// Asks the console where a write that began as `before` says ended, and
// learns from it which layout the console follows. False where none ends
// there, or where both would and the wide characters' cells are not known.
bool ask_where_it_ended(const Units &units, const CONSOLE_SCREEN_BUFFER_INFO &before, bool has_wide, int *wide,
                        COORD *end) {
    cursor.writes_unchecked = 0;
    cursor.layout_matched = false;
    CONSOLE_SCREEN_BUFFER_INFO after;
    if (!GetConsoleScreenBufferInfo(console_output, &after))
        return false;
    cursor.last_written = after;
    cursor.known = true;
    *end = after.dwCursorPosition;
    COORD start = before.dwCursorPosition;
    int matches = 0;
    for (int cells = 1; cells <= 2; ++cells) {
        if (cursor.wide_cells != 0 && cells != cursor.wide_cells)
            continue;
        Layout layout = lay_out(units, start.X, before.dwSize.X, cells, nullptr, 0);
        // A write that ends on the last row may have scrolled the buffer.
        int last_row = start.Y + layout.rows;
        if (layout.column == end->X &&
            (last_row == end->Y || (end->Y == before.dwSize.Y - 1 && last_row > end->Y))) {
            *wide = cells;
            ++matches;
        }
    }
    if (matches == 0 || (matches == 2 && has_wide))
        return false;
    cursor.layout_matched = true;
    if (has_wide)
        cursor.wide_cells = *wide;
    return true;
}

// Paints the cells laid out (cell_attributes) of a write that began as
// `before` says and ended at `end`; the cells of the rows scrolled out of
// the buffer are gone.
void paint(const CONSOLE_SCREEN_BUFFER_INFO &before, Layout layout, COORD end) {
    int width = before.dwSize.X;
    COORD start = before.dwCursorPosition;
    std::size_t cells = std::size_t(layout.rows + 1) * std::size_t(width) - std::size_t(start.X);
    if (cells > MOST_CELLS)
        return;
    int scrolled = start.Y + layout.rows - end.Y;
    long first = long(start.Y - scrolled) * width + start.X;
    std::size_t skipped = first < 0 ? std::size_t(-first) : 0;
    first += long(skipped);
    DWORD painted = 0;
    if (skipped < cells)
        WriteConsoleOutputAttribute(console_output, cell_attributes + skipped, DWORD(cells - skipped),
                                    COORD{SHORT(first % width), SHORT(first / width)}, &painted);
}

bool write_painted(HANDLE console, const Units &units) {
    // Until a write has shown how many cells a wide character takes, the
    // text up to the first one goes out on its own, for its cursor says.
    const bool *first_wide = std::find(units.wides, units.wides + units.count, true);
    std::size_t split = std::size_t(first_wide - units.wides) + 1;
    if (cursor.wide_cells == 0 && split < units.count)
        return write_painted(console, part_of(units, 0, split)) &&
               write_painted(console, part_of(units, split, units.count - split));
    // Where the cursor is: where the last write left it, unless something
    // else has written or been typed since (cursor.known is then false).
    CONSOLE_SCREEN_BUFFER_INFO before = cursor.last_written;
    bool placed = cursor.known || GetConsoleScreenBufferInfo(console_output, &before) != 0;
    cursor.known = false;
    if (!write_wide(console, units.text, units.count))
        return false;
    if (!placed)
        return true;
    bool has_wide = first_wide != units.wides + units.count;
    bool asked = !cursor.layout_matched || (has_wide && cursor.wide_cells == 0) ||
                 cursor.writes_unchecked >= CHECK_EVERY;
    int wide = has_wide ? cursor.wide_cells : 1;
    COORD end{};
    if (asked && !ask_where_it_ended(units, before, has_wide, &wide, &end))
        return true;
    cursor.writes_unchecked += asked ? 0 : 1;
    int width = before.dwSize.X, height = before.dwSize.Y;
    Layout layout = lay_out(units, before.dwCursorPosition.X, width, wide, cell_attributes, MOST_CELLS);
    if (!asked) {
        // The layout's end stands for the console's: the rows past the
        // last one have scrolled the buffer.
        int row = before.dwCursorPosition.Y + layout.rows;
        end = COORD{SHORT(layout.column), SHORT(row < height ? row : height - 1)};
        cursor.last_written = before;
        cursor.last_written.dwCursorPosition = end;
        cursor.known = true;
    }
    paint(before, layout, end);
    return true;
}

// Adds a unit to the write being gathered.
void add_unit(wchar_t unit) {
    gathered.units[gathered.count++] = unit;
}

// The styles' sequence that begins at text[p] (ESC [ ... m; no column of
// the screen): written on with sequences, else taken as the attributes of
// the text after it. Returns where the text after it begins, or p where it
// is cut off at the end, or the writing must stop for an event.
std::size_t convert_sequence(const char *text, std::size_t length, std::size_t p) {
    std::size_t end = p + 1;
    while (end < length && !(text[end] >= 0x40 && text[end] <= 0x7E && end > p + 1))
        ++end;
    if (end == length)
        return p;
    if (!found.by_attributes) {
        for (; p <= end; ++p)
            add_unit(wchar_t(text[p]));
        return p;
    }
    if (console_ending())
        return p;
    std::string_view parameters(text + p + 2, end - p - 2);
    gathered.wanted = found.attributes;
    for (int style = 0; style < STYLE_COUNT && text[end] == 'm'; ++style) {
        std::string_view sequence = region_style(Region(style));
        if (sequence.size() >= 3 && sequence.substr(2, sequence.size() - 3) == parameters)
            gathered.wanted = found.styles[style];
    }
    return end + 1;
}

// The layout counts a tab to the next multiple of eight columns with a
// Chinese character two columns wide; not every console does (Wine's counts
// it one), so tabs go out as the spaces they stand for. A zero byte shows
// as the blank that a real console makes of it. A byte that is not GBK
// becomes '.'. Returns where the next character begins, or p where this
// one waits for the next call (cut off at the end).
std::size_t convert_next(const char *text, std::size_t length, std::size_t p, bool *wide) {
    unsigned char byte = (unsigned char)text[p];
    if (byte == 0x1B)
        return convert_sequence(text, length, p);
    if (byte == '\t') {
        do
            add_unit(L' ');
        while (++cursor.column % 8 != 0);
        return p + 1;
    }
    if (byte < 0x80) {
        if (byte == '\n') {
            add_unit(L'\r');
            cursor.column = -1;
            ++gathered.line_ends;
        }
        add_unit(byte == 0 ? L' ' : wchar_t(byte));
        cursor.column += 1;
        return p + 1;
    }
    if (p + 1 == length && is_gbk_lead(byte))
        return p;
    if (MultiByteToWideChar(936, MB_ERR_INVALID_CHARS, text + p, 2, gathered.units + gathered.count, 1) == 1) {
        gathered.count += 1;
        cursor.column += 2;
        *wide = true;
        return p + 2;
    }
    add_unit(L'.');
    cursor.column += 1;
    return p + 1;
}

// The units gathered go out, unless a write before failed (go_on false);
// Ctrl-C waits for no more than this write.
bool flush_shown(bool go_on) {
    Units units{gathered.units, gathered.attributes, gathered.wides, gathered.count};
    bool written = go_on && (found.by_attributes ? write_painted(console_output, units)
                                                 : write_wide(console_output, gathered.units, gathered.count));
    gathered.count = gathered.line_ends = 0;
    stop_if_ending();
    return written;
}

// A UTF-16 unit that the console shows wide where it shows GBK's
// double-byte characters so.
bool is_wide_unit(wchar_t unit) {
    char bytes[4];
    BOOL defaulted = FALSE;
    return WideCharToMultiByte(936, 0, &unit, 1, bytes, sizeof bytes, nullptr, &defaulted) == 2 && !defaulted;
}

}  // namespace

void start_sequences() {
    found.with_sequences = true;
}

void start_painting(WORD attributes, int width, int height, const WORD chosen[STYLE_COUNT]) {
    found.by_attributes = true;
    found.attributes = gathered.wanted = attributes;
    found.width = width;
    found.height = height;
    std::copy(chosen, chosen + STYLE_COUNT, found.styles);
}

bool painting() {
    return found.by_attributes;
}

WORD attributes_found() {
    return found.attributes;
}

bool write_to_console(const char *text, std::size_t length, std::size_t *taken) {
    enter_writing();
    // At most as many rows a write as the painting has cells for, and as
    // the buffer holds: rows that scroll out of it before they are painted
    // keep the attributes found (Wine's console has only its window's).
    std::size_t width = std::size_t(found.width), most_rows = std::size_t(found.height) - 2;
    most_rows = std::min(most_rows, (MOST_CELLS - MOST_SHOWN) / width - 1);
    bool written = true;
    std::size_t p = 0;
    while (p < length) {
        std::size_t first_unit = gathered.count;
        bool wide = false;
        std::size_t next = convert_next(text, length, p, &wide);
        if (next == p)
            break;
        p = next;
        for (std::size_t unit = first_unit; found.by_attributes && unit < gathered.count; ++unit) {
            gathered.attributes[unit] = gathered.wanted;
            gathered.wides[unit] = wide;
        }
        bool rows_full = found.by_attributes && gathered.line_ends + gathered.count / width >= most_rows;
        if (gathered.count >= MOST_SHOWN || rows_full)
            written = flush_shown(written);
    }
    written = flush_shown(written);
    *taken = p;
    leave_writing();
    return written;
}

void write_message_painted(HANDLE console, const wchar_t *text, std::size_t count) {
    enter_writing();
    while (count > 0) {
        std::size_t part = std::min(count, MOST_SHOWN);
        if (part < count && text[part - 1] >= 0xD800 && text[part - 1] <= 0xDBFF)
            --part;
        for (std::size_t i = 0; i < part; ++i) {
            gathered.attributes[i] = found.attributes;
            gathered.wides[i] = is_wide_unit(text[i]);
        }
        (void)write_painted(console, Units{text, gathered.attributes, gathered.wides, part});
        text += part;
        count -= part;
        stop_if_ending();
    }
    leave_writing();
}

void typed_at_console() {
    cursor.column = 0;
    cursor.known = false;
}

void end_colour_for_event() {
    if (found.by_attributes)
        SetConsoleTextAttribute(console_output, found.attributes);
    else if (found.with_sequences)
        write_wide(console_output, L"\x18\x1b[0m", 5);
}
