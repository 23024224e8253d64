// The hex view: window bytes printed as addressed rows of sixteen cells, in
// dumps that each go on where the previous one stopped.
#ifndef MZINSPECT_HEXVIEW_H
#define MZINSPECT_HEXVIEW_H

#include <cstdint>

#include "styles.h"
#include "window.h"

// The last window position shown; the next dump begins at cursor + 1.
extern int cursor;
// The address of the next byte shown; row labels are made from it.
extern std::uint32_t address;
// The row position of the bytes shown; a row is full at a multiple of 16.
extern std::int32_t column;

// The region of each window position's cell, for its style at a terminal
// with colours: set for each pass before its first dump, PLAIN for a byte
// of no region.
extern unsigned char cell_regions[WINDOW_SIZE];
void clear_cell_regions();
// Positions first to last (both included, clipped to the window) in region.
void mark_cells(std::int64_t first, std::int64_t last, Region region);

// One cell, "%02X ", for the window byte at position p.
void show_byte(int p);
// A field row's start at text: the label of address and the cells of p and
// p + 1, with their styles where colours are on; returns its length, at
// most FIELD_BYTES_ROOM - 1 (a cell is copied with one byte more). Moves
// the address past them, not the cursor.
constexpr int FIELD_BYTES_ROOM = 160;
int format_field_bytes(char *text, int p);
// The captions of the dump's columns, a line of its own.
void show_column_header();

// A whole row's sixteen cells are made at once with the processor's byte
// shuffle (SSSE3) where it has one, from the table of cells where this is
// false. Set at start; the tests and the fuzz target turn it off, to check
// the table's way too.
extern bool rows_by_shuffle;

// Shows the next count bytes after the cursor, never past the window's end;
// a count below 1 shows none.
void dump_bytes(std::int64_t count);

#endif
