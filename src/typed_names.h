// Names typed at a terminal and names on disk. A file named in GBK bytes (as
// unzip leaves the files of a zip made on Chinese Windows) is shown in the
// terminal's own character set, and found again from what was typed there.
#ifndef MZINSPECT_TYPED_NAMES_H
#define MZINSPECT_TYPED_NAMES_H

#include <cstddef>

// Whether a character set (nl_langinfo(CODESET)) is GBK or its superset
// GB18030, in which the program's own bytes and GBK names need no converting.
bool is_gbk(const char *charset);

// Once, with the terminal's character set (nl_langinfo(CODESET)), after
// setlocale: sets up the conversions to and from GBK where the set is not
// GBK itself.
void start_typed_names(const char *charset);

// The name as the terminal shows it, into shown (size bytes, with its zero):
// the bytes as they are where they are text of the terminal's set, else a
// GBK name converted. False where it cannot be shown as text (a control
// byte, or bytes that are neither).
bool shown_name(const char *name, char *shown, std::size_t size);

// The path on disk that a typed path means: the path as typed where that
// exists; else each part that does not exist as typed is tried converted to
// GBK, the parts that exist as typed staying as they are. Returns typed
// itself where nothing better is found, else a buffer of its own.
const char *find_typed_path(const char *typed);

#endif
