// The console's handles, and UTF-16 text written to it: what the output
// and Tab's completion in place both write with; and the bytes of a
// redirected stream.
#ifndef MZINSPECT_CONSOLE_TEXT_H
#define MZINSPECT_CONSOLE_TEXT_H

#include <windows.h>

#include <cstddef>

// Each of the three standard handles where it is a console, else null.
extern HANDLE console_output;
extern HANDLE console_input;
extern HANDLE console_errors;

// All of text, or false (errno EIO) once the console takes no more.
bool write_wide(HANDLE console, const wchar_t *text, std::size_t length);

// The bytes as they are to a descriptor (the runtime's text mode makes
// each line end CR LF), or false with errno set.
bool write_raw(int fd, const char *bytes, std::size_t length);

#endif
