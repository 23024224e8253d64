// What Tab's listing adds to a name, as readline adds it: with visible-stats
// a character for its type (ls -F's), with colored-stats its colour from
// LS_COLORS (GNU ls's defaults for the types it leaves out), with
// colored-completion-prefix the choices' common start in its own colour.
// NO_COLOR turns both colours off, the tool's choice.
#ifndef MZINSPECT_LISTING_STATS_H
#define MZINSPECT_LISTING_STATS_H

#include <cstddef>

// A name's type, from lstat and stat of the name in the folder typed.
struct NameType {
    bool known = false;
    bool link = false, dangling = false;
    bool folder = false, executable = false, fifo = false, socket = false, block = false, character = false;
};
NameType name_type(const char *folder_typed, const char *name, std::size_t length);

// visible-stats' character for the type ('/', '@', '*', '|', '=', '%', '#'),
// 0 for none.
char type_mark(const NameType &type);

// The colour (an SGR parameter list, "01;34") of the name of that type from
// LS_COLORS, into out (size bytes): its length, 0 for none.
std::size_t type_colour(const NameType &type, const char *name, std::size_t length, char *out, std::size_t size);

// Whether colours may be written (NO_COLOR unset or empty).
bool listing_colours_allowed();

// The colour of the choices' common start, into out (size bytes), as
// readline takes it from LS_COLORS: the entry for the suffix
// readline-colored-completion-prefix, else that of sockets (so), else the
// sockets' default (01;35). Its length; 0 for an empty entry, which readline
// writes as an SGR of no parameters.
std::size_t common_start_colour(char *out, std::size_t size);

#endif
