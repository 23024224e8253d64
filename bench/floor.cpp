// The floor that mzinspect is measured against: per path, only the work that
// any inspector of the same output must do. It opens the file, reads 500
// bytes, closes it, formats them as hex rows from a digit table, and writes
// a buffer of that pass's output size with one write.
//
// Input: one line per file, "SIZE PATH", SIZE the bytes mzinspect writes for
// that file.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char HEX_DIGITS[] = "0123456789ABCDEF";
char line[8192];
char output[1 << 16];

size_t format_rows(const unsigned char *bytes, size_t count) {
    size_t n = 0;
    for (size_t p = 0; p < count; ++p) {
        if (p % 16 == 0) {
            for (int shift = 28; shift >= 0; shift -= 4)
                output[n++] = HEX_DIGITS[(p >> shift) & 0xF];
            output[n++] = ':';
            output[n++] = ' ';
        }
        output[n++] = HEX_DIGITS[bytes[p] >> 4];
        output[n++] = HEX_DIGITS[bytes[p] & 0xF];
        output[n++] = ' ';
        if (p % 16 == 15)
            output[n++] = '\n';
    }
    return n;
}

}  // namespace

int main() {
    while (std::fgets(line, sizeof line, stdin) != nullptr) {
        char *path = nullptr;
        size_t size = std::strtoul(line, &path, 10);
        ++path;
        path[std::strcspn(path, "\n")] = '\0';
        unsigned char bytes[500] = {};
        int fd = open(path, O_RDONLY);
        if (fd >= 0) {
            if (read(fd, bytes, sizeof bytes) < 0)
                return 1;
            close(fd);
        }
        format_rows(bytes, sizeof bytes);
        if (size > sizeof output)
            size = sizeof output;
        if (write(1, output, size) != ssize_t(size))
            return 1;
    }
    return 0;
}
