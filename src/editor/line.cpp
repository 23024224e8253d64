// The edit line and its characters; see line.h.
#include "line.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <cwchar>

#include "editor_terminal.h"
#include "words.h"

namespace {

bool is_word_character(const Line &line, std::size_t at) {
    auto byte = (unsigned char)line.text[at];
    return byte >= 0x80 || std::isalnum(byte);
}

}  // namespace

std::size_t next_character(const Line &line, std::size_t at) {
    return at < line.length ? at + character_length(line.text + at, line.length - at) : at;
}

void erase(Line &line, std::size_t from, std::size_t to) {
    line.rung_for_full = false;
    std::memmove(line.text + from, line.text + to, line.length - to);
    line.length -= to - from;
    if (line.cursor >= to)
        line.cursor -= to - from;
    else if (line.cursor > from)
        line.cursor = from;
}

void set_line(Line &line, const char *text, std::size_t length) {
    line.length = std::min(length, LINE_SIZE - 1);
    std::memmove(line.text, text, line.length);
    line.cursor = line.length;
}

std::size_t word_end_after(const Line &line, std::size_t at) {
    while (at < line.length && !is_word_character(line, at))
        at = next_character(line, at);
    while (at < line.length && is_word_character(line, at))
        at = next_character(line, at);
    return at;
}

// One pass over the line up to `at`, as characters can only be told apart
// from the start (a GBK pair's second byte looks like a first): the start
// of the last word before `at`.
std::size_t word_start_before(const Line &line, std::size_t at) {
    std::size_t word = 0;
    bool in_word = false;
    for (std::size_t start = 0; start < at; start = next_character(line, start)) {
        bool letter = is_word_character(line, start);
        if (letter && !in_word)
            word = start;
        in_word = letter;
    }
    // Nothing but non-letters before `at`: the line's start.
    return word;
}

std::size_t character_length(const char *text, std::size_t left) {
    std::size_t length = shown_character(text, left);
    return length == 0 ? 1 : length;
}

std::size_t previous_character(const Line &line, std::size_t at) {
    std::size_t start = 0;
    for (std::size_t next;
         start < at && (next = start + character_length(line.text + start, line.length - start)) < at;)
        start = next;
    return start;
}

int character_width(const char *text, std::size_t length) {
    if (shown_character(text, length) == 0)
        return 4;
    std::mbstate_t state{};
    wchar_t character;
    std::mbrtowc(&character, text, length, &state);
    int width = wcwidth(character);
    return width < 0 ? 4 : width;
}

namespace {

// Where Ctrl-W stops, as readline's unix-word-rubout: a space or a Tab. A
// CR put in with Ctrl-V is part of the word.
bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

}  // namespace

std::size_t spaced_word_before(const Line &line, std::size_t at) {
    while (at > 0 && is_blank(line.text[at - 1]))
        --at;
    while (at > 0 && !is_blank(line.text[at - 1]))
        --at;
    return at;
}
