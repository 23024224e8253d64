// The rules of a word of input: what splits the paths read from standard
// input, and the quotes that can hold a path with white space in it. The
// reader of paths and the line editor's completion both split by them.
#ifndef MZINSPECT_WORDS_H
#define MZINSPECT_WORDS_H

// A path is one word of standard input: up to 4095 bytes and its zero.
constexpr int PATH_BUFFER_SIZE = 4096;

// The six ASCII white-space bytes, whatever the locale: the space and
// \t \n \v \f \r, which stand together from 9 to 13.
constexpr bool is_white_space(int c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The two quotes that can enclose a path: " and '.
constexpr bool is_quote(int c) {
    return c == '"' || c == '\'';
}

#endif
