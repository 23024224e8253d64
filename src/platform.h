// What each platform gives the program, and what it is given: one interface,
// one set of files a platform (posix/, windows/; the build picks one), so
// that the rest of the program knows no system call. The platform writes
// the output that output.cpp gathers, reads standard input, opens the files
// of the passes and writes standard error.
#ifndef MZINSPECT_PLATFORM_H
#define MZINSPECT_PLATFORM_H

#include <cstddef>
#include <string_view>

// What the platform learns of the streams at start, handed to the core
// (use_console, output.h), which prints by it.
struct ConsoleTraits {
    // Styles are written: a real terminal or console shows them, and the
    // user has not refused colour (output.h says when).
    bool colours = false;
    // How many colours the terminal shows where colour is on: 8, 16 or 256.
    int terminal_colours = 8;
    // The background is known to be black: the Linux console, and a Windows
    // console coloured through its attributes whose background is black.
    bool dark_background = false;
    // Styles show as colours only, sixteen at most, and no bold, dim or
    // underline: a Windows console coloured through its attributes whose
    // background is not black. There (black too) each style's sequence only
    // names it, and the platform paints it in attributes chosen for the
    // background found.
    bool colours_only = false;
    // Where standard output's next byte lands in its file; -1 where the
    // output is no file (a pipe, a terminal, a console).
    long long output_offset = -1;
};

// ---- Defined by each platform.

// Once, before anything is printed or read: learns whether standard output
// and input are a terminal or console and what a terminal shows.
ConsoleTraits start_console();
// Once, at the end: leaves a terminal in the modes it was found in.
void stop_console();

// Writes text (length bytes of the pass's output, exact GBK) to standard
// output, converted where a terminal or console needs that. A character cut
// off at the end may be left: *taken says how many bytes went out, and the
// rest comes first in the next call. False, with errno set, once standard
// output takes no more.
bool write_pass(const char *text, std::size_t length, std::size_t *taken);

// The platform's input shows the line being typed itself (the line editor):
// the unfinished last line printed, the prompt, is handed to read_typed
// rather than written.
bool input_shows_prompt();

// Reads the next bytes of standard input, at most size; returns how many,
// 0 at its end. prompt (in the pass's GBK) is shown before a line is typed
// where input_shows_prompt, else it is empty. A standard input that has no
// bytes yet (non-blocking) is waited for; one that cannot be read (a
// directory, a closed descriptor) is named through note_read_failure and
// ends the input.
std::size_t read_typed(std::string_view prompt, char *buffer, std::size_t size);

// The file of a pass, as the platform has files: opened by the path read
// from standard input, for reading in binary mode (a descriptor, or -1 with
// errno set); read in blocks (bytes read, 0 at the end, -1 with errno set
// on an error); closed.
int open_path(const char *path);
long read_file(int file, void *bytes, std::size_t size);
void close_file(int file);

// The platform's part of report_unreadable (output.h): the length of the
// character at text (left bytes) that standard error shows as it is, or 0
// where its first byte is written escaped; and the writing of a whole
// message.
std::size_t shown_in_errors(const char *text, std::size_t left);
void write_errors(const char *text, std::size_t length);

// ---- Given to every platform (output.cpp).

// What a platform calls when a read of standard input fails for good
// (errno's value): named once on standard error, as the standard tools
// name it, "mzinspect: standard input: REASON".
void note_read_failure(int error);

// Whether the user asks for no colour: NO_COLOR set and not empty
// (no-color.org).
bool colour_refused();

#endif
