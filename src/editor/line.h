// The edit line and its characters: the bytes, the cursor, and the
// characters as the terminal shows them (typed_names.h's rule: a byte that
// begins none that is shown as it is, is a character of its own), the words
// of readline's word keys and of Ctrl-W. The lowest part of the line
// editor: no descriptor, no global.
#ifndef MZINSPECT_LINE_H
#define MZINSPECT_LINE_H

#include <cstddef>

constexpr std::size_t LINE_SIZE = 8192;

struct Line {
    char text[LINE_SIZE];
    std::size_t length = 0;
    std::size_t cursor = 0;
    // A full line rings once, not once a key, until it shrinks.
    bool rung_for_full = false;
};

// The length of the character at text, the start of the one before `at`,
// the start of the one after it, and the columns one takes (four for a byte
// shown as \xHH).
std::size_t character_length(const char *text, std::size_t left);
std::size_t previous_character(const Line &line, std::size_t at);
std::size_t next_character(const Line &line, std::size_t at);
int character_width(const char *text, std::size_t length);

// The bytes from `from` to `to` taken out, the cursor kept on what it was on
// (or at `from`); the line's text replaced, the cursor at its end.
void erase(Line &line, std::size_t from, std::size_t to);
void set_line(Line &line, const char *text, std::size_t length);

// readline's words for Alt-B, Alt-F, Alt-D and Alt-Backspace: letters and
// digits (any character beyond ASCII counts as a letter), so that they stop
// at '/', '.' and the like: the end of the word after `at`, the start of the
// one before it; and Ctrl-W's word before `at`, up to a space or a Tab.
std::size_t word_end_after(const Line &line, std::size_t at);
std::size_t word_start_before(const Line &line, std::size_t at);
std::size_t spaced_word_before(const Line &line, std::size_t at);

#endif
