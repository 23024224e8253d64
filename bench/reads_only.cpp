// The limit below the floor: per path only the file's reads (open, read 500
// bytes, close), nothing formatted and nothing written. Input as the
// floor's: one line per file, "SIZE PATH".
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

char line[8192];

}  // namespace

int main() {
    while (std::fgets(line, sizeof line, stdin) != nullptr) {
        char *path = nullptr;
        std::strtoul(line, &path, 10);
        ++path;
        path[std::strcspn(path, "\n")] = '\0';
        unsigned char bytes[500];
        int fd = open(path, O_RDONLY);
        if (fd >= 0) {
            if (read(fd, bytes, sizeof bytes) < 0)
                return 1;
            close(fd);
        }
    }
    return 0;
}
