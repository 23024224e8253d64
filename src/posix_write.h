// One write(2) loop for the POSIX console and the line editor: all of the
// bytes, or false once the descriptor takes no more (a closed pipe, a full
// disk, a hung-up terminal).
#ifndef MZINSPECT_POSIX_WRITE_H
#define MZINSPECT_POSIX_WRITE_H

#include <unistd.h>

#include <cerrno>
#include <cstddef>

inline bool write_all(int fd, const char *bytes, std::size_t length) {
    while (length > 0) {
        ssize_t written = write(fd, bytes, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        length -= std::size_t(written);
    }
    return true;
}

#endif
