// The colours of a compiled terminfo entry, from bytes made here: the two
// formats, an absent or cancelled number, and entries cut short or with
// sizes that point past their end.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "terminfo.h"

namespace {

void put16(std::vector<unsigned char> &bytes, int value) {
    bytes.push_back(std::uint8_t(value & 0xFF));
    bytes.push_back(std::uint8_t((value >> 8) & 0xFF));
}

// An entry whose names take `names` bytes, with `booleans` booleans and the
// numbers given, in the 16-bit (legacy) or 32-bit format.
std::vector<unsigned char> entry(bool wide, int names, int booleans, std::vector<long> numbers) {
    std::vector<unsigned char> bytes;
    put16(bytes, wide ? 01036 : 0432);
    put16(bytes, names);
    put16(bytes, booleans);
    put16(bytes, int(numbers.size()));
    put16(bytes, 0);
    put16(bytes, 0);
    bytes.resize(bytes.size() + std::size_t(names) + std::size_t(booleans), 'x');
    if (bytes.size() % 2)
        bytes.push_back(0);
    for (long value : numbers) {
        auto raw = std::uint32_t(value);
        for (std::size_t i = 0; i < (wide ? 4u : 2u); ++i)
            bytes.push_back(std::uint8_t(raw >> (8 * i)));
    }
    return bytes;
}

std::vector<long> numbers_with_colours(long colours) {
    std::vector<long> numbers(15, -1);
    numbers[13] = colours;
    return numbers;
}

TEST(Terminfo, ColoursOfAnEntry) {
    struct Case {
        const char *name;
        std::vector<unsigned char> bytes;
        int expected;
    } cases[] = {
        {"legacy, 8 colours", entry(false, 11, 3, numbers_with_colours(8)), 8},
        {"legacy, odd names and booleans padded", entry(false, 10, 1, numbers_with_colours(16)), 16},
        {"32-bit numbers, 256 colours", entry(true, 20, 40, numbers_with_colours(256)), 256},
        {"direct colour counts as 256", entry(true, 20, 40, numbers_with_colours(0x1000000)), 256},
        {"absent", entry(false, 11, 3, numbers_with_colours(-1)), 0},
        {"cancelled", entry(false, 11, 3, numbers_with_colours(-2)), 0},
        {"too few numbers to hold it", entry(false, 11, 3, std::vector<long>(13, 8)), 0},
        {"no magic", std::vector<unsigned char>(40, 0x1A), -1},
        {"cut within the header", std::vector<unsigned char>{0x1A, 0x01, 5}, -1},
        {"empty", {}, -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(entry_colours(c.bytes.data(), c.bytes.size()), c.expected) << c.name;
    // Sizes that point past the end, or are negative.
    std::vector<unsigned char> cut = entry(true, 20, 40, numbers_with_colours(256));
    cut.resize(cut.size() - 8);
    EXPECT_EQ(entry_colours(cut.data(), cut.size()), -1);
    std::vector<unsigned char> huge = entry(false, 11, 3, numbers_with_colours(8));
    huge[2] = 0xFF;
    huge[3] = 0x7F;
    EXPECT_EQ(entry_colours(huge.data(), huge.size()), -1);
    huge[3] = 0xFF;
    EXPECT_EQ(entry_colours(huge.data(), huge.size()), -1);
}

// A name never leads out of the terminfo folders.
TEST(Terminfo, NamesThatWouldLeaveTheFolders) {
    for (const char *name : {"", "../../etc/passwd", "x/../../y", ".hidden", "a/b"})
        EXPECT_EQ(terminfo_colours(name), -1) << name;
}

}  // namespace
