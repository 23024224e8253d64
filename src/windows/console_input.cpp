// Standard input on Windows: a console line read as UTF-16 (with Tab's
// completion, tab_completion.h) and handed on as UTF-8; a redirected
// stream as its bytes.
#include <io.h>
#include <windows.h>

#include <cerrno>

#include "console_events.h"
#include "console_painting.h"
#include "console_text.h"
#include "platform.h"
#include "tab_completion.h"

// The console's own line editing shows the prompt where it was written.
bool input_shows_prompt() {
    return false;
}

// The word splitting sees the same ASCII white space and quotes in UTF-8
// as in any code page.
std::size_t read_typed(std::string_view, char *buffer, std::size_t size) {
    if (console_input == nullptr) {
        int got = _read(0, buffer, unsigned(size));
        if (got < 0)
            note_read_failure(errno);
        return got > 0 ? std::size_t(got) : 0;
    }
    static wchar_t typed[MOST_TYPED + 1];
    static bool at_line_start = true;
    // A high surrogate at the end of one read waits for its pair.
    static wchar_t carried = 0;
    DWORD most = DWORD(size / 3 < MOST_TYPED ? size / 3 : MOST_TYPED);
    DWORD count = 0;
    if (!read_console(typed + (carried != 0 ? 1 : 0), most - 1, &count)) {
        // A read that Ctrl-C or Ctrl-Break cut short: the handler, in its
        // own thread, ends the program; this one must not end it first.
        if (console_ending() || GetLastError() == ERROR_OPERATION_ABORTED)
            Sleep(INFINITE);
        return 0;
    }
    if (carried != 0) {
        typed[0] = carried;
        ++count;
        carried = 0;
    }
    // Ctrl-Z at the start of a line ends the input, as at any console.
    if (at_line_start && typed[0] == 0x1A)
        return 0;
    at_line_start = typed[count - 1] == L'\n';
    // What is typed at the console starts a line of its own.
    typed_at_console();
    if (count > 1 && typed[count - 1] >= 0xD800 && typed[count - 1] <= 0xDBFF)
        carried = typed[--count];
    int length = WideCharToMultiByte(CP_UTF8, 0, typed, int(count), buffer, int(size), nullptr, nullptr);
    return length > 0 ? std::size_t(length) : 0;
}
