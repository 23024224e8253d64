// The platform over memory; see memory_console.h. The one file is
// read from memory through the same calls as a file on disk.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "memory_console.h"
#include "output.h"
#include "platform.h"
#include "posix_write.h"

namespace {

const char *input = nullptr;
std::size_t input_left = 0;
std::string output;
std::string errors;
// The file's bytes, and how far the open file has been read (-1: closed).
const unsigned char *file_bytes = nullptr;
std::size_t file_size = 0;
long file_read = -1;
// The descriptor that open_path hands out for it.
constexpr int MEMORY_FILE = 3;

// The faults: a small generator of its own, so that a run repeats exactly.
std::uint32_t fault_state = 0;
bool full = false;
// The end of standard input is a failed read (EIO) rather than its end.
bool input_fails = false;
// Whether the run is at a terminal with colours.
bool colours_on = false;
// A descriptor that is always writable, for write_all's wait on EAGAIN.
int writable = -1;

std::uint32_t next_random() {
    fault_state ^= fault_state << 13;
    fault_state ^= fault_state >> 17;
    fault_state ^= fault_state << 5;
    return fault_state;
}

ssize_t faulty_write(int, const void *bytes, std::size_t length) {
    if (fault_state != 0 && !full) {
        switch (next_random() % 16) {
        case 0: errno = EINTR; return -1;
        case 1: errno = EAGAIN; return -1;
        case 2: length = 1 + next_random() % length; break;
        case 3:
            // Rare, so that most runs go on long enough to meet the others.
            if (next_random() % 8 == 0)
                full = true;
            break;
        default: break;
        }
    }
    if (full) {
        errno = ENOSPC;
        return -1;
    }
    output.append(static_cast<const char *>(bytes), length);
    return ssize_t(length);
}

}  // namespace

void set_memory_input(const char *bytes, std::size_t size) {
    input = bytes;
    input_left = size;
}

void set_memory_file(const void *bytes, std::size_t size) {
    file_bytes = static_cast<const unsigned char *>(bytes);
    file_size = size;
}

void set_memory_colours(bool on) {
    colours_on = on;
}

void set_memory_faults(std::uint32_t seed) {
    fault_state = seed;
    full = false;
    input_fails = seed != 0 && (seed >> 8) % 4 == 0;
}

bool memory_output_full() {
    return full;
}

bool memory_input_fails() {
    return input_fails;
}

std::string take_memory_output() {
    std::string taken;
    taken.swap(output);
    return taken;
}

std::string take_memory_errors() {
    std::string taken;
    taken.swap(errors);
    return taken;
}

// As the real consoles have it: no colour where NO_COLOR asks for none.
ConsoleTraits start_console() {
    ConsoleTraits traits;
    traits.colours = colours_on && !colour_refused();
    return traits;
}

void stop_console() {}

bool write_pass(const char *text, std::size_t length, std::size_t *taken) {
    if (writable < 0)
        writable = open("/dev/null", O_WRONLY);
    *taken = length;
    return write_all(writable, text, length, faulty_write);
}

bool input_shows_prompt() {
    return false;
}

std::size_t read_typed(std::string_view, char *buffer, std::size_t size) {
    if (input_left == 0 && input_fails) {
        note_read_failure(EIO);
        return 0;
    }
    std::size_t part = input_left < size ? input_left : size;
    std::memcpy(buffer, input, part);
    input += part;
    input_left -= part;
    return part;
}

int open_path(const char *path) {
    if (std::strcmp(path, MEMORY_FILE_PATH) != 0) {
        errno = ENOENT;
        return -1;
    }
    if (file_read >= 0)
        std::abort();  // a pass opens one file and closes it
    file_read = 0;
    return MEMORY_FILE;
}

long read_file(int opened, void *bytes, std::size_t size) {
    if (opened != MEMORY_FILE || file_read < 0)
        std::abort();
    std::size_t left = file_size - std::size_t(file_read);
    std::size_t part = size < left ? size : left;
    std::memcpy(bytes, file_bytes + file_read, part);
    file_read += long(part);
    return long(part);
}

void close_file(int opened) {
    if (opened != MEMORY_FILE || file_read < 0)
        std::abort();
    file_read = -1;
}

// As standard error to a pipe or a file.
std::size_t shown_in_errors(const char *text, std::size_t) {
    auto byte = (unsigned char)text[0];
    return byte >= 0x20 && byte != 0x7F ? 1 : 0;
}

void write_errors(const char *text, std::size_t length) {
    errors.append(text, length);
}
