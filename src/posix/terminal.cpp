// The terminal's modes, its window and the waiting for its bytes; see
// terminal.h.
#include "terminal.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "posix_write.h"
#include "signal_exits.h"

namespace {

struct Terminal {
    termios found{};  // as the terminal was found
    termios reading{};  // as the program reads in
    bool kept = false;
    // Lines are edited (the terminal can move its cursor), not only typed.
    bool editing = false;
    // Lent to a read of the terminal as a file: in its own line mode.
    bool lent = false;
    int columns = 80;
    int rows = 24;
    // Where typed keys are echoed by the plain reading, if anywhere.
    int echo_to = -1;
    int echoed_ahead = 0;
    // enable-bracketed-paste, as the inputrc sets it.
    volatile bool marks_pastes = true;
    // While the editor reads a line, echo-control-characters.
    volatile bool echoes_signal_keys = false;
};
Terminal terminal;

volatile sig_atomic_t window_resized = 0;
volatile sig_atomic_t resumed = 0;

// The terminal marks pastes while the editor runs, and never after it.
constexpr char PASTES_MARKED[] = "\x1b[?2004h";
constexpr char PASTES_UNMARKED[] = "\x1b[?2004l";

// Sets the modes, again where a signal interrupts the call.
void set_modes(const termios &modes) {
    while (tcsetattr(0, TCSANOW, &modes) != 0 && errno == EINTR) {
    }
}

// The key that made the signal, at the editor's cursor, as readline echoes
// it where echo-control-characters and the terminal's own ECHOCTL are on
// (the editor's modes leave the terminal no echo of its own): the
// terminal's key, a control key as ^C, DEL as ^?, another as itself.
void echo_signal_key(int signal_number) {
    int which = signal_number == SIGINT ? VINTR : signal_number == SIGQUIT ? VQUIT : VSUSP;
    if (!terminal.editing || !terminal.echoes_signal_keys || (terminal.found.c_lflag & ECHOCTL) == 0 ||
        (signal_number != SIGINT && signal_number != SIGQUIT && signal_number != SIGTSTP))
        return;
    auto key = (unsigned char)terminal.found.c_cc[which];
    if (key == _POSIX_VDISABLE)
        return;
    char shown[2] = {'^', char(key ^ 0x40)};
    if (key >= 0x20 && key != 0x7F)
        (void)write(1, &key, 1);
    else
        (void)write(1, shown, 2);
}

// What the terminal is left with: its modes as found, pastes unmarked; the
// key echoed first where a signal typed at it ends or stops the program.
// Called from signal handlers too (signal_exits.h): write(2) and tcsetattr
// are safe there.
void leave_terminal(int signal_number) {
    echo_signal_key(signal_number);
    if (terminal.editing && terminal.marks_pastes)
        (void)write(1, PASTES_UNMARKED, sizeof PASTES_UNMARKED - 1);
    set_modes(terminal.found);
}

void enter_terminal() {
    set_modes(terminal.reading);
    if (terminal.editing && terminal.marks_pastes)
        (void)write(1, PASTES_MARKED, sizeof PASTES_MARKED - 1);
}

// Back from Ctrl-Z (signal_exits.h): the reading modes again, and the edit
// line drawn anew; or, lent, the modes as found again.
void resume_terminal() {
    if (terminal.lent) {
        set_modes(terminal.found);
        return;
    }
    enter_terminal();
    resumed = 1;
}

void on_resize(int) {
    window_resized = 1;
}

void read_window_size() {
    winsize size{};
    bool known = ioctl(1, TIOCGWINSZ, &size) == 0;
    terminal.columns = known && size.ws_col > 0 ? size.ws_col : 80;
    terminal.rows = known && size.ws_row > 0 ? size.ws_row : 24;
}

}  // namespace

void start_terminal(bool editing, bool utf8) {
    if (tcgetattr(0, &terminal.found) != 0)
        return;
    terminal.kept = true;
    terminal.editing = editing;
    terminal.reading = terminal.found;
    if (utf8)
        terminal.reading.c_iflag |= IUTF8;
    // Every key to the program as typed, also while a pass prints; Ctrl-C
    // and Ctrl-Z still signal. Output keeps its processing (LF as CR LF).
    terminal.reading.c_lflag &= ~(ICANON | ECHO | IEXTEN);
    terminal.reading.c_cc[VMIN] = 1;
    terminal.reading.c_cc[VTIME] = 0;
    if (terminal.editing) {
        // Ctrl-S, Ctrl-Q and Ctrl-V to the editor too.
        terminal.reading.c_iflag &= ~(ICRNL | INLCR | IGNCR | IXON | ISTRIP);
        read_window_size();
        set_handler(SIGWINCH, on_resize, SA_RESTART);
    } else if (terminal.found.c_lflag & ECHO) {
        // Emacs's shell runs its programs with echo off, and shows the line
        // itself; the echo goes to the terminal even where output is a file.
        terminal.echo_to = isatty(1) ? 1 : isatty(2) ? 2 : 0;
    }
    set_terminal_owner(leave_terminal, resume_terminal);
    enter_terminal();
    if (terminal.echo_to >= 0 && ioctl(0, FIONREAD, &terminal.echoed_ahead) != 0)
        terminal.echoed_ahead = 0;
}

void stop_terminal() {
    if (terminal.kept)
        leave_terminal(0);
}

bool lend_terminal_to(int file) {
    if (!terminal.kept || terminal.lent || !isatty(file) || tcgetsid(file) == -1 || tcgetsid(file) != tcgetsid(0))
        return false;
    leave_terminal(0);
    terminal.lent = true;
    return true;
}

void take_back_terminal() {
    terminal.lent = false;
    enter_terminal();
}

bool terminal_edits() {
    return terminal.editing;
}

int terminal_columns() {
    return terminal.columns;
}

int terminal_rows() {
    return terminal.rows;
}

namespace {

int found_key(int which) {
    cc_t key = terminal.found.c_cc[which];
    return key == _POSIX_VDISABLE ? -1 : int(key);
}

}  // namespace

TypingKeys typing_keys() {
    TypingKeys keys;
    keys.end_of_input = found_key(VEOF);
    keys.erase = found_key(VERASE);
    keys.kill = found_key(VKILL);
    keys.erase_word = found_key(VWERASE);
    keys.literal_next = found_key(VLNEXT);
    return keys;
}

void echo_typed(const char *text, std::size_t length) {
    if (terminal.echoed_ahead > 0)
        terminal.echoed_ahead -= length < std::size_t(terminal.echoed_ahead) ? int(length) : terminal.echoed_ahead;
    else if (terminal.echo_to >= 0)
        write_all(terminal.echo_to, text, length);
}

long read_terminal_bytes(char *bytes, std::size_t size, int timeout, void (*redraw)()) {
    sigset_t waiting, outside;
    sigemptyset(&waiting);
    sigaddset(&waiting, SIGWINCH);
    sigaddset(&waiting, SIGTSTP);
    for (;;) {
        // The flags are looked at with their signals held, and the signals
        // let in only inside ppoll, so that none is missed between the two.
        sigprocmask(SIG_BLOCK, &waiting, &outside);
        if (window_resized || resumed) {
            window_resized = resumed = 0;
            sigprocmask(SIG_SETMASK, &outside, nullptr);
            read_window_size();
            if (redraw != nullptr)
                redraw();
            continue;
        }
        pollfd input{0, POLLIN, 0};
        timespec limit{timeout / 1000, long(timeout % 1000) * 1000000};
        int ready = ppoll(&input, 1, timeout < 0 ? nullptr : &limit, &outside);
        sigprocmask(SIG_SETMASK, &outside, nullptr);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0)
            return 0;
        ssize_t got = ready < 0 ? -1 : read(0, bytes, size);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        return got > 0 ? long(got) : -1;
    }
}

void write_screen(const char *bytes, std::size_t length) {
    (void)write_all(1, bytes, length);
}

void write_text(const char *text) {
    write_screen(text, std::strlen(text));
}

void write_errors_text(const char *bytes, std::size_t length) {
    (void)write_all(2, bytes, length);
}

void mark_pastes(bool on) {
    if (terminal.editing && on != terminal.marks_pastes) {
        const char *mark = on ? PASTES_MARKED : PASTES_UNMARKED;
        (void)write_all(1, mark, std::strlen(mark));
    }
    terminal.marks_pastes = on;
}

void echo_signal_keys(bool on) {
    terminal.echoes_signal_keys = on;
}

void ring_bell() {
    write_text("\a");
}
