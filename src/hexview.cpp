// The hex view: the view state, the cell and label formats from one table,
// and the dumps that go on where the last one stopped. It stands apart from
// the report so that the rows' layout is one place, however they are used.
#include "hexview.h"

#include <cstring>

#include "console.h"
#include "window.h"

int cursor = -1;
std::uint32_t address = 0;
std::int32_t column = 0;
unsigned char cell_colours[WINDOW_SIZE];

namespace {

constexpr char HEX_DIGITS[] = "0123456789ABCDEF";

constexpr int LABEL_SIZE = 10;
constexpr int CELL_SIZE = 3;
constexpr int ROW_SIZE = LABEL_SIZE + 16 * CELL_SIZE + 1;

// The cell of each byte value, "%02X " padded to four characters so that a
// cell is copied as one word; the pad is overwritten by what follows.
struct CellTable {
    char cells[256][4];
};

constexpr CellTable make_cell_table() {
    CellTable table{};
    for (int byte = 0; byte < 256; ++byte) {
        table.cells[byte][0] = HEX_DIGITS[byte >> 4];
        table.cells[byte][1] = HEX_DIGITS[byte & 0xF];
        table.cells[byte][2] = ' ';
    }
    return table;
}

constexpr CellTable CELLS = make_cell_table();

// A dump is formatted whole and printed with one call: most of the output is
// cells. The longest dump is the whole window after up to 15 empty cells,
// and the last cell's pad needs one more character.
char dump_text[((15 + WINDOW_SIZE) / 16 + 1) * ROW_SIZE + 1];

// "%08X: ", two digits a byte from the cell table.
int format_label(char *text, std::uint32_t value) {
    std::memcpy(text, CELLS.cells[value >> 24], 2);
    std::memcpy(text + 2, CELLS.cells[value >> 16 & 0xFF], 2);
    std::memcpy(text + 4, CELLS.cells[value >> 8 & 0xFF], 2);
    std::memcpy(text + 6, CELLS.cells[value & 0xFF], 2);
    text[8] = ':';
    text[9] = ' ';
    return LABEL_SIZE;
}

// "%02X ", with room for one character more at text.
int format_cell(char *text, unsigned char byte) {
    std::memcpy(text, CELLS.cells[byte], sizeof CELLS.cells[byte]);
    return CELL_SIZE;
}

// One row of a dump: the label of the row's address, empty cells up to the
// first byte's column, then the cells of count window bytes from first.
// Inlined into dump_bytes, as the hot loop it is.
[[gnu::always_inline]] inline int format_row(char *text, std::uint32_t row_address, int empty_cells, int first, int count) {
    int length = format_label(text, row_address);
    std::memset(text + length, ' ', std::size_t(empty_cells * CELL_SIZE));
    length += empty_cells * CELL_SIZE;
    // A whole row, the common case, in a loop of fixed length that the
    // compiler unrolls.
    if (count == 16) {
        for (int i = 0; i < 16; ++i)
            format_cell(text + length + i * CELL_SIZE, window[first + i]);
        return length + 16 * CELL_SIZE;
    }
    for (int i = 0; i < count; ++i)
        length += format_cell(text + length, window[first + i]);
    return length;
}

// ---- At a terminal with colours: the same text, each cell in the colour
// of its region and the labels dim. Printed piece by piece: the plain path
// above stays as fast as it is.

void print_label_coloured(std::uint32_t value) {
    char label[LABEL_SIZE];
    format_label(label, value);
    print_colour(DIM);
    print_bytes(label, LABEL_SIZE);
    print_colour(PLAIN);
}

// The cells of count window bytes from first, a colour sequence where the
// colour changes, and plain again after them.
[[gnu::noinline]] void print_cells_coloured(int first, int count) {
    unsigned char shown = PLAIN;
    for (int p = first; p < first + count; ++p) {
        if (cell_colours[p] != shown) {
            shown = cell_colours[p];
            print_colour(Colour(shown));
        }
        char cell[CELL_SIZE + 1];
        print_bytes(cell, std::size_t(format_cell(cell, window[p])));
    }
    if (shown != PLAIN)
        print_colour(PLAIN);
}

void print_row_coloured(std::uint32_t row_address, int empty_cells, int first, int count) {
    print_label_coloured(row_address);
    for (int i = 0; i < empty_cells; ++i)
        print_text("   ");
    print_cells_coloured(first, count);
}

// The rows of dump_bytes: `shown` bytes from the cursor on, the first row
// beginning at `column`.
[[gnu::noinline]] void dump_rows_coloured(int shown) {
    int in_row = shown < 16 - column ? shown : 16 - column;
    print_row_coloured(address - std::uint32_t(column), column, cursor + 1, in_row);
    for (int done = in_row; done < shown; done += in_row) {
        in_row = shown - done < 16 ? shown - done : 16;
        print_text("\n");
        print_row_coloured(address + std::uint32_t(done), 0, cursor + 1 + done, in_row);
    }
}

[[gnu::noinline]] void show_field_bytes_coloured(int p) {
    print_label_coloured(address);
    print_cells_coloured(p, 2);
}

}  // namespace

void clear_cell_colours() {
    std::memset(cell_colours, PLAIN, sizeof cell_colours);
}

void colour_cells(std::int64_t first, std::int64_t last, Colour colour) {
    for (std::int64_t p = first < 0 ? 0 : first; p <= last && p < WINDOW_SIZE; ++p)
        cell_colours[p] = colour;
}

void show_byte(int p) {
    if (colours) {
        print_cells_coloured(p, 1);
        return;
    }
    char cell[CELL_SIZE + 1];
    print_bytes(cell, format_cell(cell, window[p]));
}

void show_field_bytes(int p) {
    if (colours) {
        show_field_bytes_coloured(p);
        address += 2;
        return;
    }
    char text[LABEL_SIZE + 2 * CELL_SIZE + 1];
    int length = format_label(text, address);
    length += format_cell(text + length, window[p]);
    length += format_cell(text + length, window[p + 1]);
    print_bytes(text, length);
    address += 2;
}

// "  地址    0  1  2  3  4  5  6  7  8  9  A  B  C  D  E  F\n"
void show_column_header() {
    print_text_in(DIM, "  \xB5\xD8\xD6\xB7    0  1  2  3  4  5  6  7  8  9  A  B  C  D  E  F\n");
}

void dump_bytes(std::int64_t count) {
    if (count > LAST_POSITION - cursor)
        count = LAST_POSITION - cursor;
    if (count < 0)
        count = 0;
    int shown = int(count);
    column = address % 16;
    // Each row ends with a line end only when another row follows it.
    int in_row = shown < 16 - column ? shown : 16 - column;
    if (colours) {
        dump_rows_coloured(shown);
        cursor += shown;
        address += std::uint32_t(shown);
        column += shown;
        return;
    }
    int length = format_row(dump_text, address - column, column, cursor + 1, in_row);
    for (int done = in_row; done < shown; done += in_row) {
        in_row = shown - done < 16 ? shown - done : 16;
        dump_text[length++] = '\n';
        length += format_row(dump_text + length, address + done, 0, cursor + 1 + done, in_row);
    }
    cursor += shown;
    address += std::uint32_t(shown);
    column += shown;
    print_bytes(dump_text, std::size_t(length));
}
