// The byte window and its loading: the file's bytes as they are on disk,
// read through the platform (platform.h), which has the files.
#include "window.h"

#include <cstring>

#include "platform.h"

unsigned char window[WINDOW_SIZE];

// The bytes as they are on disk: a text-mode read would drop the CR of each
// CR LF pair and stop at the first 0x1A, so every later byte would land at
// the wrong position.
bool load_window(int file) {
    std::memset(window, 0, sizeof window);
    for (int filled = 0; filled < WINDOW_SIZE;) {
        long got = read_file(file, window + filled, std::size_t(WINDOW_SIZE - filled));
        if (got < 0)
            return false;
        if (got == 0)
            break;
        filled += int(got);
    }
    return true;
}
