// The inspection loop: one pass per path read from standard input, and the
// byte window that each pass fills from the start of its file.
#ifndef MZINSPECT_INSPECTOR_H
#define MZINSPECT_INSPECTOR_H

#include <cstdint>
#include <cstdio>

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

// Clears the window and fills it from the start of the stream.
void load_window(std::FILE *stream);

// Reads the next white-space-delimited word into buffer (size bytes) and
// returns its full length; 0 means standard input has ended. A word of size
// bytes or more is consumed whole but only its start is stored.
std::size_t read_word(char *buffer, std::size_t size);

// One pass over the file named by path: the dump of its window and the report.
void inspect_path(const char *path);

// Prompts for paths and inspects each one until standard input ends or
// standard output can no longer be written.
void run_inspector();

#endif
