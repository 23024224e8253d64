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

// The one rule for a name shown at a terminal (standard error, Tab's list,
// the edit line): the length of the character at text (left bytes) shown as
// it is, or 0 where its first byte is shown escaped as \xHH: a control
// character (C0, DEL, or C1, U+0080 to U+009F, which some terminals take as
// commands), a character that disguises the text around it (disguising.h),
// a character the terminal cannot print, or bytes that are no text of the
// locale.
std::size_t shown_character(const char *text, std::size_t left);

// The name (length bytes) as shown by that rule, into shown (size bytes, with
// its zero, cut short where it does not fit); returns the length shown.
std::size_t escape_name(const char *name, std::size_t length, char *shown, std::size_t size);

// The name as it is typed at the terminal, into typed (size bytes, with its
// zero): a GBK name that is no text of the terminal's set converted, every
// other name as its bytes. False where it does not fit.
bool typed_name(const char *name, char *typed, std::size_t size);

// The path on disk that a typed path means: the path as typed where that
// exists; else each part that does not exist as typed is tried converted to
// GBK, the parts that exist as typed staying as they are. Returns typed
// itself where nothing better is found, else a buffer of its own.
const char *find_typed_path(const char *typed);

#endif
