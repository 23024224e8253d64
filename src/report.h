// The report on an MZ executable: the table of its DOS header fields and the
// walk through the header's regions in file order.
#ifndef MZINSPECT_REPORT_H
#define MZINSPECT_REPORT_H

// Before the pass's first dump, at a terminal with colours: each region of
// an MZ header (as the walk names them) in its colour.
void colour_regions();

// Runs after the full dump: the MZ test, then the table and the region walk.
void report_dos_header();

// Dumps the regions after the table, each under its caption, and judges the
// PE signature that e_lfanew names.
void walk_regions();

#endif
