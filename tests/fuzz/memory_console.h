// A third console layer, for the fuzz target: standard input, the one file
// that can be opened and the output all kept in memory, so that a run makes
// no file and reopens no stream.
#ifndef MZINSPECT_MEMORY_CONSOLE_H
#define MZINSPECT_MEMORY_CONSOLE_H

#include <cstddef>
#include <string>

// The only path that opens; every other path cannot be read.
constexpr const char *MEMORY_FILE_PATH = "file.exe";

// What standard input holds, from its start, for the next run.
void set_memory_input(const char *bytes, std::size_t size);
// What the file at MEMORY_FILE_PATH holds.
void set_memory_file(const void *bytes, std::size_t size);
// All that has been written since the last call, taken away.
std::string take_memory_output();

#endif
