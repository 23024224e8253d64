#include "hexview.h"

#include <cstring>

#include "console.h"
#include "inspector.h"

int cursor = -1;
std::uint32_t address = 0;
std::int32_t column = 0;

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

// A dump is formatted whole and written with one call: most of the output is
// cells, and printf per cell would cost several times the file's I/O. The
// longest dump is the whole window after up to 15 empty cells, and the last
// cell's pad needs one more character.
char dump_text[((15 + WINDOW_SIZE) / 16 + 1) * ROW_SIZE + 1];

// "%08X: "
int format_label(char *text, std::uint32_t value) {
    for (int i = 0; i < 8; ++i)
        text[i] = HEX_DIGITS[value >> (28 - 4 * i) & 0xF];
    text[8] = ':';
    text[9] = ' ';
    return LABEL_SIZE;
}

// "%02X ", with room for one character more at text.
int format_cell(char *text, unsigned char byte) {
    std::memcpy(text, CELLS.cells[byte], sizeof CELLS.cells[byte]);
    return CELL_SIZE;
}

}  // namespace

void show_byte(int p) {
    char cell[CELL_SIZE + 1];
    print_bytes(cell, format_cell(cell, window[p]));
}

void show_field_bytes(int p) {
    char text[LABEL_SIZE + 2 * CELL_SIZE + 1];
    int length = format_label(text, address);
    length += format_cell(text + length, window[p]);
    length += format_cell(text + length, window[p + 1]);
    print_bytes(text, length);
    address += 2;
}

// "  地址    0  1  2  3  4  5  6  7  8  9  A  B  C  D  E  F\n"
void show_column_header() {
    print_text("  \xB5\xD8\xD6\xB7    0  1  2  3  4  5  6  7  8  9  A  B  C  D  E  F\n");
}

void dump_bytes(std::int64_t count) {
    if (count > LAST_POSITION - cursor)
        count = LAST_POSITION - cursor;
    if (count < 0)
        count = 0;
    int length = format_label(dump_text, address / 16 * 16);
    std::memset(dump_text + length, ' ', address % 16 * CELL_SIZE);
    length += address % 16 * CELL_SIZE;
    column = address % 16;
    // Locals in the loop: every store into the text could otherwise alias
    // the view state and force it back to memory.
    const int first = cursor + 1;
    const std::uint32_t first_address = address;
    for (int i = 0; i < count; ++i) {
        length += format_cell(dump_text + length, window[first + i]);
        std::uint32_t next_address = first_address + i + 1;
        if (next_address % 16 == 0 && i + 1 < count) {
            dump_text[length++] = '\n';
            length += format_label(dump_text + length, next_address);
        }
    }
    cursor += int(count);
    address += std::uint32_t(count);
    column += std::int32_t(count);
    print_bytes(dump_text, length);
}
