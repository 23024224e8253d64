// What a signal that cuts a write to the terminal leaves to be written
// before the program's own last bytes: the rest of a character, or of an
// escape sequence, and nothing where the cut falls between them.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "posix_write.h"
#include "signal_exits.h"

namespace {

TEST(SignalExits, TheRestOfWhatACutLeavesHalfWritten) {
    struct Case {
        const char *what;
        std::string bytes;
        unsigned long done;
        TerminalBytes kind;
        unsigned long rest;
    } cases[] = {
        {"between ASCII letters", "abc", 1, TerminalBytes::UTF8, 0},
        {"after a whole UTF-8 character", "\xE4\xB8\xAD" "a", 3, TerminalBytes::UTF8, 0},
        {"after the first of three bytes", "a\xE4\xB8\xAD", 2, TerminalBytes::UTF8, 2},
        {"after the second of three bytes", "a\xE4\xB8\xAD", 3, TerminalBytes::UTF8, 1},
        {"after the first of four bytes", "\xF0\x9F\x98\x80", 1, TerminalBytes::UTF8, 3},
        {"after a two-byte lead", "\xC3\xA9", 1, TerminalBytes::UTF8, 1},
        {"a character the call does not hold whole", "a\xE4\xB8", 2, TerminalBytes::UTF8, 1},
        {"after ESC alone", "\x1b[0;38;5;30mab", 1, TerminalBytes::UTF8, 11},
        {"after ESC [", "\x1b[0;38;5;30mab", 2, TerminalBytes::UTF8, 10},
        {"in the parameters", "\x1b[0;38;5;30mab", 7, TerminalBytes::UTF8, 5},
        {"before the final byte", "\x1b[0;38;5;30mab", 11, TerminalBytes::UTF8, 1},
        {"after the final byte", "\x1b[0;38;5;30mab", 12, TerminalBytes::UTF8, 0},
        {"after a sequence and text", "\x1b[0mab", 5, TerminalBytes::UTF8, 0},
        {"a cursor move", "\x1b[12Cx", 3, TerminalBytes::UTF8, 2},
        {"GBK: after a lead byte", "\xD6\xD0" "A", 1, TerminalBytes::GBK, 1},
        {"GBK: after ASCII, before a pair", "A\xD6\xD0", 1, TerminalBytes::GBK, 0},
        {"GBK: a second byte that looks like a first", "\xD6\xD6\xD6\xD6", 2, TerminalBytes::GBK, 0},
        {"GBK: in the second pair", "\xD6\xD6\xD6\xD6", 3, TerminalBytes::GBK, 1},
        {"a byte a character", "\xE9\xE9", 1, TerminalBytes::SINGLE, 0},
        {"a byte a character, in a sequence", "\x1b[1m\xE9", 2, TerminalBytes::SINGLE, 2},
    };
    for (const Case &c : cases)
        EXPECT_EQ(rest_of_unit(c.bytes.data(), c.done, c.bytes.size(), c.kind), c.rest) << c.what;
}

// A write that the signal cuts after `cut_at` bytes, as the terminal
// driver returns a write that a signal interrupts; the signal comes while
// the write is under way.
std::size_t cut_at = 0;
int cutting_signal = 0;
bool was_cut = false;
ssize_t write_cut_by_signal(int fd, const void *bytes, std::size_t length) {
    if (was_cut)
        return write(fd, bytes, length);
    was_cut = true;
    ssize_t written = write(fd, bytes, cut_at);
    raise(cutting_signal);
    return written;
}

// A coloured report's bytes: a style, two Chinese characters in UTF-8, two
// letters and the style's end; the places where a cut leaves nothing half
// written, found by hand.
const std::string REPORT = "\x1b[0;38;5;97m\xE4\xB8\xAD\xE6\x96\x87" "ab\x1b[m";
const std::size_t WHOLE_UP_TO[] = {0, 12, 15, 18, 19, 20, 23};

std::size_t next_whole(std::size_t at) {
    for (std::size_t whole : WHOLE_UP_TO)
        if (whole >= at)
            return whole;
    return REPORT.size();
}

// Runs the write of REPORT in a child, cut by the signal at `at`; returns
// what the child wrote and its wait status. A stopped child is continued.
std::string cut_run(std::size_t at, int signal_number, int *status) {
    int out[2];
    EXPECT_EQ(pipe(out), 0);
    pid_t pid = fork();
    if (pid == 0) {
        close(out[0]);
        dup2(out[1], 1);
        alarm(20);
        // The signals with their defaults, whatever the test runner has.
        for (int s : {SIGTERM, SIGINT, SIGTSTP})
            signal(s, SIG_DFL);
        handle_exit_signals(true, true, true, TerminalBytes::UTF8);
        cut_at = at;
        cutting_signal = signal_number;
        _exit(write_all(1, REPORT.data(), REPORT.size(), write_cut_by_signal) ? 0 : 1);
    }
    close(out[1]);
    waitpid(pid, status, WUNTRACED);
    if (WIFSTOPPED(*status)) {
        kill(pid, SIGCONT);
        waitpid(pid, status, 0);
    }
    std::string got;
    char buffer[256];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
        got.append(buffer, std::size_t(n));
    close(out[0]);
    return got;
}

TEST(SignalExits, AnEndingSignalInAWriteEndsOnAWholeCharacterAndTheColourEnded) {
    for (int signal_number : {SIGTERM, SIGINT}) {
        for (std::size_t at = 1; at < REPORT.size(); ++at) {
            int status = 0;
            std::string got = cut_run(at, signal_number, &status);
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << at << ": status " << status;
            EXPECT_EQ(got, REPORT.substr(0, next_whole(at)) + "\x18\x1b[0m") << "cut at " << at;
        }
    }
}

TEST(SignalExits, AStopInAWriteEndsTheColourAndTheRestFollowsInIt) {
    for (std::size_t at = 1; at < REPORT.size(); ++at) {
        int status = 0;
        std::string got = cut_run(at, SIGTSTP, &status);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << at << ": status " << status;
        std::size_t whole = next_whole(at);
        // The style on at the stop, again after it: the report's own until
        // its end is written.
        std::string style = whole < 12 ? "" : whole < 23 ? "\x1b[0;38;5;97m" : "\x1b[m";
        EXPECT_EQ(got, REPORT.substr(0, whole) + "\x18\x1b[0m" + style + REPORT.substr(whole)) << "cut at " << at;
    }
}

}  // namespace
