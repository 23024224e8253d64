// What the program prints with: the pass's output, gathered in one buffer
// and written out before standard input is read, as exact GBK bytes to a
// pipe or a file and, through the platform (platform.h), in a form that a
// real terminal or console shows; its number formats and its messages on
// standard error. output.cpp; the same on every platform.
#ifndef MZINSPECT_OUTPUT_H
#define MZINSPECT_OUTPUT_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform.h"

// The pass's output as printed so far, up to pass_length (where it starts,
// output.cpp says). Only output.cpp writes it out; it is here for the
// inline print below, as stdio's buffer is for putc.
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
// The platform's traits of the streams, kept from use_console for the
// whole run (ConsoleTraits in platform.h says what each is).
// Styles of text, at a real terminal or console only, as the sequences
// (ECMA-48's SGR, ESC [ ... m) that start them; what they stand for is the
// business of the layers above. Whether they are written is decided once,
// by the platform at start: off on a pipe or a file, when NO_COLOR is set
// and not empty, and on Linux where TERM is unset, dumb, or names a
// terminal with no colours. A Windows console that takes no such sequences
// gets them as its own text attributes.
extern bool colours;
extern int terminal_colours;
extern bool dark_background;
extern bool colours_only;
// As the platform found it, and counted on from there by each write.
extern long long output_offset;
// Keeps what the platform learnt at start, before the first pass.
void use_console(const ConsoleTraits &traits);
inline void print_style(std::string_view sequence) {
    if (colours)
        print_text(sequence);
}

// A text formatted where it is printed: room for at most `size` bytes at
// the pass's end, or `scratch` (of that size) where the buffer has less;
// print_formatted then takes its first `length` bytes into the pass.
inline char *format_space(char *scratch, std::size_t size) {
    return pass_length + size <= sizeof pass_output ? pass_output + pass_length : scratch;
}
inline void print_formatted(const char *text, std::size_t length) {
    if (text == pass_output + pass_length)
        pass_length += length;
    else
        print_bytes(text, length);
}

// "%0*X": value as `digits` upper-case hex digits, at most 8, at text;
// returns digits.
int format_hex(char *text, std::uint32_t value, int digits);
// "%u" at text, at most 10 digits; returns how many.
int format_decimal(char *text, unsigned value);
void print_hex(std::uint32_t value, int digits);
void print_decimal(unsigned value);

// Writes out what has been printed; false once standard output can no
// longer be written. Where the platform's input shows the line being typed
// (the line editor), the unfinished last line, the prompt, is left for it.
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

// Writes out what has been printed (flush_output), so that everything is
// out before the program waits, and reads the next bytes of standard input,
// at most size (at least 8192), the prompt handed to the platform's input;
// returns how many, 0 at its end or once output has failed. Typed at a
// Windows console they are UTF-8.
std::size_t read_input(char *buffer, std::size_t size);

// True once standard input could not be read; it was named on standard
// error, "mzinspect: standard input: REASON", and the status is then 1.
extern bool read_failed;

// Says on standard error, as the standard tools do, why a path could not
// be read: "mzinspect: PATH: REASON", once standard output's lines are
// written, so that at a terminal it follows the message there. PATH is the
// word as read, length bytes of it (zero bytes included), and "..." after
// it where the word was cut, being too long to store. A byte of the path
// that standard error cannot show, and every control byte, is written
// escaped as \xHH.
void report_unreadable(const char *path, std::size_t length, bool cut, const char *reason);

#endif
