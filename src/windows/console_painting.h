// The output at the console: the pass's GBK text converted to UTF-16, its
// tabs expanded, and its styles either written as the terminal's sequences
// (a console that takes them) or painted as the console's text attributes.
#ifndef MZINSPECT_CONSOLE_PAINTING_H
#define MZINSPECT_CONSOLE_PAINTING_H

#include <windows.h>

#include <cstddef>

#include "console_colours.h"

// Once at start, where standard output is the console. With sequences the
// styles go out as they are; by attributes they are painted, each style in
// its attributes of `chosen`, and every cell a write reaches that no
// character takes in the attributes found; width and height are the
// buffer's.
void start_sequences();
void start_painting(WORD found, int width, int height, const WORD chosen[STYLE_COUNT]);
bool painting();
WORD attributes_found();

// A part of a pass (length bytes of GBK, its styles' sequences among
// them): what went out in *taken, a character cut off at the end left for
// the next call; false once the console takes no more.
bool write_to_console(const char *text, std::size_t length, std::size_t *taken);

// A message of standard error (count UTF-16 units, CR LF line ends) at the
// console, where the console is painted: in the attributes found, rows that
// it scrolls in too.
void write_message_painted(HANDLE console, const wchar_t *text, std::size_t count);

// Text was typed: the console's own echo moved the cursor, and the output
// that follows starts a line of its own.
void typed_at_console();

#endif
