// The colours of a Windows console coloured through its attributes, chosen
// apart from any console: every background of the sixteen with every text
// colour, in the legacy table, in Campbell, and in the table Wine reports.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>

#include "windows/console_colours.h"

namespace {

struct Table {
    const char *name;
    ConsoleRgb reported[16];
};

// Wine's console reports sixteen blacks: contrast is then judged in the
// legacy table.
const Table TABLES[] = {
    {"legacy", {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0, 0x808080,
                0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF}},
    {"Campbell", {0x0C0C0C, 0xDA3700, 0x0EA113, 0xDD963A, 0x1F0FC5, 0x981788, 0x009CC1, 0xCCCCCC, 0x767676,
                  0xFF783B, 0x0CC616, 0xD6D661, 0x5648E7, 0x9E00B4, 0xA5F1F9, 0xF2F2F2}},
    {"sixteen blacks", {}},
};

// How many colours read at 3:1 on the background and are neither it nor
// the text's: the styles that can have a colour of their own there.
int free_colours(const ConsoleRgb table[16], int background, int text) {
    int count = 0;
    for (int colour = 0; colour < 16; ++colour)
        count += colour != background && colour != text && contrast_ratio(table[colour], table[background]) >= 3.0;
    return count;
}

TEST(ConsoleColours, ContrastAsWcagReckonsIt) {
    EXPECT_NEAR(contrast_ratio(0x000000, 0xFFFFFF), 21.0, 0.01);
    EXPECT_NEAR(contrast_ratio(0xFFFFFF, 0x000000), 21.0, 0.01);
    EXPECT_NEAR(contrast_ratio(0x800080, 0x000000), 2.23, 0.01);  // dark magenta on black
    EXPECT_NEAR(contrast_ratio(0x000080, 0x000080), 1.0, 1e-9);
    // Red and blue have their own weights: COLORREF holds red lowest.
    EXPECT_NEAR(contrast_ratio(0x0000FF, 0x000000), 5.25, 0.01);
    EXPECT_NEAR(contrast_ratio(0xFF0000, 0x000000), 2.44, 0.01);
}

TEST(ConsoleColours, TableJudgedInIsTheConsolesUnlessItSaysNothing) {
    ConsoleRgb table[16];
    for (const Table &t : TABLES) {
        judged_table(t.reported, table);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(table[i], &t == &TABLES[2] ? LEGACY_TABLE[i] : t.reported[i]) << t.name << " " << i;
    }
    // One colour that differs is a table of the console's own.
    ConsoleRgb nearly_black[16] = {};
    nearly_black[9] = 0x123456;
    judged_table(nearly_black, table);
    EXPECT_EQ(table[9], 0x123456u);
    EXPECT_EQ(table[15], 0u);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(LEGACY_TABLE[i], TABLES[0].reported[i]) << i;
        EXPECT_EQ(CAMPBELL_TABLE[i], TABLES[1].reported[i]) << i;
    }
}

// Every background with every text colour but its own: each style reads on
// its cell, in a colour not its cell's background, with attributes of its
// own; the colours on the background found go to the most important styles
// while they last; the plain text and the bits above the colours as found.
TEST(ConsoleColours, EveryStyleReadsAndStandsApartOnEveryBackground) {
    for (const Table &t : TABLES) {
        ConsoleRgb table[16];
        judged_table(t.reported, table);
        for (int found = 0; found < 256; ++found) {
            int background = found >> 4, text = found & 0x0F;
            if (background == text)
                continue;
            std::uint16_t chosen[STYLE_COUNT];
            choose_attributes(table, std::uint16_t(0x8000 | found), chosen);
            SCOPED_TRACE(testing::Message() << t.name << ", found " << std::hex << found);
            EXPECT_EQ(chosen[PLAIN], 0x8000 | found);
            std::set<int> distinct;
            int on_found = 0;
            for (int i = 0; i < STYLE_COUNT; ++i) {
                int cell = chosen[i] >> 4 & 0x0F, colour = chosen[i] & 0x0F;
                EXPECT_EQ(chosen[i] & 0xFF00, 0x8000) << i;
                distinct.insert(chosen[i]);
                if (i == PLAIN)
                    continue;
                EXPECT_NE(colour, cell) << i;
                EXPECT_GE(contrast_ratio(table[colour], table[cell]), 3.0) << i;
            }
            EXPECT_EQ(distinct.size(), std::size_t(STYLE_COUNT));
            for (int i = 0; i < STYLE_COUNT - 1; ++i) {
                bool here = (chosen[IMPORTANCE[i]] >> 4 & 0x0F) == background;
                EXPECT_TRUE(!here || on_found == i) << "a style before it has a background of its own: " << i;
                on_found += here;
            }
            int wanted = free_colours(table, background, text);
            EXPECT_EQ(on_found, wanted < STYLE_COUNT - 1 ? wanted : STYLE_COUNT - 1);
        }
    }
}

// The choice on a few backgrounds as the console shows them: on black the
// colours of the dark palette where they read (magenta and bright blue do
// not in the legacy table); on gray four colours read, for the verdicts and
// the two signatures, and the rest take backgrounds of their own; on blue
// and on white each style has a colour of its own.
TEST(ConsoleColours, ChosenOnTheUsualBackgrounds) {
    struct {
        int table;
        std::uint16_t found;
        std::uint16_t expected[STYLE_COUNT];
    } cases[] = {
        // PLAIN, LABEL, MZ_SIGNATURE, HEADER_FIELDS, PE_POINTER, DOS_STUB,
        // RELOCATIONS, PE_SIGNATURE, VALID, INVALID, UNCHECKED
        {0, 0x07, {0x07, 0x08, 0x0B, 0x03, 0x0E, 0x0F, 0x0D, 0x0A, 0x02, 0x0C, 0x06}},
        {0, 0x70, {0x70, 0x80, 0x79, 0x3F, 0xE0, 0x9F, 0x5F, 0x75, 0x2F, 0x74, 0x71}},
        {0, 0x1E, {0x1E, 0x18, 0x1B, 0x13, 0x1F, 0x17, 0x1D, 0x1A, 0x12, 0x1C, 0x16}},
        {0, 0xF0, {0xF0, 0xF8, 0xF1, 0xF3, 0xFD, 0xF9, 0xF5, 0xF4, 0xF2, 0xFC, 0xF6}},
        {1, 0x07, {0x07, 0x08, 0x0B, 0x03, 0x0E, 0x09, 0x0D, 0x0A, 0x02, 0x0C, 0x06}},
    };
    for (const auto &c : cases) {
        ConsoleRgb table[16];
        judged_table(TABLES[c.table].reported, table);
        std::uint16_t chosen[STYLE_COUNT];
        choose_attributes(table, c.found, chosen);
        for (int i = 0; i < STYLE_COUNT; ++i)
            EXPECT_EQ(chosen[i], c.expected[i]) << TABLES[c.table].name << ", found " << std::hex << c.found
                                                << ", style " << std::dec << i;
    }
}

}  // namespace
