// The console interface over memory; see memory_console.h. The file is a
// memfd, so that the byte window reads it with read(2) as it reads a file.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console.h"
#include "memory_console.h"

namespace {

const char *input = nullptr;
std::size_t input_left = 0;
std::string output;
int file = -1;

}  // namespace

void set_memory_input(const char *bytes, std::size_t size) {
    input = bytes;
    input_left = size;
}

void set_memory_file(const void *bytes, std::size_t size) {
    if (file < 0)
        file = memfd_create("mzinspect-fuzz-file", 0);
    if (file < 0 || ftruncate(file, 0) != 0 ||
        (size > 0 && pwrite(file, bytes, size, 0) != ssize_t(size))) {
        std::perror("memfd");
        std::abort();
    }
}

std::string take_memory_output() {
    std::string taken;
    taken.swap(output);
    return taken;
}

void start_console() {}

void stop_console() {}

bool write_output() {
    output.append(pass_output, pass_length);
    pass_length = 0;
    return true;
}

bool flush_output() {
    return write_output();
}

std::size_t read_input(char *buffer, std::size_t size) {
    std::size_t part = input_left < size ? input_left : size;
    std::memcpy(buffer, input, part);
    input += part;
    input_left -= part;
    return part;
}

int open_path(const char *path) {
    if (std::strcmp(path, MEMORY_FILE_PATH) != 0)
        return -1;
    int opened = dup(file);
    if (opened >= 0)
        lseek(opened, 0, SEEK_SET);
    return opened;
}

void report_unreadable(const char *, const char *) {}
