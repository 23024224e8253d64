// The hex view's row layout, checked in-process against layouts written out
// by hand: labels, empty leading cells, line ends only between rows.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "captured_output.h"
#include "hexview.h"
#include "window.h"

namespace {

// Each position p holds the low byte of p, so a cell names its own position.
void fill_window_with_positions() {
    for (int p = 0; p < WINDOW_SIZE; ++p)
        window[p] = (unsigned char)p;
}

std::string spaces(int n) { return std::string(n, ' '); }

struct DumpCase {
    const char *name;
    int cursor_before;
    std::uint32_t address_before;
    std::int64_t count;
    std::string expected;
    int cursor_after;
    std::uint32_t address_after;
};

void PrintTo(const DumpCase &c, std::ostream *os) { *os << c.name; }

class DumpBytes : public testing::TestWithParam<DumpCase> {};

TEST_P(DumpBytes, PrintsRowsAndAdvancesTheView) {
    const DumpCase &c = GetParam();
    fill_window_with_positions();
    cursor = c.cursor_before;
    address = c.address_before;
    EXPECT_EQ(captured([&] { dump_bytes(c.count); }), c.expected);
    EXPECT_EQ(cursor, c.cursor_after);
    EXPECT_EQ(address, c.address_after);
    EXPECT_EQ(column % 16, int(c.address_after % 16));
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, DumpBytes,
    testing::Values(
        DumpCase{"FourBytesFillTheirRowWithNoLineEnd", 0x3B, 0x3C, 4,
                 "00000030: " + spaces(36) + "3C 3D 3E 3F ", 0x3F, 0x40},
        DumpCase{"ThirtyBytesSpanThreeRows", 0x1D, 0x1E, 30,
                 "00000010: " + spaces(42) + "1E 1F \n"
                 "00000020: 20 21 22 23 24 25 26 27 28 29 2A 2B 2C 2D 2E 2F \n"
                 "00000030: 30 31 32 33 34 35 36 37 38 39 3A 3B ",
                 0x3B, 0x3C},
        DumpCase{"ZeroCountPrintsTheLabelAndEmptyCells", 0x3B, 0x3C, 0,
                 "00000030: " + spaces(36), 0x3B, 0x3C},
        DumpCase{"NegativeCountPrintsWhatZeroPrints", 0x3B, 0x3C, -0x1C,
                 "00000030: " + spaces(36), 0x3B, 0x3C},
        DumpCase{"StopsAtTheWindowsLastPosition", 495, 0x1F0, 10,
                 "000001F0: F0 F1 F2 F3 ", 499, 0x1F4},
        DumpCase{"OneByteMoreThanTheWindowHolds", 495, 0x1F0, 5,
                 "000001F0: F0 F1 F2 F3 ", 499, 0x1F4},
        // A stub length taken from e_lfanew 0xFFFFFFFF: no wrap to a
        // negative count, and no byte past the window.
        DumpCase{"HugeCountEndsAtTheWindowsEnd", 0x1EF, 0x1F0, std::int64_t(0xFFFFFFFFu) - 0x40,
                 "000001F0: F0 F1 F2 F3 ", 499, 0x1F4},
        DumpCase{"ShowsNothingOnceTheWindowIsShown", 499, 0x1F4, 4,
                 "000001F0: " + spaces(12), 499, 0x1F4},
        // "%08X": every digit of the address, as far as the view counts.
        DumpCase{"LabelShowsAllEightDigits", 0x0F, 0x1234567E, 2,
                 "12345670: " + spaces(42) + "10 11 ", 0x11, 0x12345680},
        DumpCase{"HighBytesShowUnsigned", 0xFB, 0xFC, 4,
                 "000000F0: " + spaces(36) + "FC FD FE FF ", 0xFF, 0x100}),
    [](const testing::TestParamInfo<DumpCase> &info) { return std::string(info.param.name); });

// The whole window from the start: 31 full rows and a row of four cells.
TEST(DumpBytesWhole, ShowsAllFiveHundredPositions) {
    fill_window_with_positions();
    cursor = -1;
    address = 0;
    std::string expected;
    for (int row = 0; row < 0x1F0; row += 16) {
        char label[16];
        std::snprintf(label, sizeof label, "%08X: ", row);
        expected += label;
        for (int p = row; p < row + 16; ++p) {
            char cell[4];
            std::snprintf(cell, sizeof cell, "%02X ", p & 0xFF);
            expected += cell;
        }
        expected += "\n";
    }
    expected += "000001F0: F0 F1 F2 F3 ";
    EXPECT_EQ(captured([] { dump_bytes(500); }), expected);
    EXPECT_EQ(cursor, 499);
    EXPECT_EQ(address, 500u);
}

// Every byte value in every column of the whole rows (p * 17 + shift over
// the sixteen shifts), by either way of making their cells: the table's,
// and the processor's shuffle where it has one.
TEST(DumpBytes, EveryValueInEveryColumnEitherWay) {
    const bool shuffle_found = rows_by_shuffle;
    for (bool shuffle : {false, shuffle_found}) {
        rows_by_shuffle = shuffle;
        for (int shift = 0; shift < 16; ++shift) {
            for (int p = 0; p < WINDOW_SIZE; ++p)
                window[p] = (unsigned char)(p * 17 + shift);
            cursor = -1;
            address = 0;
            std::string expected;
            for (int p = 0; p < WINDOW_SIZE; ++p) {
                char text[16];
                if (p % 16 == 0) {
                    std::snprintf(text, sizeof text, "%s%08X: ", p == 0 ? "" : "\n", p);
                    expected += text;
                }
                std::snprintf(text, sizeof text, "%02X ", window[p]);
                expected += text;
            }
            EXPECT_EQ(captured([] { dump_bytes(WINDOW_SIZE); }), expected) << "shuffle " << shuffle << ", " << shift;
        }
    }
    rows_by_shuffle = shuffle_found;
}

TEST(FormatFieldBytes, MovesOnlyTheAddress) {
    fill_window_with_positions();
    cursor = 0x1D;
    address = 0x1C;
    column = 14;
    char text[FIELD_BYTES_ROOM];
    int length = format_field_bytes(text, 0x1C);
    EXPECT_EQ(std::string(text, std::size_t(length)), "0000001C: 1C 1D ");
    EXPECT_EQ(address, 0x1Eu);
    EXPECT_EQ(cursor, 0x1D);
    EXPECT_EQ(column, 14);
    // The next dump still begins after the cursor.
    EXPECT_EQ(captured([] { dump_bytes(2); }), "00000010: " + spaces(42) + "1E 1F ");
}

}  // namespace
