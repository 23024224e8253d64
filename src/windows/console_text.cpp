// The console's handles and its UTF-16 writes; see console_text.h.
#include "console_text.h"

#include <cerrno>

HANDLE console_output = nullptr;
HANDLE console_input = nullptr;
HANDLE console_errors = nullptr;

bool write_wide(HANDLE console, const wchar_t *text, std::size_t length) {
    while (length > 0) {
        DWORD written = 0;
        // A call that succeeds but writes nothing counts as a failure too, since length would not
        // shrink and the loop might never end.
        if (!WriteConsoleW(console, text, DWORD(length), &written, nullptr) || written == 0) {
            errno = EIO;
            return false;
        }
        // After a partial write, the next call goes on with the rest.
        text += written;
        length -= written;
    }
    return true;
}

