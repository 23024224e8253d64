// Tab at the console, as cmd.exe gives it: the read ends at a Tab with the
// text so far (CONSOLE_READCONSOLE_CONTROL), the word before the Tab is
// completed (completion.h) and written in place, and the read goes on with
// that text as typed. Tab again goes to the next name, Shift-Tab back; the
// console keeps its own editing, history and input methods.
#ifndef MZINSPECT_TAB_COMPLETION_H
#define MZINSPECT_TAB_COMPLETION_H

#include <windows.h>

// The most UTF-16 units a read of the console takes.
constexpr int MOST_TYPED = 2048;

// One read of the console into typed (at most `most` units), Tabs completed
// on the way; false at its end.
bool read_console(wchar_t *typed, DWORD most, DWORD *count);

#endif
