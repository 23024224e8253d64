// The console's handles and its UTF-16 writes; see console_text.h.
#include "console_text.h"

#include <io.h>

#include <cerrno>

// Both writers loop over partial writes until everything is taken, and leave the reason for a
// failure in errno.
HANDLE console_output = nullptr;
HANDLE console_input = nullptr;
HANDLE console_errors = nullptr;

bool write_wide(HANDLE console, const wchar_t *text, std::size_t length) {
    while (length > 0) {
        DWORD written = 0;
        // Success with nothing written counts as failure, or the loop would never end.
        if (!WriteConsoleW(console, text, DWORD(length), &written, nullptr) || written == 0) {
            errno = EIO;
            return false;
        }
        text += written;
        length -= written;
    }
    return true;
}

bool write_raw(int fd, const char *bytes, std::size_t length) {
    while (length > 0) {
        int written = _write(fd, bytes, unsigned(length));
        // Interrupted before any byte went out: the same bytes are tried again.
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            // A zero return sets no errno of its own.
            if (written == 0)
                errno = EIO;
            return false;
        }
        bytes += written;
        length -= std::size_t(written);
    }
    return true;
}
