// The reading of paths: standard input taken in blocks, split into words by
// the rules of words.h, a quoted path whole. Apart from the loop, so that
// what a word is can be read (and tested) on its own.
#include "path_reader.h"

#include <cstdio>
#include <cstring>

#include "output.h"

namespace {

// Standard input as it arrives; the words are taken from input_start on.
// It holds a whole path and its quotes, which are looked ahead for.
char input[3 * PATH_BUFFER_SIZE];
std::size_t input_start = 0;
std::size_t input_end = 0;

// The byte `ahead` bytes after the next one not yet taken, or EOF when the
// input ends before it. ahead <= PATH_BUFFER_SIZE + 3.
int input_at(std::size_t ahead) {
    while (input_start + ahead >= input_end) {
        std::memmove(input, input + input_start, input_end - input_start);
        input_end -= input_start;
        input_start = 0;
        // Everything printed goes out before the program waits for input; a
        // batch read in blocks thus gets its output in large writes.
        std::size_t got = read_input(input + input_end, sizeof input - input_end);
        if (got == 0)
            return EOF;
        input_end += got;
    }
    return (unsigned char)input[input_start + ahead];
}

// Within a path in single quotes, the four bytes '\'' stand for one ', as a
// shell writes it and as VTE terminals drop a file whose name holds one:
// 'it'\''s.exe' is the path it's.exe. Whether such a sequence stands
// `ahead` bytes on, at a quote.
bool is_quoted_apostrophe(int quote, std::size_t ahead) {
    return quote == '\'' && input_at(ahead + 1) == '\\' && input_at(ahead + 2) == '\'' && input_at(ahead + 3) == '\'';
}

// How far ahead the quote that closes the one at the next byte stands on
// the same line; 0 when the line ends first; PATH_BUFFER_SIZE + 1 when it
// is not within reach, so that the path between would be too long anyway.
[[gnu::noinline]] std::size_t closing_quote() {
    int quote = input_at(0);
    for (std::size_t ahead = 1; ahead <= PATH_BUFFER_SIZE; ++ahead) {
        int c = input_at(ahead);
        if (c == quote && is_quoted_apostrophe(quote, ahead))
            ahead += 3;
        else if (c == quote)
            return ahead;
        if (c == '\n' || c == EOF)
            return 0;
    }
    return PATH_BUFFER_SIZE + 1;
}

// Takes the next byte of the word into the buffer while there is room.
void take_byte(char *buffer, std::size_t size, std::size_t length) {
    if (length + 1 < size)
        buffer[length] = input[input_start];
    ++input_start;
}

// A quoted path too long to look across: taken whole up to its closing quote
// or the end of its line, its start stored.
[[gnu::noinline]] std::size_t take_long_quoted_word(char *buffer, std::size_t size) {
    int quote = input_at(0);
    std::size_t length = 0;
    ++input_start;
    for (int c; (c = input_at(0)) != EOF && c != '\n'; ++length) {
        if (c == quote && !is_quoted_apostrophe(quote, 0)) {
            ++input_start;
            break;
        }
        take_byte(buffer, size, length);
        if (c == quote)
            input_start += 3;
    }
    return length;
}

// The path between the quote at the next byte and the one that closes it
// quote_at bytes on, white space included. Kept out of read_word's loop over
// a plain word, the common case.
[[gnu::noinline]] std::size_t take_quoted_word(char *buffer, std::size_t size, std::size_t quote_at) {
    int quote = input_at(0);
    std::size_t length = 0;
    ++input_start;
    for (std::size_t ahead = 1; ahead < quote_at; ++ahead, ++length) {
        bool apostrophe = input[input_start] == quote;
        take_byte(buffer, size, length);
        if (apostrophe) {
            input_start += 3;
            ahead += 3;
        }
    }
    ++input_start;
    return length;
}

// A word without quotes: the bytes up to white space or the input's end,
// looked over where they stand in the input and stored a run at a time.
std::size_t take_plain_word(char *buffer, std::size_t size) {
    std::size_t length = 0;
    while (input_at(0) != EOF) {
        const char *start = input + input_start, *end = input + input_end, *p = start;
        // Every byte above the space is part of a path.
        while (p < end && ((unsigned char)*p > ' ' || !is_white_space((unsigned char)*p)))
            ++p;
        std::size_t run = std::size_t(p - start);
        if (length + 1 < size)
            std::memcpy(buffer + length, start, run < size - 1 - length ? run : size - 1 - length);
        length += run;
        input_start += run;
        if (p < end)
            break;
    }
    return length;
}

}  // namespace

void start_reading() {
    input_start = input_end = 0;
}

long read_word(char *buffer, std::size_t size) {
    int c = input_at(0);
    for (; c != EOF && is_white_space(c); c = input_at(0))
        ++input_start;
    if (c == EOF)
        return -1;
    std::size_t length = 0;
    std::size_t quote_at = is_quote(c) ? closing_quote() : 0;
    if (quote_at > PATH_BUFFER_SIZE) {
        length = take_long_quoted_word(buffer, size);
    } else if (quote_at > 0) {
        length = take_quoted_word(buffer, size, quote_at);
    } else {
        length = take_plain_word(buffer, size);
    }
    buffer[length < size ? length : size - 1] = '\0';
    return long(length);
}
