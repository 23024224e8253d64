// The layer between the program and what it runs on: the pass's output, as
// exact GBK bytes to a pipe or a file and in a form that a real terminal or
// console shows; standard input as bytes; and the opening of a typed path.
#ifndef MZINSPECT_CONSOLE_H
#define MZINSPECT_CONSOLE_H

#include <cstddef>
#include <cstdio>

// Once, before anything is printed or read: learns whether standard output
// and input are a terminal or console and what a terminal shows.
void start_console();

// Appends to the pass's output; nothing is written before flush_output.
void print_bytes(const char *text, std::size_t length);
void print_text(const char *text);
#if defined(__GNUC__) && !defined(_WIN32)
__attribute__((format(printf, 1, 2)))
#endif
void print_format(const char *format, ...);

// Writes out what has been printed; false once standard output can no
// longer be written.
bool flush_output();

// Reads the next bytes of standard input, at most size (at least 8192);
// returns how many, 0 at its end. Typed at a Windows console they are UTF-8.
std::size_t read_input(char *buffer, std::size_t size);

// Opens the file that a path read from standard input names, in binary mode.
std::FILE *open_path(const char *path);

#endif
