// The report on an MZ executable: the table of its DOS header fields and the
// walk through the header's regions in file order.
#ifndef MZINSPECT_REPORT_H
#define MZINSPECT_REPORT_H

#include <cstdint>

#include "window.h"

// The DOS header's signature and the offsets of the fields that the walk
// and the colouring read, by their names in the MS-DOS executable format.
constexpr unsigned MZ_MAGIC = 0x5A4D;            // "MZ" at e_magic
constexpr std::uint32_t PE_MAGIC = 0x00004550;   // "PE\0\0" where e_lfanew points
constexpr int E_MAGIC = 0x00;
constexpr int E_CRLC = 0x06;    // the number of relocation entries
constexpr int E_LFARLC = 0x18;  // the file offset of the relocation table
constexpr int E_LFANEW = 0x3C;  // the file offset of the PE header
constexpr int STUB_START = 0x40;  // the first byte after the DOS header

// The fields that more than one part of a pass needs, read once from the
// window after its load.
struct DosHeader {
    bool is_mz;
    unsigned relocations;      // e_crlc
    unsigned relocation_table; // e_lfarlc
    std::uint32_t pe_offset;   // e_lfanew
};
// Inline: a pass reads them once, before its first dump.
inline DosHeader read_dos_header() {
    return {window_u16(E_MAGIC) == MZ_MAGIC, window_u16(E_CRLC), window_u16(E_LFARLC), window_u32(E_LFANEW)};
}

// Before the pass's first dump, at a terminal with colours: each region of
// an MZ header (as the walk names them) in its colour.
void colour_regions(const DosHeader &header);

// Runs after the full dump: the MZ test, then the table and the region walk.
void report_dos_header(const DosHeader &header);

// Dumps the regions after the table, each under its caption, and judges the
// PE signature that e_lfanew names.
void walk_regions(const DosHeader &header);

#endif
