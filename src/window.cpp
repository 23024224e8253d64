#include "window.h"

#include <cstring>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

unsigned char window[WINDOW_SIZE];

// The bytes as they are on disk: a text-mode read would drop the CR of each
// CR LF pair and stop at the first 0x1A, so every later byte would land at
// the wrong position.
bool load_window(int file) {
    std::memset(window, 0, sizeof window);
    for (int filled = 0; filled < WINDOW_SIZE;) {
        auto got = read(file, window + filled, unsigned(WINDOW_SIZE - filled));
        if (got < 0)
            return false;
        if (got == 0)
            break;
        filled += int(got);
    }
    return true;
}
