// The platform on Linux (and other POSIX systems). Output goes out with
// write(2): as it is to a pipe, a file or a GBK terminal, converted with
// iconv for a terminal of another character set. Lines typed at a terminal
// are read through line_editor.h, and a typed path that does not exist as
// typed is looked for under its GBK name (typed_names.h).
#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "gbk.h"
#include "line_editor.h"
#include "output.h"
#include "platform.h"
#include "posix_write.h"
#include "signal_exits.h"
#include "terminal.h"
#include "terminfo.h"
#include "typed_names.h"

namespace {

// From GBK to what the terminal shows; (iconv_t)-1 where the bytes go out as
// they are: a pipe, a file, a GBK terminal, or a set iconv cannot reach.
iconv_t terminal_charset = iconv_t(-1);

// Standard input is a terminal: the paths are typed there.
bool typed_at_terminal = false;
// Standard error is a terminal: a path is shown there as far as it is text
// of the terminal's set.
bool errors_at_terminal = false;
// Lines are read with the line editor: standard input and output are both
// a terminal that can move its cursor.
bool line_editing = false;

// A character of GBK's two-byte range, whether or not the terminal has it.
bool is_gbk_pair(const char *text, std::size_t length) {
    auto lead = (unsigned char)text[0];
    auto trail = length > 1 ? (unsigned char)text[1] : 0;
    return is_gbk_lead(lead) && trail >= 0x40 && trail <= 0xFE && trail != 0x7F;
}

// Converts from *text on into shown, as far as either reaches. A character
// that the terminal's set lacks becomes one '?' a column (two for a Chinese
// character), so that the layout holds; a byte that is not GBK (a file byte
// written as a character) becomes '.', so nothing reaches the terminal
// half-converted; a character cut off at the end is left unconverted.
// Returns the length shown.
std::size_t convert_for_terminal(char **text, std::size_t *length, char *shown, std::size_t size) {
    char *out = shown;
    std::size_t out_left = size;
    while (iconv(terminal_charset, text, length, &out, &out_left) == std::size_t(-1) && errno == EILSEQ &&
           out_left > 1) {
        std::size_t skipped = is_gbk_pair(*text, *length) ? 2 : 1;
        std::memset(out, skipped == 2 ? '?' : '.', skipped);
        out += skipped;
        out_left -= skipped;
        *text += skipped;
        *length -= skipped;
    }
    return std::size_t(out - shown);
}

// A terminal that TERM names, and not the one that cannot move its cursor.
bool can_move_cursor() {
    const char *term = std::getenv("TERM");
    return term != nullptr && term[0] != '\0' && std::strcmp(term, "dumb") != 0;
}

// How many colours the terminal shows: COLORTERM's word for direct colour,
// else its terminfo entry, else its name (a terminal whose entry is not
// here: 256 where the name says so, else the 8 that nearly every terminal
// has). 0 for a terminal without colours (vt100, vt220).
int colours_of_terminal() {
    const char *colour_term = std::getenv("COLORTERM");
    if (colour_term != nullptr && (std::strcmp(colour_term, "truecolor") == 0 || std::strcmp(colour_term, "24bit") == 0))
        return 256;
    const char *term = std::getenv("TERM");
    int found = terminfo_colours(term);
    if (found >= 0)
        return found;
    return std::strstr(term, "256color") != nullptr ? 256 : 8;
}

// Where the next byte written to standard output lands, if it is a file:
// its end where it was opened to append (>>), else its offset. A pipe or a
// terminal has none (ESPIPE). (fstat would tell a file apart, but glibc's
// passes it an empty path from read-only data that a batch otherwise never
// reads: 64 KiB more of the library resident.)
long long offset_in_output_file() {
    int flags = fcntl(1, F_GETFL);
    off_t offset = lseek(1, 0, flags >= 0 && (flags & O_APPEND) != 0 ? SEEK_END : SEEK_CUR);
    return offset >= 0 ? (long long)offset : -1;
}

}  // namespace

ConsoleTraits start_console() {
    // A closed pipe then fails the write, and the program ends with status 1.
    std::signal(SIGPIPE, SIG_IGN);
    ConsoleTraits traits;
    traits.output_offset = offset_in_output_file();
    bool terminal_output = isatty(1);
    traits.colours = terminal_output && can_move_cursor() && !colour_refused();
    if (traits.colours) {
        traits.terminal_colours = colours_of_terminal();
        traits.colours = traits.terminal_colours >= 8;
        traits.dark_background = std::strcmp(std::getenv("TERM"), "linux") == 0;
    }
    bool colours = traits.colours;
    typed_at_terminal = isatty(0);
    errors_at_terminal = isatty(2);
    if (!terminal_output && !typed_at_terminal && !errors_at_terminal)
        return traits;
    // Only to learn what the terminal shows: nothing of the program's own
    // follows the locale.
    std::setlocale(LC_CTYPE, "");
    const char *charset = nl_langinfo(CODESET);
    if (terminal_output && !is_gbk(charset))
        terminal_charset = iconv_open(charset, "GBK");
    bool utf8 = std::strcmp(charset, "UTF-8") == 0;
    if (typed_at_terminal) {
        start_typed_names(charset);
        line_editing = terminal_output && can_move_cursor();
        start_terminal(line_editing, utf8);
    }
    // A terminal's modes, or the colour of its output, outlive the program
    // unless the signals that end or stop it are handled.
    if (typed_at_terminal || colours)
        handle_exit_signals(terminal_output, colours || line_editing, colours,
                            utf8 ? TerminalBytes::UTF8 : is_gbk(charset) ? TerminalBytes::GBK : TerminalBytes::SINGLE);
    return traits;
}

void stop_console() {
    if (typed_at_terminal)
        stop_terminal();
}

// Converted for a terminal where it needs that.
bool write_pass(const char *text, std::size_t length, std::size_t *taken) {
    if (terminal_charset == iconv_t(-1)) {
        *taken = length;
        return write_all(1, text, length);
    }
    // GBK's two bytes a character are at most three in UTF-8.
    static char shown[sizeof pass_output * 2];
    // iconv takes its input as char ** and only reads it.
    char *next = const_cast<char *>(text);
    std::size_t left = length;
    bool written = true;
    for (std::size_t count;
         written && left > 0 && (count = convert_for_terminal(&next, &left, shown, sizeof shown)) > 0;)
        written = write_all(1, shown, count);
    *taken = std::size_t(next - text);
    return written;
}

// The line editor redraws the prompt with the line as it is edited.
bool input_shows_prompt() {
    return line_editing;
}

std::size_t read_typed(std::string_view prompt, char *buffer, std::size_t size) {
    if (line_editing) {
        static char shown[1024];
        char *text = const_cast<char *>(prompt.data());
        std::size_t left = prompt.size() < sizeof shown ? prompt.size() : sizeof shown - 1;
        std::size_t length = left;
        if (terminal_charset == iconv_t(-1))
            std::memcpy(shown, text, length);
        else
            length = convert_for_terminal(&text, &left, shown, sizeof shown - 1);
        shown[length] = '\0';
        return read_edited_line(shown, buffer, size);
    }
    // Typed at a terminal that cannot move its cursor, or whose output goes
    // elsewhere: lines as typed, without the terminal's own line mode.
    if (typed_at_terminal)
        return read_edited_line(nullptr, buffer, size);
    for (;;) {
        ssize_t got = read(0, buffer, size);
        if (got >= 0)
            return std::size_t(got);
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            // Left non-blocking by whoever made the pipe: the next bytes
            // are waited for, as a blocking read would.
            pollfd readable{0, POLLIN, 0};
            poll(&readable, 1, -1);
        } else if (errno != EINTR) {
            note_read_failure(errno);
            return 0;
        }
    }
}

// At a terminal, as the terminal shows a name (typed_names.h); to a pipe or
// a file, every byte as it is but the control bytes.
std::size_t shown_in_errors(const char *text, std::size_t left) {
    if (errors_at_terminal)
        return shown_character(text, left);
    auto byte = (unsigned char)text[0];
    return byte >= 0x20 && byte != 0x7F ? 1 : 0;
}

void write_errors(const char *text, std::size_t length) {
    // Nowhere is left to say that standard error failed.
    (void)write_all(2, text, length);
}

namespace {

// The file of the pass where it is the terminal itself, lent to its reading.
int terminal_as_file = -1;

// A name typed in the terminal's set for a file named in GBK. Kept out of
// line, so that open_path on a batch is a test and a jump to open(2).
[[gnu::noinline]] int open_typed_path(const char *path) {
    int file = open(path, O_RDONLY);
    if (file >= 0 && lend_terminal_to(file))
        terminal_as_file = file;
    if (file < 0) {
        // Why the path as typed failed is what the user is told.
        int reason = errno;
        const char *found = find_typed_path(path);
        if (found != path)
            file = open(found, O_RDONLY);
        if (file < 0)
            errno = reason;
    }
    return file;
}

}  // namespace

// A batch from a pipe or a file takes the first branch, straight to open(2).
int open_path(const char *path) {
    if (!typed_at_terminal)
        return open(path, O_RDONLY);
    return open_typed_path(path);
}

// No EINTR to retry: the program's own handlers restart their calls
// (SA_RESTART), and every other signal ends it.
long read_file(int file, void *bytes, std::size_t size) {
    return long(read(file, bytes, size));
}

void close_file(int file) {
    close(file);
    if (file == terminal_as_file) {
        terminal_as_file = -1;
        take_back_terminal();
    }
}
