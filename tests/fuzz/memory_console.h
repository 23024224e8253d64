// A third platform, for the fuzz target: standard input, the one file
// that can be opened, standard output and standard error all kept in memory,
// so that a run makes no file and reopens no stream. Standard output goes
// through the same write loop as on Linux (posix_write.h), over a write(2)
// that can be made to fail.
#ifndef MZINSPECT_MEMORY_CONSOLE_H
#define MZINSPECT_MEMORY_CONSOLE_H

#include <cstddef>
#include <cstdint>
#include <string>

// The only path that opens; every other path cannot be read.
constexpr const char *MEMORY_FILE_PATH = "file.exe";

// What standard input holds, from its start, for the next run.
void set_memory_input(const char *bytes, std::size_t size);
// What the file at MEMORY_FILE_PATH holds.
void set_memory_file(const void *bytes, std::size_t size);
// Whether the next run is at a terminal with colours (from start_console on).
void set_memory_colours(bool on);
// The faults of the next run's writes of standard output, drawn from seed
// (0: none): EINTR, EAGAIN and short writes, which lose nothing, and, from
// a point on, ENOSPC, which fails every write after it; and whether the
// input ends in a failed read.
void set_memory_faults(std::uint32_t seed);
// Whether a write has failed with ENOSPC in this run.
bool memory_output_full();
// Whether this run's standard input ends in a failed read (drawn from the
// faults' seed, for one seed in four).
bool memory_input_fails();
// All that has been written to standard output, or standard error, since
// the last call, taken away.
std::string take_memory_output();
std::string take_memory_errors();

#endif
