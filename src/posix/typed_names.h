// Names typed at a terminal and names on disk. A file named in GBK bytes (as
// unzip leaves the files of a zip made on Chinese Windows) is shown in the
// terminal's own character set, and found again from what was typed there.
#ifndef MZINSPECT_TYPED_NAMES_H
#define MZINSPECT_TYPED_NAMES_H

#include <cstddef>

#include "editor_terminal.h"

// Whether a character set (nl_langinfo(CODESET)) is GBK or its superset
// GB18030, in which the program's own bytes and GBK names need no converting.
bool is_gbk(const char *charset);

// Once, with the terminal's character set (nl_langinfo(CODESET)), after
// setlocale: sets up the conversions to and from GBK where the set is not
// GBK itself.
void start_typed_names(const char *charset);

// The rule for the names shown and typed at a terminal (shown_character,
// escape_name, typed_name, find_typed_path) is what the line editor asks
// of the platform: editor_terminal.h declares it, typed_names.cpp gives it.

#endif
