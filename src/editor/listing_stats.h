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

// The colour of the common start: readline's default.
constexpr char PREFIX_COLOUR[] = "01;35";

#endif
