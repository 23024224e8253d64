// The byte window: the first 500 bytes of the file of the current pass, the
// one store that every dump and every header value is read from.
#ifndef MZINSPECT_WINDOW_H
#define MZINSPECT_WINDOW_H

#include <cstdint>

constexpr int WINDOW_SIZE = 500;
constexpr int LAST_POSITION = WINDOW_SIZE - 1;

// The first WINDOW_SIZE bytes of the current file, position p holding file
// offset p; positions past a short file's end hold 0.
extern unsigned char window[WINDOW_SIZE];

// Little-endian header values at window position p (p + 1, p + 3 < 500);
// inline, as the report reads one for each row it prints.
inline unsigned window_u16(int p) {
    return window[p] | window[p + 1] << 8;
}

inline std::uint32_t window_u32(int p) {
    return window_u16(p) | std::uint32_t(window_u16(p + 2)) << 16;
}

// Clears the window and fills it from the start of the open file; false
// when a read fails.
bool load_window(int file);

#endif
