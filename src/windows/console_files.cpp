// The files of the passes and standard error, on Windows: a path typed at
// the console is UTF-8 and opened by its UTF-16 name; a redirected stream
// keeps its bytes in the runtime's text mode.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdint>

#include "console_painting.h"
#include "console_text.h"
#include "disguising.h"
#include "platform.h"

// What a console typed is opened by its UTF-16 name, so that no ANSI code
// page stands between the name and the file.
int open_path(const char *path) {
    if (console_input == nullptr)
        return _open(path, _O_RDONLY | _O_BINARY);
    static wchar_t wide[4096];
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, wide, 4096) == 0)
        return -1;
    return _wopen(wide, _O_RDONLY | _O_BINARY);
}

long read_file(int file, void *bytes, std::size_t size) {
    return _read(file, bytes, unsigned(size));
}

void close_file(int file) {
    _close(file);
}

// A path typed at a console is UTF-8, else it is bytes of the ANSI code
// page: a character of that code page is shown as it is, up to four bytes;
// a control byte, or one that begins no character, is escaped.
std::size_t shown_in_errors(const char *text, std::size_t left) {
    if ((unsigned char)*text < 0x20 || *text == 0x7F)
        return 0;
    UINT code_page = console_input != nullptr ? CP_UTF8 : CP_ACP;
    wchar_t wide[2];
    for (int n = 1; n <= 4 && std::size_t(n) <= left; ++n) {
        int count = MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, text, n, wide, 2);
        if (count <= 0)
            continue;
        std::uint32_t code = wide[0];
        if (count == 2 && code >= 0xD800 && code <= 0xDBFF)
            code = 0x10000 + ((code - 0xD800) << 10) + (std::uint32_t(wide[1]) - 0xDC00);
        return is_disguising(code) ? 0 : std::size_t(n);
    }
    return 0;
}

// At a console as UTF-16 with CR LF line ends, painted in the attributes
// found where the output is (its line end scrolls a row in); redirected,
// as its bytes, in the runtime's text mode. Nowhere is left to say that
// standard error failed.
void write_errors(const char *text, std::size_t length) {
    if (console_errors == nullptr) {
        (void)write_raw(2, text, length);
        return;
    }
    UINT code_page = console_input != nullptr ? CP_UTF8 : CP_ACP;
    static wchar_t converted[4 * 4096 + 256], shown[2 * (4 * 4096 + 256)];
    int room = int(sizeof converted / sizeof *converted);
    int count = MultiByteToWideChar(code_page, 0, text, int(length), converted, room);
    std::size_t used = 0;
    for (int i = 0; i < count; ++i) {
        if (converted[i] == L'\n')
            shown[used++] = L'\r';
        shown[used++] = converted[i];
    }
    if (painting())
        write_message_painted(console_errors, shown, used);
    else
        (void)write_wide(console_errors, shown, used);
}
