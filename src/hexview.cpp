// The hex view: the view state, the cell and label formats from one table,
// and the dumps that go on where the last one stopped. It stands apart from
// the report so that the rows' layout is one place, however they are used.
#include "hexview.h"

#include <cstring>

#if defined(__x86_64__)
#include <tmmintrin.h>
#endif

#include "styles.h"
#include "window.h"

int cursor = -1;
std::uint32_t address = 0;
std::int32_t column = 0;
unsigned char cell_regions[WINDOW_SIZE];
#if defined(__x86_64__)
bool rows_by_shuffle = (__builtin_cpu_init(), __builtin_cpu_supports("ssse3"));
#else
bool rows_by_shuffle = false;
#endif

namespace {

constexpr char HEX_DIGITS[] = "0123456789ABCDEF";

constexpr int LABEL_SIZE = 10;
constexpr int CELL_SIZE = 3;
constexpr int ROW_SIZE = LABEL_SIZE + 16 * CELL_SIZE + 1;
// The styles a row can hold at most: its label's and the plain after it,
// one a cell where the region changes, and the plain after the cells.
constexpr int STYLES_A_ROW = 2 + 16 + 1;
constexpr int LONGEST_STYLE = 24;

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
// with its styles, and the last cell's pad needs one more character.
constexpr int LONGEST_DUMP_ROWS = (15 + WINDOW_SIZE) / 16 + 1;
char dump_text[LONGEST_DUMP_ROWS * (ROW_SIZE + STYLES_A_ROW * LONGEST_STYLE) + 1];

int add_style(char *text, Region region) {
    std::string_view style = region_style(region);
    std::memcpy(text, style.data(), style.size());
    return int(style.size());
}

// The digits of the last label, and its value: a row's label most often
// differs from the one before it in its last byte only, whose two digits
// are then all that is looked up.
char label_digits[8];
std::uint32_t label_value = 0xFFFFFF00;

// "%08X: ", two digits a byte from the cell table; with STYLED in the
// labels' style.
template <bool STYLED>
[[gnu::always_inline]] inline int format_label(char *text, std::uint32_t value) {
    int length = STYLED ? add_style(text, LABEL) : 0;
    if ((value ^ label_value) > 0xFF) {
        std::memcpy(label_digits, CELLS.cells[value >> 24], 2);
        std::memcpy(label_digits + 2, CELLS.cells[value >> 16 & 0xFF], 2);
        std::memcpy(label_digits + 4, CELLS.cells[value >> 8 & 0xFF], 2);
    }
    std::memcpy(label_digits + 6, CELLS.cells[value & 0xFF], 2);
    label_value = value;
    std::memcpy(text + length, label_digits, 8);
    text[length + 8] = ':';
    text[length + 9] = ' ';
    length += LABEL_SIZE;
    if (STYLED)
        length += add_style(text + length, PLAIN);
    return length;
}

// "%02X ", with room for one character more at text.
int format_cell(char *text, unsigned char byte) {
    std::memcpy(text, CELLS.cells[byte], sizeof CELLS.cells[byte]);
    return CELL_SIZE;
}

#if defined(__x86_64__)
// The same sixteen cells at once with SSSE3's byte shuffle, which every
// x86-64 processor since 2006 has (asked once, at start): the bytes' digits
// looked up sixteen at a time in a register, then shuffled into their
// places between the spaces, sixteen characters a store. A batch's dumps
// take some 850 instructions a file fewer than from the table.
struct RowShuffles {
    // For the characters 16 * part to 16 * part + 15 of the row's cells:
    // which digit of the first eight cells, and of the last eight, each
    // one is (-1: none of them), and the spaces between the cells.
    signed char from_first[3][16], from_second[3][16];
    char spaces[3][16];
};

constexpr RowShuffles make_row_shuffles() {
    RowShuffles shuffles{};
    for (int at = 0; at < 16 * CELL_SIZE; ++at) {
        int part = at / 16, i = at % 16, digit = 2 * (at / CELL_SIZE) + at % CELL_SIZE;
        bool space = at % CELL_SIZE == 2;
        shuffles.from_first[part][i] = static_cast<signed char>(!space && digit < 16 ? digit : -1);
        shuffles.from_second[part][i] = static_cast<signed char>(!space && digit >= 16 ? digit - 16 : -1);
        shuffles.spaces[part][i] = space ? ' ' : 0;
    }
    return shuffles;
}

alignas(16) constexpr RowShuffles ROW_SHUFFLES = make_row_shuffles();

[[gnu::target("ssse3")]] void format_row_cells_by_shuffle(char *text, const unsigned char *bytes) {
    const __m128i hex_digits = _mm_setr_epi8('0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'A', 'B', 'C', 'D',
                                             'E', 'F');
    const __m128i low_nibbles = _mm_set1_epi8(0x0F);
    __m128i value = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes));
    __m128i high = _mm_shuffle_epi8(hex_digits, _mm_and_si128(_mm_srli_epi16(value, 4), low_nibbles));
    __m128i low = _mm_shuffle_epi8(hex_digits, _mm_and_si128(value, low_nibbles));
    // Each cell's two digits in turn: cells 0 to 7, then 8 to 15.
    __m128i first = _mm_unpacklo_epi8(high, low), second = _mm_unpackhi_epi8(high, low);
    for (int part = 0; part < 3; ++part) {
        const auto *from_first = reinterpret_cast<const __m128i *>(ROW_SHUFFLES.from_first[part]);
        const auto *from_second = reinterpret_cast<const __m128i *>(ROW_SHUFFLES.from_second[part]);
        const auto *spaces = reinterpret_cast<const __m128i *>(ROW_SHUFFLES.spaces[part]);
        __m128i characters = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(first, _mm_load_si128(from_first)),
                                                       _mm_shuffle_epi8(second, _mm_load_si128(from_second))),
                                          _mm_load_si128(spaces));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(text + 16 * part), characters);
    }
}

#endif

// A whole row's sixteen cells, "%02X " each, the 48 characters at text.
[[gnu::always_inline]] inline void format_row_cells(char *text, const unsigned char *bytes) {
#if defined(__x86_64__)
    if (rows_by_shuffle) {
        format_row_cells_by_shuffle(text, bytes);
        return;
    }
#endif
    for (int i = 0; i < 16; ++i)
        format_cell(text + i * CELL_SIZE, bytes[i]);
}

// The cells of count window bytes from first; with STYLED, a region's style
// where it changes, and plain again after them. The one output path of a
// cell: without styles it is the loop of fixed length that the compiler
// unrolls for a whole row, the common case.
template <bool STYLED>
[[gnu::always_inline]] inline int format_cells(char *text, int first, int count) {
    // Through pointers: an int index would be widened again for each cell.
    const unsigned char *bytes = window + first;
    if (!STYLED && count == 16) {
        format_row_cells(text, bytes);
        return 16 * CELL_SIZE;
    }
    char *out = text;
    if (!STYLED) {
        for (const unsigned char *end = bytes + count; bytes < end; ++bytes)
            out += format_cell(out, *bytes);
        return int(out - text);
    }
    const unsigned char *regions = cell_regions + first;
    unsigned char shown = PLAIN;
    for (const unsigned char *end = bytes + count; bytes < end; ++bytes, ++regions) {
        if (*regions != shown) {
            shown = *regions;
            out += add_style(out, Region(shown));
        }
        out += format_cell(out, *bytes);
    }
    if (shown != PLAIN)
        out += add_style(out, PLAIN);
    return int(out - text);
}

// One row of a dump: the label of the row's address, empty cells up to the
// first byte's column, then the cells of count window bytes from first.
template <bool STYLED>
[[gnu::always_inline]] inline int format_row(char *text, std::uint32_t row_address, int empty_cells, int first,
                                             int count) {
    int length = format_label<STYLED>(text, row_address);
    std::memset(text + length, ' ', std::size_t(empty_cells * CELL_SIZE));
    length += empty_cells * CELL_SIZE;
    return length + format_cells<STYLED>(text + length, first, count);
}

// The rows of dump_bytes: `shown` bytes from the cursor on, the first row
// beginning at `column`. Each row ends with a line end only when another
// row follows it.
template <bool STYLED>
[[gnu::always_inline]] inline void dump_rows(int shown) {
    // Straight into the pass's buffer where the longest dump fits there.
    char *text = format_space(dump_text, sizeof dump_text);
    int in_row = shown < 16 - column ? shown : 16 - column;
    char *out = text + format_row<STYLED>(text, address - std::uint32_t(column), column, cursor + 1, in_row);
    int first = cursor + 1 + in_row, left = shown - in_row;
    std::uint32_t row_address = address + std::uint32_t(in_row);
    // Whole rows without styles, the most of a batch's output, in a loop
    // of their own: a label and sixteen cells.
    for (; !STYLED && left >= 16; left -= 16, first += 16, row_address += 16) {
        *out++ = '\n';
        out += format_label<false>(out, row_address);
        out += format_cells<false>(out, first, 16);
    }
    for (; left > 0; left -= in_row, first += in_row, row_address += std::uint32_t(in_row)) {
        in_row = left < 16 ? left : 16;
        *out++ = '\n';
        out += format_row<STYLED>(out, row_address, 0, first, in_row);
    }
    print_formatted(text, std::size_t(out - text));
}

// A field row's label and its two cells; without styles, of a length
// known here, so that it is copied as one.
template <bool STYLED>
[[gnu::always_inline]] inline int format_field_row(char *text, int p) {
    int length = format_label<STYLED>(text, address);
    if (STYLED) {
        length += format_cells<STYLED>(text + length, p, 2);
    } else {
        length += format_cell(text + length, window[p]);
        length += format_cell(text + length, window[p + 1]);
    }
    return length;
}

// Two styles about the label, two about the cells, and the plain after.
static_assert(LABEL_SIZE + 2 * CELL_SIZE + 5 * LONGEST_STYLE + 1 <= FIELD_BYTES_ROOM);

// The styled instantiations out of line: inlined, their registers and
// stack would weigh on the plain path, which a batch takes.
[[gnu::noinline]] void dump_rows_styled(int shown) {
    dump_rows<true>(shown);
}

[[gnu::noinline]] int format_field_row_styled(char *text, int p) {
    return format_field_row<true>(text, p);
}

}  // namespace

void clear_cell_regions() {
    std::memset(cell_regions, PLAIN, sizeof cell_regions);
}

void mark_cells(std::int64_t first, std::int64_t last, Region region) {
    for (std::int64_t p = first < 0 ? 0 : first; p <= last && p < WINDOW_SIZE; ++p)
        cell_regions[p] = region;
}

void show_byte(int p) {
    char text[CELL_SIZE + 1 + 2 * LONGEST_STYLE];
    int length = colours ? format_cells<true>(text, p, 1) : format_cells<false>(text, p, 1);
    print_bytes(text, std::size_t(length));
}

int format_field_bytes(char *text, int p) {
    int length = colours ? format_field_row_styled(text, p) : format_field_row<false>(text, p);
    address += 2;
    return length;
}

// "  地址    0  1  2  3  4  5  6  7  8  9  A  B  C  D  E  F\n"
void show_column_header() {
    print_text_in(LABEL, "  \xB5\xD8\xD6\xB7    0  1  2  3  4  5  6  7  8  9  A  B  C  D  E  F\n");
}

void dump_bytes(std::int64_t count) {
    if (count > LAST_POSITION - cursor)
        count = LAST_POSITION - cursor;
    if (count < 0)
        count = 0;
    int shown = int(count);
    column = address % 16;
    if (colours)
        dump_rows_styled(shown);
    else
        dump_rows<false>(shown);
    cursor += shown;
    address += std::uint32_t(shown);
    column += shown;
}
