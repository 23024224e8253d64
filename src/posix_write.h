// One write(2) loop for the POSIX console and the line editor: all of the
// bytes, or false, with errno set, once the descriptor takes no more (a
// closed pipe, a full disk, a hung-up terminal). A descriptor that cannot
// take bytes now (non-blocking, EAGAIN) is waited for, never given up on.
#ifndef MZINSPECT_POSIX_WRITE_H
#define MZINSPECT_POSIX_WRITE_H

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

// The write(2) that write_all calls; the fuzz target passes one that fails
// at random, to see the loop and its callers through every kind of fault.
using WriteCall = ssize_t (*)(int, const void *, std::size_t);

inline bool write_all(int fd, const char *bytes, std::size_t length, WriteCall write_call = ::write) {
    while (length > 0) {
        ssize_t written = write_call(fd, bytes, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd writable{fd, POLLOUT, 0};
            poll(&writable, 1, -1);
            continue;
        }
        if (written <= 0) {
            if (written == 0)
                errno = EIO;
            return false;
        }
        bytes += written;
        length -= std::size_t(written);
    }
    return true;
}

#endif
