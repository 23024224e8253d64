// One write(2) loop for the POSIX console and the line editor: all of the
// bytes, or false, with errno set, once the descriptor takes no more (a
// closed pipe, a full disk, a hung-up terminal). A descriptor that cannot
// take bytes now (non-blocking, EAGAIN) is waited for, never given up on.
#ifndef MZINSPECT_POSIX_WRITE_H
#define MZINSPECT_POSIX_WRITE_H

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

// The write(2) that write_all calls; the fuzz target passes one that fails
// at random, to see the loop and its callers through every kind of fault.
using WriteCall = ssize_t (*)(int, const void *, std::size_t);

// Where standard output is a terminal, its writes are watched
// (signal_exits.h): a signal that ends or stops the program, come while a
// write is under way, is held until the write returns, and is then taken by
// after_watched_write once the bytes it cut in half are written (it returns
// how many of the call's bytes after `done` it wrote).
inline int watched_descriptor = -1;
inline volatile sig_atomic_t terminal_write_under_way = 0;
inline volatile sig_atomic_t held_signal = 0;
inline std::size_t (*after_watched_write)(const char *bytes, std::size_t before, std::size_t done,
                                          std::size_t length) = nullptr;

inline bool write_all(int fd, const char *bytes, std::size_t length, WriteCall write_call = ::write) {
    const char *start = bytes;
    bool watched = fd == watched_descriptor;
    while (length > 0) {
        terminal_write_under_way = watched;
        ssize_t written = write_call(fd, bytes, length);
        terminal_write_under_way = 0;
        if (watched) {
            std::size_t before = std::size_t(bytes - start);
            std::size_t done = before + std::size_t(written > 0 ? written : 0);
            std::size_t more = after_watched_write(start, before, done, before + length);
            if (written > 0)
                written += ssize_t(more);
            else if (more > 0)
                written = ssize_t(more);
        }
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
