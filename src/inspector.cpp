#include "inspector.h"

#include <cctype>
#include <cstring>

#include "hexview.h"
#include "report.h"

unsigned char window[WINDOW_SIZE];

unsigned window_u16(int p) {
    return window[p] | window[p + 1] << 8;
}

std::uint32_t window_u32(int p) {
    return window_u16(p) | std::uint32_t(window_u16(p + 2)) << 16;
}

// Binary mode: text mode would drop the CR of each CR LF pair and stop at the
// first 0x1A, so every later byte would land at the wrong position.
void load_window(std::FILE *stream) {
    std::memset(window, 0, sizeof window);
    // Unbuffered, the bytes are read straight into the window.
    std::setvbuf(stream, nullptr, _IONBF, 0);
    std::fread(window, 1, sizeof window, stream);
}

std::size_t read_word(char *buffer, std::size_t size) {
    int c = std::getchar();
    while (c != EOF && std::isspace(c))
        c = std::getchar();
    std::size_t length = 0;
    for (; c != EOF && !std::isspace(c); c = std::getchar()) {
        if (length + 1 < size)
            buffer[length] = char(c);
        ++length;
    }
    buffer[length < size ? length : size - 1] = '\0';
    return length;
}

void inspect_path(const char *path) {
    cursor = -1;
    address = 0;
    std::FILE *file = std::fopen(path, "rb");
    if (file == nullptr) {
        std::printf("Can not read the file!\n");
        return;
    }
    load_window(file);
    // A directory opens on some systems and only its first read fails.
    if (std::ferror(file)) {
        std::printf("Can not read the file!\n");
    } else {
        show_column_header();
        dump_bytes(WINDOW_SIZE);
        report_dos_header();
    }
    std::fclose(file);
}

void run_inspector() {
    // A pass's output is written in one go when the next prompt is flushed.
    static char output_buffer[1 << 16];
    std::setvbuf(stdout, output_buffer, _IOFBF, sizeof output_buffer);
    char path[PATH_BUFFER_SIZE];
    for (;;) {
        std::printf("Please input the file's path:");
        // Once nobody reads the output (a closed pipe), going on through the
        // input would only waste it, or never end on an endless stream.
        if (std::fflush(stdout) != 0)
            return;
        std::size_t length = read_word(path, sizeof path);
        if (length == 0) {
            std::printf("\n");
            std::fflush(stdout);
            return;
        }
        // A word stored cut short, or one holding a zero byte, would name
        // another file than the one typed; either way fewer bytes are stored.
        if (std::strlen(path) != length)
            std::printf("Can not read the file!\n");
        else
            inspect_path(path);
    }
}

#ifndef MZINSPECT_NO_ENTRY
int main() {
    run_inspector();
    return std::ferror(stdout) ? 1 : 0;
}
#endif
