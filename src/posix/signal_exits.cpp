// Signals at a terminal: the handlers, the completion of what a signal cut
// short, and the colour ended on the way out and brought back after fg.
// Apart from the line editor, since a coloured report to a terminal needs
// them as much where the paths come from a pipe.
#include "signal_exits.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <initializer_list>

#include "gbk.h"
#include "platform.h"
#include "posix_write.h"

namespace {

void (*owner_leave)(int) = nullptr;
void (*owner_resume)() = nullptr;
bool colour = false;
bool sequences = false;
TerminalBytes terminal_bytes = TerminalBytes::SINGLE;

// The last colour sequence written, to be written again after fg. Every
// sequence the program writes begins with a reset, so the last one is the
// whole of the style on the screen.
char style_shown[32];
volatile sig_atomic_t style_length = 0;

// CAN ends an escape sequence that the terminal has only begun: the
// terminal driver drops the output it still holds when Ctrl-C or Ctrl-Z is
// typed, and can cut one in half; then the colour's end.
constexpr char CANCEL[] = "\x18";
constexpr char END_OF_COLOUR[] = "\x1b[0m";

void write_directly(const char *bytes, std::size_t length) {
    (void)write(1, bytes, length);
}

void leave_terminal(int signal_number) {
    if (sequences)
        write_directly(CANCEL, sizeof CANCEL - 1);
    if (colour)
        write_directly(END_OF_COLOUR, sizeof END_OF_COLOUR - 1);
    if (owner_leave != nullptr)
        owner_leave(signal_number);
}

void on_stop(int);

// Ctrl-Z: stopped with the terminal as it was found, and back after fg.
// Called by the handler (SIGTSTP held then) or once a write is complete
// (not held): the signal mask is left as it was.
void stop_until_continued() {
    int saved_errno = errno;
    leave_terminal(SIGTSTP);
    set_handler(SIGTSTP, SIG_DFL, 0);
    sigset_t stop, before;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &stop, &before);
    raise(SIGTSTP);
    sigprocmask(SIG_SETMASK, &before, nullptr);
    set_handler(SIGTSTP, on_stop, SA_RESTART);
    if (owner_resume != nullptr)
        owner_resume();
    if (colour && style_length > 0)
        write_directly(style_shown, std::size_t(style_length));
    errno = saved_errno;
}

// Ends the program by the signal, as it would have ended without the
// handler.
void end_by(int signal_number) {
    leave_terminal(signal_number);
    set_handler(signal_number, SIG_DFL, 0);
    sigset_t ending;
    sigemptyset(&ending);
    sigaddset(&ending, signal_number);
    sigprocmask(SIG_UNBLOCK, &ending, nullptr);
    raise(signal_number);
}

void take(int signal_number) {
    if (signal_number == SIGTSTP)
        stop_until_continued();
    else
        end_by(signal_number);
}

// Come in the middle of a write to the terminal, the signal waits for the
// write to return (write_all then calls after_write below).
void on_ending_signal(int signal_number) {
    if (terminal_write_under_way) {
        held_signal = signal_number;
        return;
    }
    end_by(signal_number);
}

void on_stop(int) {
    if (terminal_write_under_way) {
        held_signal = SIGTSTP;
        return;
    }
    stop_until_continued();
}

// A crash cannot wait.
void on_crash(int signal_number) {
    leave_terminal(signal_number);
    raise(signal_number);
}

// Where the escape sequence that begins at bytes[at] ends (ESC, '[',
// parameters and intermediates, one final byte), or length if it is cut.
unsigned long sequence_end(const char *bytes, unsigned long at, unsigned long length) {
    auto byte = [bytes](unsigned long i) { return (unsigned char)bytes[i]; };
    unsigned long end = at + 1;
    if (end < length && byte(end) == '[')
        ++end;
    while (end < length && byte(end) >= 0x20 && byte(end) <= 0x3F)
        ++end;
    return end < length ? end + 1 : length;
}

// The colour sequence (SGR, ending in 'm') that ends last in bytes[0, done),
// where it ends after `from`: the cursor's moves and the like pass by.
void remember_style(const char *bytes, std::size_t from, std::size_t done) {
    std::size_t lowest = from > sizeof style_shown ? from - sizeof style_shown : 0;
    for (std::size_t at = done; at-- > lowest;) {
        if (bytes[at] != '\x1b')
            continue;
        std::size_t end = sequence_end(bytes, at, done);
        if (end <= from || bytes[end - 1] != 'm' || end - at > sizeof style_shown)
            continue;
        style_length = 0;
        std::memcpy(style_shown, bytes + at, end - at);
        style_length = sig_atomic_t(end - at);
        return;
    }
}

// After each write to the terminal: the style remembered, and a signal that
// came during the write taken, once the bytes it cut are out (unless the
// terminal takes none within 200 ms: stopped output must not keep the
// program from ending). Returns how many bytes it wrote of the rest.
std::size_t after_write(const char *bytes, std::size_t before, std::size_t done, std::size_t length) {
    if (colour)
        remember_style(bytes, before, done);
    if (held_signal == 0)
        return 0;
    int signal_number = held_signal;
    held_signal = 0;
    std::size_t more = rest_of_unit(bytes, done, length, terminal_bytes);
    std::size_t written = 0;
    pollfd writable{1, POLLOUT, 0};
    while (written < more && poll(&writable, 1, 200) == 1) {
        ssize_t count = write(1, bytes + done + written, more - written);
        if (count <= 0)
            break;
        written += std::size_t(count);
    }
    if (colour && written == more)
        remember_style(bytes, done, done + more);
    take(signal_number);
    return written;
}

// A signal that the program's caller ignores (nohup's SIGHUP) stays ignored.
void set_handler_unless_ignored(int signal_number, void (*handler)(int), int flags) {
    struct sigaction old {};
    if (sigaction(signal_number, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
        return;
    set_handler(signal_number, handler, flags);
}

}  // namespace

void set_handler(int signal_number, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    sigaction(signal_number, &action, nullptr);
}

void set_terminal_owner(void (*leave)(int), void (*resume)()) {
    owner_leave = leave;
    owner_resume = resume;
}

void handle_exit_signals(bool output_to_terminal, bool with_sequences, bool coloured, TerminalBytes bytes) {
    colour = coloured;
    sequences = with_sequences;
    terminal_bytes = bytes;
    if (output_to_terminal) {
        watched_descriptor = 1;
        after_watched_write = after_write;
    }
    // Not restarted: a write that the signal interrupts returns, so that
    // the signal is taken, also where the terminal takes no more bytes.
    for (int ending : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        set_handler_unless_ignored(ending, on_ending_signal, SA_RESETHAND | SA_NODEFER);
    for (int crash : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        set_handler_unless_ignored(crash, on_crash, SA_RESETHAND | SA_NODEFER);
    set_handler_unless_ignored(SIGTSTP, on_stop, SA_RESTART);
}

unsigned long rest_of_unit(const char *bytes, unsigned long done, unsigned long length, TerminalBytes kind) {
    auto byte = [bytes](unsigned long at) { return (unsigned char)bytes[at]; };
    // In an escape sequence (ESC, '[', parameters and intermediates, one
    // final byte): on to its end. The program's sequences are short.
    unsigned long lowest = done > 32 ? done - 32 : 0;
    for (unsigned long at = done; at-- > lowest;) {
        if (byte(at) != 0x1b)
            continue;
        unsigned long end = sequence_end(bytes, at, length);
        if (end > done)
            return end - done;
        break;
    }
    // In a character: on to its last byte.
    unsigned long end = done;
    if (kind == TerminalBytes::UTF8) {
        for (unsigned long back = 1; back <= 3 && back <= done; ++back) {
            unsigned char lead = byte(done - back);
            if (lead < 0x80)
                break;
            if (lead >= 0xC0) {
                end = done - back + (lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2);
                break;
            }
        }
    } else if (kind == TerminalBytes::GBK) {
        // A pair's second byte can look like a first: counted from the
        // start, where a write begins on a whole character.
        unsigned long at = 0;
        while (at < done)
            at += is_gbk_lead(byte(at)) ? 2 : 1;
        end = at;
    }
    if (end > length)
        end = length;
    return end > done ? end - done : 0;
}
