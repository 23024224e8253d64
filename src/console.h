// The layer between the program and what it runs on: the pass's output, as
// exact GBK bytes to a pipe or a file and in a form that a real terminal or
// console shows; standard input as bytes; and the opening of a typed path.
// One interface, one source file per platform (console_posix.cpp,
// console_windows.cpp; the build picks one), and console.cpp for the
// output buffer and number formats that both share.
#ifndef MZINSPECT_CONSOLE_H
#define MZINSPECT_CONSOLE_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

// Once, before anything is printed or read: learns whether standard output
// and input are a terminal or console and what a terminal shows.
void start_console();
// Once, at the end: leaves a terminal in the modes it was found in.
void stop_console();

// The pass's output as printed so far. Only the layer writes it out; it is
// here for the inline print below, as stdio's buffer is for putc.
extern char pass_output[1 << 16];
extern std::size_t pass_length;

// Appends to the pass's output; nothing is written before flush_output.
void print_bytes_through(const char *text, std::size_t length);
inline void print_bytes(const char *text, std::size_t length) {
    if (length <= sizeof pass_output && pass_length <= sizeof pass_output - length) {
        std::memcpy(pass_output + pass_length, text, length);
        pass_length += length;
    } else {
        print_bytes_through(text, length);
    }
}
inline void print_text(std::string_view text) {
    print_bytes(text.data(), text.size());
}
// Styles of text, at a real terminal or console only, as the sequences
// (ECMA-48's SGR, ESC [ ... m) that start them; what they stand for is the
// business of the layers above. Whether they are written is decided once,
// in start_console: off on a pipe or a file, when NO_COLOR is set and not
// empty, and on Linux where TERM is unset, dumb, or names a terminal with
// no colours. A Windows console that takes no such sequences gets them as
// its own text attributes.
extern bool colours;
// How many colours the terminal shows where colour is on: 8, 16 or 256.
extern int terminal_colours;
// The background is known to be black: the Linux console, and a Windows
// console coloured through its attributes whose background is black.
extern bool dark_background;
inline void print_style(std::string_view sequence) {
    if (colours)
        print_text(sequence);
}

// Whether the user asks for no colour: NO_COLOR set and not empty
// (no-color.org), on either platform.
bool colour_refused();

// The first byte of one of GBK's two-byte characters.
inline bool is_gbk_lead(unsigned char byte) {
    return byte >= 0x81 && byte <= 0xFE;
}

// "%0*X": value as `digits` upper-case hex digits, at most 8.
void print_hex(std::uint32_t value, int digits);
// "%u"
void print_decimal(unsigned value);

// Writes out what has been printed, before the program waits for input
// (the reading of paths calls it before each read of standard input); false
// once standard output can no longer be written. Where lines are edited,
// the unfinished last line (the prompt) is left for the editor.
bool flush_output();

// Before the first pass of a run: no write has failed yet. (A run is the
// whole program; the fuzz target makes one an input.)
void start_output();

// True once a write of standard output has failed, also one made because
// the buffer was full; the loop then stops. Nothing is written after that.
// Inline, as the loop asks after every word.
extern bool write_failed;
inline bool output_failed() {
    return write_failed;
}

// Writes out all that has been printed, converted as flush_output does, the
// prompt included; for a pass that outgrows the buffer.
bool write_output();

// What a platform's writes of standard output call when one fails for good
// (errno's value): the first failure is remembered, and named on standard
// error as the standard tools name it, "mzinspect: write error: REASON",
// unless the reader has gone (EPIPE), which needs no words.
void note_write_failure(int error);

// Reads the next bytes of standard input, at most size (at least 8192);
// returns how many, 0 at its end. Typed at a Windows console they are UTF-8.
// A standard input that has no bytes yet (non-blocking) is waited for; one
// that cannot be read (a directory, a closed descriptor) is named through
// note_read_failure and ends the input.
std::size_t read_input(char *buffer, std::size_t size);

// What a platform's read_input calls when a read fails for good (errno's
// value): named once on standard error, as the standard tools name it,
// "mzinspect: standard input: REASON"; the status is then 1.
void note_read_failure(int error);
extern bool read_failed;

// The file of a pass, as the platform has files: opened by the path read
// from standard input, for reading in binary mode (a descriptor, or -1 with
// errno set); read in blocks (bytes read, 0 at the end, -1 with errno set
// on an error); closed.
int open_path(const char *path);
long read_file(int file, void *bytes, std::size_t size);
void close_file(int file);

// Says on standard error, as the standard tools do, why a path could not
// be read: "mzinspect: PATH: REASON", once standard output's lines are
// written, so that at a terminal it follows the message there. PATH is the
// word as read, length bytes of it (zero bytes included), and "..." after
// it where the word was cut, being too long to store. A byte of the path
// that standard error cannot show, and every control byte, is written
// escaped as \xHH.
void report_unreadable(const char *path, std::size_t length, bool cut, const char *reason);

// Each platform's part of report_unreadable: the length of the character at
// text (left bytes) that standard error shows as it is, or 0 where its
// first byte is written escaped; and the writing of a whole message.
std::size_t shown_in_errors(const char *text, std::size_t left);
void write_errors(const char *text, std::size_t length);

#endif
