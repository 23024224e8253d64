// The report: the MZ test, the table of the DOS header's fifteen fields with
// their Chinese captions, and the walk through the regions that follow.
#include "report.h"

#include <cstdint>
#include <cstring>
#include <string_view>

#include "output.h"
#include "hexview.h"
#include "styles.h"
#include "window.h"

namespace {

using namespace std::string_view_literals;

// How a row of the table shows its field: the two bytes as characters, or
// the unsigned 16-bit value as "%d" or as "%04XH".
enum ValueForm { CHARACTERS, DECIMAL, HEX };

// A row's text up to its value: the caption, a colon, tabs; kept in a
// block of fixed size, which is copied whole.
constexpr int CAPTION_ROOM = 20;
struct Caption {
    char text[CAPTION_ROOM];
    int length;
};

constexpr Caption caption(std::string_view text) {
    Caption result{};
    for (std::size_t i = 0; i < text.size(); ++i)
        result.text[i] = text[i];
    result.length = int(text.size());
    return result;
}

struct FieldRow {
    int offset;
    Caption caption;
    ValueForm form;
};

// The fifteen fields of the DOS header that the table shows, in file order.
constexpr FieldRow FIELD_ROWS[] = {
    // "EXE文件标识：\t%c%c\n"
    {0x00, caption("EXE\xCE\xC4\xBC\xFE\xB1\xEA\xCA\xB6\xA3\xBA\t"sv), CHARACTERS},
    // "末页字节数：\t%d\n"
    {0x02, caption("\xC4\xA9\xD2\xB3\xD7\xD6\xBD\xDA\xCA\xFD\xA3\xBA\t"sv), DECIMAL},
    // "文件页数：\t%d\n"
    {0x04, caption("\xCE\xC4\xBC\xFE\xD2\xB3\xCA\xFD\xA3\xBA\t"sv), DECIMAL},
    // "重定位表项数：\t%d\n"
    {0x06, caption("\xD6\xD8\xB6\xA8\xCE\xBB\xB1\xED\xCF\xEE\xCA\xFD\xA3\xBA\t"sv), DECIMAL},
    // "文件头节数：\t%d\n"
    {0x08, caption("\xCE\xC4\xBC\xFE\xCD\xB7\xBD\xDA\xCA\xFD\xA3\xBA\t"sv), DECIMAL},
    // "所需最小节数：\t%d\n"
    {0x0A, caption("\xCB\xF9\xD0\xE8\xD7\xEE\xD0\xA1\xBD\xDA\xCA\xFD\xA3\xBA\t"sv), DECIMAL},
    // "期望节数：\t%d\n"
    {0x0C, caption("\xC6\xDA\xCD\xFB\xBD\xDA\xCA\xFD\xA3\xBA\t"sv), DECIMAL},
    // "SS初始值：\t%04XH\n"
    {0x0E, caption("SS\xB3\xF5\xCA\xBC\xD6\xB5\xA3\xBA\t"sv), HEX},
    // "SP初始值：\t%04XH\n"
    {0x10, caption("SP\xB3\xF5\xCA\xBC\xD6\xB5\xA3\xBA\t"sv), HEX},
    // "文件校验和：\t%04XH\n"
    {0x12, caption("\xCE\xC4\xBC\xFE\xD0\xA3\xD1\xE9\xBA\xCD\xA3\xBA\t"sv), HEX},
    // "IP初始值：\t%04XH\n"
    {0x14, caption("IP\xB3\xF5\xCA\xBC\xD6\xB5\xA3\xBA\t"sv), HEX},
    // "CS初始值：\t%04XH\n"
    {0x16, caption("CS\xB3\xF5\xCA\xBC\xD6\xB5\xA3\xBA\t"sv), HEX},
    // "重定位项偏移：\t%04XH\n"
    {0x18, caption("\xD6\xD8\xB6\xA8\xCE\xBB\xCF\xEE\xC6\xAB\xD2\xC6\xA3\xBA\t"sv), HEX},
    // "覆盖号：\t%04XH\n"
    {0x1A, caption("\xB8\xB2\xB8\xC7\xBA\xC5\xA3\xBA\t"sv), HEX},
    // "保留：\t\t%04XH\n"
    {0x1C, caption("\xB1\xA3\xC1\xF4\xA3\xBA\t\t"sv), HEX},
};

// Where a file byte is written as a character, control bytes become '.' so
// that a crafted file cannot steer the terminal. A zero byte stays zero.
char shown_char(unsigned char byte) {
    return (byte >= 0x01 && byte <= 0x1F) || byte == 0x7F ? '.' : char(byte);
}

void report_not_mz() {
    // The first two bytes as zero-terminated text, shown safely, right-aligned
    // in two characters as "%2s" does.
    window[2] = 0;
    int length = window[0] == 0 ? 0 : window[1] == 0 ? 1 : 2;
    char text[5] = {'\n', '\t', ' ', ' ', '\n'};
    for (int p = 0; p < length; ++p)
        text[4 - length + p] = shown_char(window[p]);
    print_bytes(text, sizeof text);
    // "\n\tMZ标识不正确，非可执行文件！\n"
    print_text_in(INVALID, "\n\tMZ\xB1\xEA\xCA\xB6\xB2\xBB\xD5\xFD\xC8\xB7\xA3\xAC\xB7\xC7\xBF\xC9\xD6\xB4\xD0\xD0\xCE\xC4\xBC\xFE\xA3\xA1\n"sv);
}

// A row whole: the field's label and cells, its caption, its value.
void show_field_row(const FieldRow &row) {
    char scratch[FIELD_BYTES_ROOM + CAPTION_ROOM + 7];
    char *text = format_space(scratch, sizeof scratch);
    int length = format_field_bytes(text, row.offset);
    std::memcpy(text + length, row.caption.text, CAPTION_ROOM);
    length += row.caption.length;
    if (row.form == CHARACTERS) {
        text[length++] = char(window[row.offset]);
        text[length++] = char(window[row.offset + 1]);
    } else if (row.form == DECIMAL) {
        length += format_decimal(text + length, window_u16(row.offset));
    } else {
        length += format_hex(text + length, window_u16(row.offset), 4);
        text[length++] = 'H';
    }
    text[length++] = '\n';
    print_formatted(text, std::size_t(length));
}

void show_field_table() {
    // "\n\n  地址     HEX     描述\n"
    print_text_in(LABEL, "\n\n  \xB5\xD8\xD6\xB7     HEX     \xC3\xE8\xCA\xF6\n"sv);
    for (const FieldRow &row : FIELD_ROWS)
        show_field_row(row);
}

// The bytes from 0x1E up to the relocation table, then each entry under its
// caption. The row start is fixed: address is always 0x1E here.
void show_relocations(int entries, int table_offset) {
    show_column_header();
    print_text_in(LABEL, "00000010: \t\t\t\t\t    "sv);
    while (cursor < table_offset - 1 && cursor < LAST_POSITION) {
        ++cursor;
        show_byte(cursor);
        ++column;
        ++address;
        if (column % 16 == 0) {
            print_text("\n"sv);
            print_region(LABEL);
            print_hex(address, 8);
            print_text(": "sv);
            print_region(PLAIN);
        }
    }
    print_text("\n"sv);
    for (int i = 1; i <= entries && cursor < LAST_POSITION; ++i) {
        // "重定位项%d：\n"
        print_region(RELOCATIONS);
        print_text("\xD6\xD8\xB6\xA8\xCE\xBB\xCF\xEE"sv);
        print_decimal(unsigned(i));
        print_text_in(RELOCATIONS, "\xA3\xBA\n"sv);
        dump_bytes(4);
        print_text("\n"sv);
    }
}

// The four bytes at pe_offset, wherever the walk's cursor stopped: entries
// that run past 0x3C leave the cursor off that place, and a verdict on any
// other bytes would call a valid PE not one.
void show_pe_signature(std::uint32_t pe_offset) {
    // The signature may lie past the window's end in a perfectly valid file.
    if (std::int64_t(pe_offset) + 3 > LAST_POSITION) {
        // "\n\n\tPE标识不在前500字节内，无法检查！\n"
        print_text_in(UNCHECKED, "\n\n\tPE\xB1\xEA\xCA\xB6\xB2\xBB\xD4\xDA\xC7\xB0" "500\xD7\xD6\xBD\xDA\xC4\xDA\xA3\xAC\xCE\xDE\xB7\xA8\xBC\xEC\xB2\xE9\xA3\xA1\n"sv);
        return;
    }
    cursor = int(pe_offset) - 1;
    address = pe_offset;
    // "\n\nPE标识：%c%c%c%c\n"
    char characters[4];
    for (int i = 0; i < 4; ++i)
        characters[i] = shown_char(window[cursor + 1 + i]);
    print_text("\n\n"sv);
    print_region(PE_SIGNATURE);
    print_text("PE\xB1\xEA\xCA\xB6\xA3\xBA"sv);
    print_bytes(characters, 4);
    print_region(PLAIN);
    print_text("\n"sv);
    show_column_header();
    dump_bytes(4);
    std::uint32_t signature = window_u32(cursor - 3);
    if (signature != PE_MAGIC) {
        // "\n\t%08X\n"
        print_text("\n\t"sv);
        print_region(INVALID);
        print_hex(signature, 8);
        print_region(PLAIN);
        print_text("\n"sv);
        // "\n\tPE标识不正确，非PE文件！\n"
        print_text_in(INVALID, "\n\tPE\xB1\xEA\xCA\xB6\xB2\xBB\xD5\xFD\xC8\xB7\xA3\xAC\xB7\xC7PE\xCE\xC4\xBC\xFE\xA3\xA1\n"sv);
    }
}

// The pointer field, the DOS stub and the signature that the pointer names.
void show_pe_regions(std::uint32_t pe_offset) {
    // "\n\nPE头指针：%08X\n"
    print_text_in(PE_POINTER, "\n\nPE\xCD\xB7\xD6\xB8\xD5\xEB\xA3\xBA"sv);
    print_hex(pe_offset, 8);
    print_text("\n"sv);
    show_column_header();
    dump_bytes(4);
    // "\n\n插桩程序：\n"
    print_text_in(DOS_STUB, "\n\n\xB2\xE5\xD7\xAE\xB3\xCC\xD0\xF2\xA3\xBA\n"sv);
    show_column_header();
    dump_bytes(std::int64_t(pe_offset) - STUB_START);
    show_pe_signature(pe_offset);
}

}  // namespace

// Where two regions overlap, the one painted later wins: the relocation
// entries and the PE signature over the header fields, the pointer and the
// stub that they lie in.
void colour_regions(const DosHeader &header) {
    clear_cell_regions();
    if (!header.is_mz)
        return;
    mark_cells(E_MAGIC, E_MAGIC + 1, MZ_SIGNATURE);
    mark_cells(E_MAGIC + 2, E_LFANEW - 1, HEADER_FIELDS);
    mark_cells(E_LFANEW, E_LFANEW + 3, PE_POINTER);
    std::int64_t pe_offset = header.pe_offset;
    if (pe_offset > STUB_START)
        mark_cells(STUB_START, pe_offset - 1, DOS_STUB);
    std::int64_t table = header.relocation_table;
    int entries = int(header.relocations);
    for (int i = 0; i < entries && table + 4 * i < WINDOW_SIZE; ++i)
        mark_cells(table + 4 * i, table + 4 * i + 3, RELOCATIONS);
    if (pe_offset != 0 && pe_offset + 3 <= LAST_POSITION)
        mark_cells(pe_offset, pe_offset + 3, PE_SIGNATURE);
}

void report_dos_header(const DosHeader &header) {
    address = 0;
    column = 14;
    if (!header.is_mz) {
        report_not_mz();
        return;
    }
    show_field_table();
    walk_regions(header);
}

// Each region is taken from the cursor on, not from the offset a field names,
// so the regions line up with their fields only when they lie in file order.
void walk_regions(const DosHeader &header) {
    cursor = 0x1D;
    if (header.relocations != 0)
        show_relocations(int(header.relocations), int(header.relocation_table));
    if (cursor < E_LFANEW) {
        show_column_header();
        dump_bytes(E_LFANEW - 1 - cursor);
    }
    if (header.pe_offset != 0)
        show_pe_regions(header.pe_offset);
    else
        // "\n\t非PE文件！"
        print_text_in(INVALID, "\n\t\xB7\xC7PE\xCE\xC4\xBC\xFE\xA3\xA1"sv);
    print_text("\n\n"sv);
}
