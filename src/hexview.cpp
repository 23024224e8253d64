#include "hexview.h"

#include <cstdio>

#include "inspector.h"

int cursor = -1;
std::uint32_t address = 0;
std::int32_t column = 0;

void show_byte(int p) {
    std::printf("%02X ", window[p]);
}

void show_field_bytes(int p) {
    std::printf("%08X: ", address);
    show_byte(p);
    show_byte(p + 1);
    address += 2;
}

// "  地址    0  1  2  3  4  5  6  7  8  9  A  B  C  D  E  F\n"
void show_column_header() {
    std::printf("  \xB5\xD8\xD6\xB7    0  1  2  3  4  5  6  7  8  9  A  B  C  D  E  F\n");
}

void dump_bytes(std::int64_t count) {
    if (count > LAST_POSITION - cursor)
        count = LAST_POSITION - cursor;
    std::printf("%08X: ", address / 16 * 16);
    for (std::uint32_t i = 0; i < address % 16; ++i)
        std::printf("   ");
    column = address % 16;
    for (std::int64_t shown = 1; shown <= count; ++shown) {
        ++cursor;
        show_byte(cursor);
        ++column;
        ++address;
        if (column % 16 == 0 && shown < count)
            std::printf("\n%08X: ", address);
    }
}
