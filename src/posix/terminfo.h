// How many colours a terminal shows, as its terminfo entry says
// (max_colors), read from the compiled entry itself: the program needs no
// terminal library for one number.
#ifndef MZINSPECT_TERMINFO_H
#define MZINSPECT_TERMINFO_H

#include <cstddef>

// The colours of the terminal that `term` (TERM) names, from the first
// entry found in the places ncurses looks ($TERMINFO, ~/.terminfo,
// $TERMINFO_DIRS, /etc/terminfo, /lib/terminfo, /usr/share/terminfo): 0 for
// an entry without colours, -1 where no entry is found or the name could
// lead out of those folders.
int terminfo_colours(const char *term);

// The same from the bytes of a compiled entry (the legacy format and the
// one with 32-bit numbers): -1 where they are no such entry.
int entry_colours(const unsigned char *bytes, std::size_t size);

#endif
