// The inspection loop: one pass per path read from standard input, and the
// byte window that each pass fills from the start of its file.
#ifndef MZINSPECT_INSPECTOR_H
#define MZINSPECT_INSPECTOR_H

#include <cstddef>
#include <cstdint>

constexpr int WINDOW_SIZE = 500;
constexpr int LAST_POSITION = WINDOW_SIZE - 1;

// A path is one word of standard input: up to 4095 bytes and its zero.
constexpr int PATH_BUFFER_SIZE = 4096;

// The first WINDOW_SIZE bytes of the current file, position p holding file
// offset p; positions past a short file's end hold 0.
extern unsigned char window[WINDOW_SIZE];

// Little-endian header values at window position p (p + 1, p + 3 < 500).
unsigned window_u16(int p);
std::uint32_t window_u32(int p);

// Clears the window and fills it from the start of the open file; false
// when a read fails.
bool load_window(int file);

// The six ASCII white-space bytes that split the words, whatever the locale.
bool is_white_space(int c);
// The two quotes that can enclose a path: " and '.
bool is_quote(int c);

// Reads the next path into buffer (size bytes) and returns its full length,
// or -1 once standard input has ended. A path is a white-space-delimited
// word, or what stands between a quote (" or ') and the same quote later on
// its line. A path of size bytes or more is taken whole, its start stored.
long read_word(char *buffer, std::size_t size);

// One pass over the file named by path: the dump of its window and the report.
void inspect_path(const char *path);

// Prompts for paths and inspects each one until standard input ends (exit
// status 0) or standard output can no longer be written (status 1).
int run_inspector();

#endif
