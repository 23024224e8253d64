// The line editor without a terminal: keys as a terminal sends them (read
// by keys.h from bytes fed in) applied to the edit state, against the line
// and cursor that GNU readline leaves; and the drawing of a state as bytes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "captured_output.h"
#include "completion_screen.h"
#include "drawing.h"
#include "edit_state.h"
#include "keymap.h"
#include "outcome_actions.h"
#include "settings.h"

namespace {

struct Edited {
    std::vector<std::string> entered;
    std::string line;
    std::size_t cursor;
    int bells = 0;
    std::string screen;  // what was written to the screen
};

// Keys written as a literal, the zero bytes (Ctrl-@) in it too.
template <std::size_t N>
std::string K(const char (&text)[N]) {
    return std::string(text, N - 1);
}

// A pause in the keys typed, of tenths of a second: PAUSE(7) is 0.7 s.
std::string PAUSE(int tenths) {
    return std::string("\xF8\xF9") + char(tenths);
}

// The keys as a terminal would send them, a pause making a wait for the
// next byte that is shorter run out.
struct Typed {
    std::string bytes;
    std::size_t at = 0;
    int paused = 0;  // ms of the pause at `at` already waited
};

int typed_byte(void *context, int timeout) {
    auto &typed = *static_cast<Typed *>(context);
    while (typed.at + 2 < typed.bytes.size() && typed.bytes.compare(typed.at, 2, "\xF8\xF9") == 0) {
        int pause = typed.bytes[typed.at + 2] * 100 - typed.paused;
        if (timeout >= 0 && timeout < pause) {
            typed.paused += timeout;
            return NO_KEY;
        }
        typed.at += 3;
        typed.paused = 0;
    }
    if (typed.at == typed.bytes.size())
        return NO_KEY;
    return (unsigned char)typed.bytes[typed.at++];
}

void draw_nothing() {}

// The bytes typed, key by key, through the editor loop's own steps (a key
// taken, its outcome acted on) in the folder where the test runs; Enter
// keeps the line and begins the next. What the screen is written is left
// out, and so is the inputrc: the keys are readline's defaults.
Edited type_keys(const std::string &bytes, void (*draw_line)() = draw_nothing) {
    static std::unique_ptr<EditState> state;
    state = std::make_unique<EditState>();
    Edited edited;
    Typed typed{bytes};
    KeySource source;
    source.next_byte = typed_byte;
    source.context = &typed;
    Screen screen;
    KeyMemory memory;
    start_line(*state);
    std::string screen_bytes = captured([&] {
        while (typed.at < typed.bytes.size() || reads_again(*state)) {
            LineEnd end = act_on(*state, screen, take_key(*state, source), memory, draw_line);
            edited.bells += state->bell;
            if (end == LineEnd::ENTERED) {
                edited.entered.emplace_back(state->line.text, state->line.length);
                remember_line(*state);
                state->line.length = 0;
                start_line(*state);
                screen = Screen{};
            }
        }
    });
    edited.screen = screen_bytes;
    edited.line.assign(state->line.text, state->line.length);
    edited.cursor = state->line.cursor;
    return edited;
}

// Gives the tests of this file a UTF-8 locale, without which the three bytes of a Chinese
// character would not count as one character to move over, take off or draw two columns wide.
class Keys : public testing::Test {
protected:
    // A fatal assertion in SetUp keeps the test's body from running, so a system without C.UTF-8
    // shows one clear failure rather than a table of wrong cursors.
    void SetUp() override { ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr); }
    // The locale belongs to the whole process. Going back to "C", the one a program starts in,
    // keeps these tests from changing the results of tests that run after them.
    void TearDown() override { std::setlocale(LC_CTYPE, "C"); }
};

// Some literals are split because a \x escape takes all the hex digits that follow: "\x1bb" would
// be a single escape, while "\x1b" "b" is Esc and then b. Before '.', 'y' or '[' no split is
// needed. They are std::string so that + can join them to the text around them.
const std::string LEFT = "\x1b[D", CTRL_LEFT = "\x1b[1;5D", CTRL_RIGHT = "\x1b[1;5C", UP = "\x1b[A",
                  DOWN = "\x1b[B", DELETE = "\x1b[3~", HOME = "\x1b[H", END = "\x1b[F", ALT_B = "\x1b" "b",
                  ALT_F = "\x1b" "f", ALT_D = "\x1b" "d", ALT_BACKSPACE = "\x1b\x7f", ALT_DOT = "\x1b.",
                  ALT_Y = "\x1by", PASTE = "\x1b[200~", PASTED = "\x1b[201~";

TEST_F(Keys, GiveTheLineAndCursorReadlineGives) {
    struct Case {
        const char *what;
        std::string keys;
        std::string line;
        std::size_t cursor;
    } cases[] = {
        {"Alt-B twice", "abc def" + ALT_B + ALT_B + "X", "Xabc def", 1},
        {"Alt-B stops at a slash", "abc/def" + ALT_B + "X", "abc/Xdef", 5},
        {"Alt-B over Chinese, a letter", "ab \xE4\xB8\xAD\xE6\x96\x87" + ALT_B, "ab \xE4\xB8\xAD\xE6\x96\x87", 3},
        {"Alt-B from inside a word", "abcdef" + LEFT + LEFT + ALT_B, "abcdef", 0},
        {"Alt-B over only slashes", "//" + ALT_B, "//", 0},
        {"Alt-F twice from the start", "one two\x01" + ALT_F + ALT_F + "X", "one twoX", 8},
        {"Ctrl-Left and Ctrl-Right", "abc def" + CTRL_LEFT + CTRL_LEFT + "X" + CTRL_RIGHT + "Y", "XabcY def", 5},
        {"Alt-Backspace stops at a dot", "abc/def.exe" + ALT_BACKSPACE, "abc/def.", 8},
        {"Alt-D", "abc def\x01" + ALT_D + "X", "X def", 1},
        {"Ctrl-W and Ctrl-Y twice", "abc def\x17\x19\x19", "abc defdef", 10},
        {"Ctrl-U and Ctrl-Y", "abc\x15xyz\x19", "xyzabc", 6},
        {"Ctrl-K and Ctrl-Y at the start", "abcdef\x02\x02\x0b\x01\x19", "efabcd", 2},
        {"kills one after another make one", "aa bb cc\x17\x17\x19", "aa bb cc", 8},
        {"Ctrl-W stops at a space or a Tab only, not at a CR put in", "\x16\rcxd\x17", "", 0},
        {"Alt-Y after Ctrl-Y: the kill before", "one\x17two\x17\x19" + ALT_Y, "one", 3},
        {"Ctrl-T at the end", "ab\x14", "ba", 2},
        {"Ctrl-T inside", "abcd\x02\x02\x14", "acbd", 3},
        {"Ctrl-T of two same characters is a step too", "aee\x14\x1f", "aee", 2},
        {"Ctrl-T at the end undone: the cursor between the two", "-2\x14\x1f" "3", "-32", 2},
        {"Ctrl-_ undoes typing", "abc\x1f", "", 0},
        {"Ctrl-_ undoes a kill", "abc def\x17\x1f", "abc def", 7},
        {"Ctrl-_ undoes a character put in the middle", "ab\x02" "c\x1f", "ab", 1},
        {"Ctrl-V Tab", "us\x16\tx", "us\tx", 4},
        {"Delete and Ctrl-D inside", "abcd\x02\x02" + DELETE + "\x04", "ab", 2},
        {"Home and End", "bc" + HOME + "a" + END + "d", "abcd", 4},
        {"Backspace takes a whole character", "a\xE4\xB8\xAD\x7f", "a", 1},
        {"Left over a whole character", "\xE4\xB8\xAD" "b" + LEFT + LEFT + "a", "a\xE4\xB8\xAD" "b", 1},
        {"a pasted Tab is text, a key is not", PASTE + "a\tb\x01" + PASTED, "a\tb", 3},
        // Bytes that begin the end mark and break off are text (but the
        // Esc, a control byte); the byte that broke it may begin it anew.
        {"a sequence inside a paste", PASTE + "a\x1b[1;5Cb" + PASTED + "c", "a[1;5Cbc", 8},
        {"an end mark broken off, then the end", PASTE + "x\x1b[20y" + PASTED + "z", "x[20yz", 6},
        {"an Esc that breaks the end mark begins it", PASTE + "\x1b[2" + PASTED + "q", "[2q", 3},
        {"an unknown sequence edits nothing", "ab\x1b[15~c", "abc", 3},
        {"Ctrl-L changes nothing", "ab\x0c" "c", "abc", 3},
        // Undo as readline groups it: a key that changed nothing is no step
        // and breaks no typing; typing is one step up to 20 characters, a
        // character beyond ASCII one of its own.
        {"a Ctrl-K that kills nothing is no step", "3\x0b\x1f", "", 0},
        {"a Ctrl-Y with nothing killed is no step", "P\x19\x1f", "", 0},
        {"an Alt-D at the end is no step", "Y" + ALT_D + "\x1f", "", 0},
        {"typing goes on after an Alt-F that moved nothing", "m" + ALT_F + "0\x1f", "", 0},
        {"typing goes on after a Ctrl-E that moved nothing", "p\x05 \x1f", "", 0},
        {"typing steps end at 20 characters", "abcdefghijklmnopqrstuvwxy\x1f", "abcdefghijklmnopqrst", 20},
        {"a Chinese character is a step of its own", "n\xE6\x96\x87\x1f", "n", 1},
        {"a byte put in with Ctrl-V goes on in the typing's step", "-0y\x16\r\x1f", "", 0},
        {"undoing a Delete beside its like: after the character back", "aab\x01\x1b[3~\x1f" "x", "axab", 2},
        {"undoing a Backspace beside its like: after the character back", "aab\x02\x7f\x1f" "x", "aaxb", 3},
        {"undoing a Delete: the cursor after the character back", ".ye\xE6\x96\x87\x02\x1b[3~\x1f" ".aad",
         ".ye\xE6\x96\x87.aad", 10},
        {"undone typing leaves the cursor where it began, not where the texts part",
         "3\xE6\x96\x87\x1b[1;5D" "3cb\x1f" "0\xE6\x96\x87", "0\xE6\x96\x87" "3\xE6\x96\x87", 4},
        {"typing after an undo goes on in the step before", "1\xE6\x96\x87\x1f" "33y\x1f", "", 0},
        // A search that finds nothing shows the line it began on, the cursor
        // at its start, and the key that ends it acts there.
        {"Ctrl-D after a failed search", "S\x12 \x04", "", 0},
        {"Down after a failed search", "3\x12w" + DOWN + "/", "/3", 1},
        {"Ctrl-N after a failed search", "o\x12 \x0ez", "zo", 1},
        {"Alt-D after a failed search", "M\x12" "0" + ALT_D, "", 0},
        {"Alt-Backspace after a failed search", "Z\x12V" + ALT_BACKSPACE, "Z", 0},
        {"Alt-Backspace after a failed search on", "zy1- \x13y" + ALT_BACKSPACE, "", 0},
        {"Alt-D after a search on that found nothing", "1a\x13" "1 " + ALT_D, "1a", 2},
        {"a failed search after a match: the cursor at the start", "x-cz\x12" "c0 " + CTRL_RIGHT + ".b", "x.b-cz", 3},
        {"Ctrl-Y in a search at the line's end adds nothing and stays in the search", "a1\x15\x13\x19", "", 0},
        {"Ctrl-Y in a search with nothing after the match stays in the search", "\x12\x19xa", "", 0},
        // As readline: a match that begins at the cursor or before it,
        // though it goes on past it.
        {"Ctrl-R finds the match that the cursor stands in", "xab" + LEFT + "\x12" "ab\x0b", "x", 1},
        {"Ctrl-W in a search adds the rest of the word at the match", ".d2\xE6\x96\x87 \x12\x17",
         ".d2\xE6\x96\x87 ", 7},
        {"Ctrl-W in a search on an empty line adds nothing", "\x12\x17" "c", "", 0},
        {"Ctrl-W in a search adds a word up to the line's end", "xa\rxb\r\x12x\x17\x12\x06", "xb", 1},
        {"typing after a Chinese character goes on in its step", "e1yy\xE6\x96\x87" "zb\x1f", "e1yy", 4},
        // Esc is a prefix, however long the next key takes.
        {"Esc, then b: a word back", "ab cd\x1b" "bX", "ab Xcd", 4},
        {"Ctrl-V Enter puts in a CR", "jepR\x16\rx", "jepR\rx", 6},
        // Alt-U, Alt-L and Alt-C undone: the cursor at the end of the words
        // they changed, and a step even where the case was so already.
        {"Alt-C from a word's start undone", "ab cd\x01\x1b" "c\x1f", "ab cd", 2},
        {"Alt-3 Alt-U undone", "ab cd ef\x01\x1b" "3\x1bu\x1f", "ab cd ef", 8},
        {"Alt-L that changes nothing undone", "ab cd\x01\x1bl\x1f", "ab cd", 2},
    };
    for (const Case &c : cases) {
        Edited edited = type_keys(c.keys);
        EXPECT_EQ(edited.line, c.line) << c.what;
        EXPECT_EQ(edited.cursor, c.cursor) << c.what;
    }
}

TEST_F(Keys, HistoryLastWordAndSearch) {
    struct Case {
        const char *what;
        std::string keys;
        std::vector<std::string> entered;
        std::string line;
        std::size_t cursor;
    } cases[] = {
        {"Up, an edit, Down and Up: the edit kept", "one\rtwo\r" + UP + "\x01x" + DOWN + UP, {"one", "two"}, "xtwo",
         4},
        {"after Enter the lines are as typed", "one\rtwo\r" + UP + "\x01x\r" + UP + UP, {"one", "two", "xtwo"},
         "two", 3},
        {"an empty line and the one before are not kept again", "a\r\ra\r" + UP + UP, {"a", "", "a"}, "a", 1},
        {"Alt-. puts in the last word", "a b\rx " + ALT_DOT, {"a b"}, "x b", 3},
        {"Alt-. again: the line before that", "first\rsecond\r" + ALT_DOT + ALT_DOT, {"first", "second"}, "first",
         5},
        {"Ctrl-R finds a line, the cursor on the match", "plain.exe\rother\r\x12la", {"plain.exe", "other"},
         "plain.exe", 1},
        {"Ctrl-R again: an older line", "ab1\rab2\r\x12" "ab\x12", {"ab1", "ab2"}, "ab1", 0},
        // Ctrl-Y in a search adds the rest of the line after the match, not
        // the last kill: "bar " is found, not "baz".
        {"Ctrl-Y in a search: the rest of the line", "baz qq\rbar baz\x17\x01\x12\x19\r", {"baz qq", "bar "},
         "", 0},
        {"Ctrl-Y in a search after a match: the rest after it, not the kill", "zz qq\rqq\x17xab" + LEFT +
         "\x12" "a\x19\x0b", {"zz qq"}, "x", 1},
        {"Ctrl-R finds the match at the cursor", "zz a\rab\x01\x12" "a\x0b", {"zz a"}, "", 0},
        {"Ctrl-G: the line as it was", "abc\rzz\x12" "ab\x07", {"abc"}, "zz", 2},
        {"Enter takes the line found", "abc\rx\x15\x12" "bc\r", {"abc", "abc"}, "", 0},
        {"undoing one line's step keeps another line's typing going on", "a\rx" + UP + "b" + DOWN + "\x1f" + UP +
         "c\x1f\r", {"a", "a"}, "", 0},
        {"typing on a line come back to goes on in its own step", "b\rf \x10zz1x\x0ex\x1f", {"b"}, "", 0},
        {"undo on a recalled line undoes its own changes", "a \rU/ \x10\x1f", {"a "}, "a ", 2},
        {"the search begins with the line edited", "ab\r" + UP + "c\x12" "a\r", {"ab", "abc"}, "", 0},
        {"Ctrl-S from the line being typed finds nothing after it", "E\r\x13" "E\r", {"E", ""}, "", 0},
        {"Ctrl-R Ctrl-R searches again for the last text", "ab1\r\x12" "ab\rzz\r\x12\x12\r",
         {"ab1", "ab1", "zz", "ab1"}, "", 0},
        {"an emptied search text finds nothing", "M\r\x13\x7f\r", {"M", ""}, "", 0},
        {"Ctrl-R while a search on fails: the cursor to the start", "be13\x13" "yya\x12\x0c\x1b[3~", {}, "e13", 0},
        {"Ctrl-S while a search back fails: to the last place it could begin", "abc\x12zz\x12\x13\x0c\x1b[3~", {},
         "ab", 2},
        {"a failed search on after Backspace: the cursor not before where it began", ".. \x13" "d0ac\x7f\x0c" "x ",
         {}, ".. x ", 5},
        {"a Ctrl-Y of one byte goes on in the typing's step", "c\x1b\x7f" "3z\x19\x1f", {}, "", 0},
        {"Ctrl-S while a search fails: the cursor stays", "ed \x12" "dyz3 \x13\x0c" "x", {}, "xed ", 1},
        // Again and turned, as readline looks from the match: on in its
        // line first, and, turned at a match, that match again.
        {"Ctrl-R again: the match before it in the same line", "xab ab\r\x12" "ab\x12", {"xab ab"}, "xab ab", 1},
        {"Ctrl-S again: the next match in the line begun on", "ab ab x\x01\x13" "ab\x13", {}, "ab ab x", 3},
        {"Ctrl-S after Ctrl-R at a match: the same match", "zz\rab ab\r\x12" "ab\x13", {"zz", "ab ab"}, "ab ab",
         3},
        {"Ctrl-S after Ctrl-R at a match in an older line: that match", "abz\rab abz\x01\x12" "abz\x13", {"abz"},
         "abz", 0},
        // Turned while failing: the look goes on the other way.
        {"Ctrl-R after a failed Ctrl-S: back through the lines", "3bd/\r\x13" "d\x12", {"3bd/"}, "3bd/", 2},
        {"Ctrl-S after a failed Ctrl-R with no older line: the whole line", "ab abz\x01\x12" "abz\x13", {}, "ab abz",
         3},
        // A failed look on stops on the last line it looked over: the
        // cursor where the text could last begin there, and at most the
        // end of the line being typed, which it passes last (readline 8.3;
        // 8.2 gave 2 here, from "zz").
        {"a failed Ctrl-S again: the cursor at most the typed line's end", "abcdef\rzz\r\x12" "a\x13\x13",
         {"abcdef", "zz"}, "abcdef", 0},
        {"a failed Ctrl-S past a line being typed", "abcdef\rzz\rxyz" + UP + UP + "\x12" "a\x13\x13",
         {"abcdef", "zz"}, "abcdef", 3},
        {"a failed Ctrl-S past a short line being typed", "abcdef\rzz\rx" + UP + UP + "\x12" "a\x13\x13",
         {"abcdef", "zz"}, "abcdef", 1},
        {"a failed Ctrl-S begun on a recalled line: the same", "12/b\r/ " + UP + "\x13" "2", {"12/b"}, "12/b", 2},
        {"Ctrl-S turned from a failed Ctrl-R: the same, from the oldest line on", "ffd3 \r03. \x12" "fz\x13",
         {"ffd3 "}, "ffd3 ", 3},
        // Backspace looks again from where readline's look stands: at a
        // match, the match; where nothing was found, where the look
        // stopped (going back, the start of the line shown; going on, on
        // the last line looked over). A letter typed while nothing is found
        // moves a look on that stopped past the line shown.
        {"Backspace at a match on: the match stays", "a3c3b" + HOME + "\x13" "3b\x7f", {}, "a3c3b", 3},
        {"Backspace at a match back: the match stays", "a3c3b\x12" "3c\x7f", {}, "a3c3b", 1},
        {"Backspace at a match on an older line: that line stays", "3a\r3b\r\x12" "3\x12" "a\x7f", {"3a", "3b"},
         "3a", 0},
        {"Backspace after a failed look on: on from where it stopped", "a3b3c" + HOME + "\x13" "3\x13x\x7f", {},
         "a3b3c", 5},
        {"Backspace after a failed look on past the line shown: from the cursor", "//\rb/" + UP + LEFT +
         "\x13//\x7f", {"//"}, "//", 1},
        {"Backspace after a failed look on that nothing matched", "1" + LEFT + "\x13 un\x08", {}, "1", 1},
        {"Backspace after a failed look back: from the line's start", "uqy5\r\x12" "51\x08", {"uqy5"}, "uqy5", 0},
        {"Backspace after a failed look back: found at the start of the line shown", "5x\r5a5\r\x12" "51\x7f",
         {"5x", "5a5"}, "5a5", 0},
        {"a letter after a failed look on: where it could last begin on the last line", "ab/x\rzu" + UP +
         "\x13/x", {"ab/x"}, "ab/x", 1},
        {"a letter after a failed look on, begun with Esc O A", "bw-\rzu\x1bOA\x13/ ", {"bw-"}, "bw-", 1},
        {"Backspace in a search takes a whole character off", "-0/x \x13" "3\xE6\x96\x87\x7f\x0b", {}, "-0/x ", 5},
        {"a search emptied by Backspace leaves the cursor at the match", "ze\x12z\x7f\x1b[3~", {}, "e", 0},
        {"Ctrl-R finds the match nearest the cursor first", "de.e0b \x12" "e" + ALT_BACKSPACE, {}, "e0b ", 0},
        {"Backspace in a search on goes on searching on", "/a2\x13" "2 \x7f\x0c\x16\t", {}, "/a2\t", 4},
        {"Alt-. on a recalled line: the line before it", "w\r" + UP + ALT_DOT + "\r", {"w", "w"}, "", 0},
        {"Alt-. past the oldest line takes its word out", "a b\rc\r" + ALT_DOT + ALT_DOT + ALT_DOT, {"a b", "c"}, "",
         0},
        // A word in quotes is whole, quotes and all, as the tool reads it
        // (and as readline's history words keep it).
        {"Alt-. after a word in single quotes", "'ab.exe'\r" + ALT_DOT + "Z", {"'ab.exe'"}, "'ab.exe'Z", 9},
        {"Alt-. after a word with a space in single quotes", "x 'a b.exe'\r" + ALT_DOT, {"x 'a b.exe'"},
         "'a b.exe'", 9},
        {"Alt-. after a word with a space in double quotes", "\"a b.exe\"\r" + ALT_DOT, {"\"a b.exe\""},
         "\"a b.exe\"", 9},
        {"Alt-. after a quoted apostrophe", "'it'\\''s'\r" + ALT_DOT, {"'it'\\''s'"}, "'it'\\''s'", 9},
        {"Alt-. after a word that follows a closing quote", "'ab'cd\r" + ALT_DOT, {"'ab'cd"}, "cd", 2},
        {"Alt-. after an open quote: the rest of the line", "a 'b c\r" + ALT_DOT, {"a 'b c"}, "'b c", 4},
        {"Alt-. again after a quoted word: the line before that in its place", "x y\r'a b'\r" + ALT_DOT +
         ALT_DOT, {"x y", "'a b'"}, "y", 1},
        {"Alt-. takes the line before as edited", "3 \r" + UP + "0 " + DOWN + ALT_DOT, {"3 "}, "0", 1},
        // Undo after Alt-. again: each word is a step, the one before taken
        // out as undo takes it out.
        {"Alt-. again, then undo: the line before the first word", "1\r2a\raa " + ALT_DOT + ALT_DOT + "\x1f",
         {"1", "2a"}, "aa ", 3},
        {"Alt-. past the oldest line, then undo: the typing before goes", "2a\raa " + ALT_DOT + ALT_DOT + "\x1f",
         {"2a"}, "", 0},
        {"Alt-. twice past the oldest line, then undo: the same", "1\r2a\raa " + ALT_DOT + ALT_DOT + ALT_DOT +
         "\x1f", {"1", "2a"}, "", 0},
        {"Alt-. past the oldest line: typing goes on in the typing before", "2a\raa " + ALT_DOT + ALT_DOT +
         "b\x1f", {"2a"}, "", 0},
        // A search between is no key for a run of kills, yanks or Alt-.:
        // the key after it goes on in the run, but after Ctrl-G or a lone
        // Esc, which end the search and act on nothing else.
        {"kills on either side of a search make one", "ab cd" + ALT_BACKSPACE + "\x13" + ALT_BACKSPACE + "\x19", {},
         "ab cd", 5},
        {"kills on either side of a search ended by Ctrl-G: two", "ab cd" + ALT_BACKSPACE + "\x13\x07" +
         ALT_BACKSPACE + "\x19", {}, "ab ", 3},
        {"kills on either side of a search ended by a lone Esc: two", "ab cd" + ALT_BACKSPACE + "\x13\x1b" +
         PAUSE(7) + ALT_BACKSPACE + "\x19", {}, "ab ", 3},
        {"Alt-Y after a search: the kill before", "a\x17" "b\x17\x19\x13" + ALT_Y, {}, "a", 1},
        {"Alt-Y after a search that shows another line: nothing", "ab\ra\x17" "b\x17\x19\x12" "a" + ALT_Y, {"ab"},
         "ab", 0},
        {"Alt-. after a search: the line before that", "ab\rz \r" + ALT_DOT + "\x13" + ALT_DOT, {"ab", "z "}, "ab",
         2},
        {"Alt-. after a search for a text, past the oldest line", "z \r" + ALT_DOT + "\x13q" + ALT_DOT, {"z "}, "",
         0},
        {"Alt-. after a search that shows another line", "ab\rz \r" + ALT_DOT + "\x12" "a" + ALT_DOT, {"ab", "z "},
         "ab", 0},
        {"Alt-. after a search ended by Ctrl-G: the last word again", "z \r" + ALT_DOT + "\x13\x07" + ALT_DOT,
         {"z "}, "zz", 2},
        {"Ctrl-G after a search: Up from where it began", "one\rtwo\r\x12" "one\x07" + UP, {"one", "two"}, "two",
         3},
        // Ctrl-V in a search quotes the next key into the text searched
        // for, as readline 8.3 has it; keys that would end the search or
        // the line are then text too.
        {"Ctrl-V in a search: a letter into the text", "ab\r\x13\x16x\r", {"ab", ""}, "", 0},
        {"Ctrl-V in a search: a letter that the line typed has", "ab\x12\x16" "b\x0b", {}, "a", 1},
        {"Ctrl-V in a search: a Tab into the text", "a\x16\tb\rzz\r\x12\x16\t", {"a\tb", "zz"}, "a\tb", 1},
        {"Ctrl-V in a search: Ctrl-G into the text, ending nothing", "a\x16\x07" "b\r\x12\x16\x07\x0b",
         {"a\x07" "b"}, "a", 1},
        {"Ctrl-V in a search: a CR into the text, entering nothing", "a\x16\rb\r\x12\x16\r\x0b", {"a\rb"}, "a",
         1},
        // Alt-P and Alt-N as readline 8.3 has them: with no line in the
        // history, no text kept for the next search; the mark after the
        // match.
        {"Alt-P with no text after one that failed: from where that one began", "\x1bn-\ry-\r\x1bp\r", {"y-"}, "",
         0},
        {"Alt-P leaves the mark after the match", K("xya\rxy\x00\x01\x1bpa\r\x18\x18"), {"xya"}, "xya", 3},
        // The mark as readline leaves it: at the start of a word Alt-_ or
        // Alt-Ctrl-Y put in, at the start of a line of the history shown
        // (the line being typed come back to keeps it), at the line's end
        // after Page Up or Page Down with text before the cursor.
        {"Alt-_ leaves the mark at the start of the word put in", "ba\r.\x1b_\x18\x18", {"ba"}, ".ba", 1},
        {"Alt-Ctrl-Y leaves the mark at the start of the word put in", "zb --a\r/1\x1b\x19\x18\x18", {"zb --a"},
         "/1--a", 2},
        {"Up leaves the mark at the line's start", K("abcd\rzzzz\x02\x02\x00\x01") + UP + "\x18\x18", {"abcd"},
         "abcd", 0},
        {"Down to the line being typed leaves the mark", K("abcd\rzzzz") + UP + K("\x02\x02\x00\x01") + DOWN +
         "\x18\x18", {"abcd"}, "zzzz", 2},
        {"Page Down finding nothing leaves the mark at the line's end", "-a\x1b[6~\x18\x18", {}, "-a", 2},
        {"Page Up leaves the mark at the end of the line found", "xbc\rxq\x02\x1b[5~\x18\x18", {"xbc"}, "xbc", 3},
        {"a search ended on an older line leaves the mark at its start", K("abcd\rzzzz\x02\x02\x00\x01\x12" "b\x05\x18\x18"),
         {"abcd"}, "abcd", 0},
        // Page Up and Page Down one after another look for the first
        // one's text; with none, a look on comes back to the line being
        // typed, wherever the first began (readline 8.3; 8.2 came back to
        // it only where the first began there).
        {"Page Up then Page Down with no text: the line being typed again", "0\r\x1b[5~\x1b[6~", {"0"}, "", 0},
        {"Page Down with no text from a recalled line: on to the line being typed", "2\r" + UP + "\x01\x1b[6~",
         {"2"}, "", 0},
        {"Page Up, Page Down, Page Down from a recalled line, no text", "0\r1\r" + UP + "\x01\x1b[5~\x1b[6~\x1b[6~",
         {"0", "1"}, "", 0},
        {"a search given up leaves the mark", K("abcd\rzzzz\x02\x02\x00\x01\x12" "b\x07\x05\x18\x18"), {"abcd"}, "zzzz",
         2},
        // Alt-_ given an argument is Alt-Ctrl-Y, and again goes back with
        // the same count; a count below 0 counts from the word before the
        // last, as readline counts it.
        {"Alt-3 Alt-_: the word of that count, none here", "a b c\rxy\x1b" "3\x1b_", {"a b c"}, "xy", 2},
        {"Alt-minus Alt-Ctrl-Y: the word before the last", "a b c\rxy\x1b-\x1b\x19", {"a b c"}, "xyb", 3},
        {"Alt-minus 3 Alt-Ctrl-Y: two words further back", "a b c d e\r\x1b-3\x1b\x19", {"a b c d e"}, "b", 1},
        {"Alt-minus Alt-_ again: the same count on the line before", "a b\rc d\rx\x1b-\x1b_\x1b_", {"a b", "c d"},
         "xa", 2},
    };
    for (const Case &c : cases) {
        Edited edited = type_keys(c.keys);
        EXPECT_EQ(edited.entered, c.entered) << c.what;
        EXPECT_EQ(edited.line, c.line) << c.what;
        EXPECT_EQ(edited.cursor, c.cursor) << c.what;
    }
}

std::string repeated(const std::string &text, int times) {
    std::string all;
    for (int i = 0; i < times; ++i)
        all += text;
    return all;
}

// readline's emacs functions beyond the keys above, each as bash's read -e
// leaves the lines read (a key's sequence typed at once, the pauses as
// marked): case, transposed words, Ctrl-X's keys, numeric arguments, the
// mark, the character search, the history's ends and its non-incremental
// search, and the classes of keys that random sequences found apart:
// a paste in a search, undo after a paste, a sequence split by waits, Esc
// in a search, kills across a search, where a search leaves the cursor.
TEST_F(Keys, EveryEmacsFunctionGivesReadlinesLines) {
    struct Case {
        const char *what;
        std::string keys;
        std::vector<std::string> entered;
    } cases[] = {
        {"Alt-U at the start", K("one two three\x01\x1bu\x0d"), {"ONE two three"}},
        {"Alt-L", K("ONE TWO\x01\x1blX\x0d"), {"oneX TWO"}},
        {"Alt-C", K("one two\x01\x1b" "cX\x0d"), {"OneX two"}},
        {"Alt-C twice from inside a word", K("hello world\x01\x06\x06\x1b" "c\x1b" "cX\x0d"), {"heLlo WorldX"}},
        {"Alt-minus Alt-U: the word before, the cursor kept", K("one two\x1b-\x1buX\x0d"), {"one TWOX"}},
        {"Alt-2 Alt-U", K("one two three\x01\x1b" "2\x1buX\x0d"), {"ONE TWOX three"}},
        {"Alt-T at the end", K("one two\x1bt\x0d"), {"two one"}},
        {"Alt-T in the middle", K("aa bb cc\x01\x1b" "f\x1btX\x0d"), {"bb aaX cc"}},
        {"Alt-T at the start", K("aa bb\x01\x1btX\x0d"), {"Xaa bb"}},
        {"Ctrl-X Ctrl-U undoes", K("abc def\x17\x18\x15\x0d"), {"abc def"}},
        {"Ctrl-X Ctrl-X after Ctrl-@", K("abc\x01\x00\x05\x18\x18X\x0d"), {"Xabc"}},
        {"Ctrl-X Ctrl-X after Alt-Space", K("abcd\x02\x02\x1b \x01\x18\x18X\x0d"), {"abXcd"}},
        {"Ctrl-X Ctrl-X with no mark", K("abc\x18\x18X\x0d"), {"Xabc"}},
        {"Ctrl-X Rubout", K("abc def\x1b" "b\x18\x7fX\x0d"), {"Xdef"}},
        {"a keyboard macro", K("\x18(ab\x18)\x18" "e\x18" "eX\x0d"), {"abababX"}},
        {"Alt-3 Ctrl-B", K("abcdef\x1b" "3\x02X\x0d"), {"abcXdef"}},
        {"Alt-4 x", K("\x1b" "4x\x0d"), {"xxxx"}},
        {"Alt-1 Alt-2 x", K("\x1b" "1\x1b" "2x\x0d"), {"xxxxxxxxxxxx"}},
        {"Alt-1 2 x", K("\x1b" "12x\x0d"), {"xxxxxxxxxxxx"}},
        {"Alt-minus Alt-D", K("abc def\x1b-\x1b" "dX\x0d"), {"abc X"}},
        {"Alt-2 Alt-B", K("aa bb cc\x1b" "2\x1b" "bX\x0d"), {"aa Xbb cc"}},
        {"Alt-3 Backspace kills", K("abcdef\x1b" "3\x7f\x01\x19\x0d"), {"defabc"}},
        {"Alt-minus 2 Ctrl-F", K("abcdef\x1b-2\x06X\x0d"), {"abcdXef"}},
        {"Alt-2 Ctrl-K kills to the end", K("abcdef\x01\x06\x1b" "2\x0bX\x0d"), {"aX"}},
        {"Ctrl-] t", K("start\x01\x1dtX\x0d"), {"sXtart"}},
        {"Alt-2 Ctrl-] a", K("banana\x01\x1b" "2\x1d" "aX\x0d"), {"banXana"}},
        {"Alt-Ctrl-] o", K("one two\x1b\x1doX\x0d"), {"one twXo"}},
        {"Alt-R on a new line", K("abc\x17" "de\x1brX\x0d"), {"X"}},
        {"Alt-R on a recalled line", K("abc\x0d\x1b[Axyz\x01\x0b\x1brX\x0d"), {"abc", "abcX"}},
        {"Alt-< and Alt->", K("a\x0d" "b\x0d\x1b<X\x0d\x1b<\x1b>Y\x0d"), {"a", "b", "aX", "Y"}},
        {"Alt-P", K("abc\x0d" "def\x0d\x1bpab\x0dX\x0d"), {"abc", "def", "Xabc"}},
        {"Alt-P then Alt-N", K("abc1\x0d" "def\x0d" "abc2\x0d\x1bpabc\x0d\x1bpabc\x0d\x1bnabc\x0dX\x0d"), {"abc1", "def", "abc2", "Xabc2"}},
        {"Alt-P empty: the last text again", K("ab1\x0d" "ab2\x0dzz\x0d\x1bpab\x0d\x1bp\x0dX\x0d"), {"ab1", "ab2", "zz", "Xab1"}},
        // As readline 8.3 (8.2 put the cursor at the start, and emptied the
        // line where no text was searched for before).
        {"Alt-P not found: the line and its cursor kept", K("ab\x0d" "01\x02\x1bpz\x0dQ\x0d"), {"ab", "0Q1"}},
        {"Alt-N not found", K("ab\x0d" "01\x02\x1bnz\x0dQ\x0d"), {"ab", "0Q1"}},
        {"Alt-P empty, no text before: the line kept, the cursor at its end", K("ab\x0d" "01\x02\x1bp\x0dQ\x0d"),
         {"ab", "01Q"}},
        {"Alt-P on a recalled line, not found", K("ab\x0d" "xy\x0d\x10\x02\x1bpzz\x0dQ\x0d"), {"ab", "xy", "xQy"}},
        {"Alt-N with no history keeps no text for the next search", K("\x1bn-\x0dy-\x0d\x1bp\x0d\x0d"), {"y-", ""}},
        {"Alt-P empty again on a later line: from the line found last", K("ab\x0d" "cb\x0d\x1bpb\x0d\x0d" "dd\x0d\x1bp\x0d\x0d"), {"ab", "cb", "cb", "dd", "ab"}},
        {"Alt-P empty again after Down", K("ab\x0d" "cb\x0d\x1bpb\x0d\x1b[B\x1bp\x0d\x0d"), {"ab", "cb", "ab"}},
        {"Alt-P empty again, not found: the line kept", K("ab\x0d" "cb\x0d\x1bp" "c\x0d\x0d\x1bp\x0d\x0d"), {"ab", "cb", "cb", ""}},
        // Alt-P with no text, none looked for before: the line stays, the
        // line being typed that Up and Down come back to and a search
        // begins from, as readline 8.3 keeps it.
        {"Alt-P with no text before any, then Up and Down: the line typed back", K("ab\rcd\x1bp\r") + UP + DOWN +
         "\r", {"ab", "cd"}},
        {"Alt-P with no text before any, then a search given up", K("ab\rcd\x1bp\r\x12" "a\x07\r"), {"ab", "cd"}},
        {"Alt-3 Ctrl-R, then Ctrl-F: the search's argument for it", K("abcdef\x01\x1b" "3\x12\x06Q\r"), {"abcQdef"}},
        // Alt-minus then an Alt-digit goes on from Alt-minus's 1; a second
        // Alt-minus puts a minus in, here no times.
        {"Alt-minus Alt-2 is -12", K("abcdefghijklmnop\x1b-\x1b" "2\x06X\r"), {"abcdXefghijklmnop"}},
        {"Alt-minus Alt-minus: no minus put in, the argument gone", K("abcdef\x01\x1b-\x1b-\x06X\r"), {"aXbcdef"}},
        {"Alt-minus Ctrl-_ undoes nothing", K("2yez \x1b-\x1f\r"), {"2yez "}},
        {"Ctrl-U in Alt-P's text takes it all off", K("ab\rcd\x1bpq\x15" "a\r\r"), {"ab", "ab"}},
        {"Ctrl-W in Alt-P's text takes a word off", K("ab\rcd\x1bpqq\x17" "a\r\r"), {"ab", "ab"}},
        {"a control byte in Alt-P's text is text", K("ab\r\x1bp" "a\x13\r\r"), {"ab", ""}},
        {"Alt-V (Alt-v's) ends a search, the text after in the line", K("\x13\x1bV2e.1 \r"), {"2e.1 "}},
        {"Ctrl-J ends a search, not the line", K("e2\x12\x0axy/ \x0d"), {"e2xy/ "}},
        {"Ctrl-J in a search keeps the line found", K("ab\x0d\x12" "b\x0aQ\x0d"), {"ab", "aQb"}},
        {"Page Up with nothing before the cursor: to the line's end", K("z\x0d\x1b[5~Q\x0d"), {"z", "zQ"}},
        {"Alt-3 x is one undo step, the typing before apart", K("ab\x1b" "3x\x1f\x0d"), {"ab"}},
        {"typing after a count goes on in its step", K("ab\x1b" "3xyz\x1f\x0d"), {"ab"}},
        {"typing after a count of 22 is a step of its own", K("\x1b" "22.e1 \x1f\x0d"), {std::string(22, '.')}},
        {"Alt-2 2 and a Chinese character: the character 22 times", K("\x1b" "22\xe6\x96\x87 \x0d"), {repeated("\xe6\x96\x87", 22) + " "}},
        {"Alt-3 and a Chinese character is one step, the typing after in it", K("ab\x1b" "3\xe6\x96\x87x\x1f\x0d"), {"ab"}},
        {"overwrite mode at the line's end: each character a step", K("\x1b[2~31ca\x1f\x0d"), {"31c"}},
        {"overwrite mode: a Chinese character over one, one step", K("abcd\x01\x1b[2~\xe6\x96\x87x\x1f\x0d"), {"\xe6\x96\x87" "bcd"}},
        {"Alt-P: the cursor where the text stands", K("2zcz\x0d\x1bp" "c\x0d" "f\x0d"), {"2zcz", "2zfcz"}},
        {"Alt-6 Alt-Ctrl-] Space: as far back as it finds", K(".2.f 1b0\x1b" "6\x1b\x1d \x1bu\x0d"), {".2.f 1B0"}},
        {"Alt-5 Ctrl-] Space: as far on as it finds", K("a b c\x01\x1b" "5\x1d Q\x0d"), {"a bQ c"}},
        {"Alt-minus after Alt-3 puts in three minus signs", K("ab\x1b" "3\x1b-\x02Q\x0d"), {"ab--Q-"}},
        {"Alt-minus after Alt-2, then Alt-3 x", K("\x1b" "2\x1b-\x1b" "3x\x0d"), {"--xxx"}},
        {"Alt-P: the cursor at the text's last place in the line", K("-0af-1/\x0d\x1bp-\x0dQ\x0d"), {"-0af-1/", "-0afQ-1/"}},
        {"a paste leaves the mark at its start", "fb " + PASTE + "/2c " + PASTED + "\x18\x18Q\x0d", {"fb Q/2c "}},
        {"an unbound Ctrl-X V ends the argument", K("\x1b-\x18V0by1 \x0d"), {"0by1 "}},
        {"Alt-3 x in overwrite mode is one step", K("\x1b[2~abc\x01\x1b" "3x\x1f\x0d"), {"abc"}},
        {"Ctrl-W leaves the mark where it killed", K("ab cd\x17\x01\x18\x18Q\x0d"), {"ab Q"}},
        {"Ctrl-K at the end leaves the mark there", K("-c/3 \x0b\x18\x18Q\x0d"), {"-c/3 Q"}},
        {"Alt-D leaves the mark where it killed", K("ab cd ef\x01\x06\x1b" "d\x05\x18\x18Q\x0d"), {"aQ cd ef"}},
        {"Ctrl-Y leaves the mark at its start", K("ab\x17xy\x01\x06\x19\x05\x18\x18Q\x0d"), {"xQaby"}},
        {"Alt-backslash", K("ab   cd\x1b" "b\x02\x1b\x5cX\x0d"), {"abXcd"}},
        {"Alt-#", K("abc\x01\x06\x1b#"), {"#abc"}},
        {"Ctrl-Q", K("a\x11\x01" "b\x0d"), {"a\x01" "b"}},
        {"paste in Ctrl-S goes into the search", "\x13" + PASTE + "q" + PASTED + "\x0d", {""}},
        {"paste in Ctrl-R finds", "xyz\x0d" "abc\x0d\x12" + PASTE + "y" + PASTED + "\x0d", {"xyz", "abc", "xyz"}},
        {"a paste in a search is looked for whole: not found, the line as it was", "0/y\r\x12" + PASTE + "/1c " +
         PASTED + "\r", {"0/y", ""}},
        {"undo after a paste", "6" + PASTE + "o9" + PASTED + "\x1f\x0d", {"6"}},
        {"undo after a paste with Chinese", PASTE + "Y\xe6\xa1\xa3" + PASTED + "\x1f\x0d", {""}},
        {"typing just after a paste goes on in its step", PASTE + "/3b " + PASTED + "d\x1f\x0d", {""}},
        {"a paste and the typing after it: 20 bytes to a step", PASTE + "abcdefghijklmnopqrs" + PASTED + "de\x1f\x0d",
         {"abcdefghijklmnopqrsd"}},
        {"Esc [ split", "ab\x1b[" + PAUSE(7) + "DX\x0d", {"aXb"}},
        {"Esc [ 1 ; split", "ab cd\x1b[1;" + PAUSE(7) + "5DX\x0d", {"ab Xcd"}},
        {"Esc in a search, [D after", "\x12\x1b" + PAUSE(3) + "[D\x0d", {"[D"}},
        {"Esc in a search, f after", "\x12\x1b" + PAUSE(7) + "f\x0d", {"f"}},
        {"search over edited recalled lines", K("i\x0d\x10k\x1b[B\x12ki\x0d"), {"i", "ik"}},
        {"kills append across a search", K("\x0dugTR 6-\xe6\xa1\xa3.\x1b\x7f\x13\x15\x0d/Ek\x1b[D\x19\x0d"), {"", "", "/EugTR 6-\xe6\xa1\xa3.k"}},
        {"Alt-Ctrl-Y: the first word of the line before", K("one two three\x0d\x1b\x19X\x0d"), {"one two three", "twoX"}},
        {"Alt-2 Alt-Ctrl-Y", K("one two three\x0d\x1b" "2\x1b\x19X\x0d"), {"one two three", "threeX"}},
        {"Alt-. twice then undo", K("2a\x0d" "aa \x1b.\x1b.\x1f\x0d"), {"2a", ""}},
        {"Ctrl-O: the next line again", K("a1\x0d" "b2\x0d" "c3\x0d\x1b[A\x1b[A\x0f\x0fX\x0d"), {"a1", "b2", "c3", "b2", "c3", "b2X"}},
        {"Alt-capital B acts as Alt-b", K("ab cd\x1b" "BX\x0d"), {"ab Xcd"}},
        {"Ctrl-X capital U? Ctrl-x Ctrl-u only", K("abc\x18U\x0d"), {"abc"}},
        {"Insert: overwrite", K("abcd\x01\x1b[2~XY\x1b[2~Z\x0d"), {"XYZcd"}},
        {"Page Up searches by the start", K("abc1\x0dxyz\x0d" "abc2\x0d" "ab\x1b[5~X\x0d"), {"abc1", "xyz", "abc2", "abXc2"}},
        {"Page Up twice, Page Down", K("abc1\x0dxyz\x0d" "abc2\x0d" "ab\x1b[5~\x1b[5~\x1b[6~X\x0d"), {"abc1", "xyz", "abc2", "abXc2"}},
        {"Alt-3 Ctrl-_ undoes three", K("a b c\x17\x17\x17\x1b" "3\x1f\x0d"), {"a b c"}},
        {"Ctrl-X e with no macro", K("ab\x18" "eX\x0d"), {"abX"}},
        {"Alt-minus Ctrl-K: to the start", K("abcd\x02\x02\x1b-\x0bX\x0d"), {"Xcd"}},
        {"Alt-minus Alt-C", K("one two\x1b-\x1b" "cX\x0d"), {"one TwoX"}},
        {"Ctrl-G cancels an argument", K("\x1b" "3\x07x\x0d"), {"x"}},
        {"an unbound Alt-z types nothing", K("a\x1bzb\x0d"), {"ab"}},
        {"Alt-Ctrl-H kills a word back", K("ab cd\x1b\x08X\x0d"), {"ab X"}},
        {"Alt-3 Ctrl-D kills forward", K("abcdef\x01\x1b" "3\x04\x05\x19\x0d"), {"defabc"}},
    };
    for (const Case &c : cases) {
        Edited edited = type_keys(c.keys);
        EXPECT_EQ(edited.entered, c.entered) << c.what;
        EXPECT_EQ(edited.line, "") << c.what;
    }
}

// Keys bound to nothing, bash's own among them, ring the bell as readline
// rings it, and change nothing; bound keys ring only where they fail.
TEST_F(Keys, UnboundKeysRing) {
    struct Case {
        const char *what;
        std::string keys;
        int bells;
        std::string line;
    } cases[] = {
        {"Alt-z", K("ab\x1bz"), 1, "ab"},
        {"Ctrl-X z", K("ab\x18z"), 1, "ab"},
        {"bash's Alt-! (complete-command)", K("ab\x1b!"), 1, "ab"},
        {"bash's Alt-Ctrl-E (shell-expand-line)", K("ab\x1b\x05"), 1, "ab"},
        {"Ctrl-X capital U, as Ctrl-X u", K("ab\x18U"), 1, "ab"},
        {"Ctrl-G", K("ab\x07"), 1, "ab"},
        {"bound keys that do their work", K("ab\x1b" "b\x1bu\x18\x18"), 0, "AB"},
        {"an unknown terminal key", K("ab\x1b[15~"), 0, "ab"},
    };
    for (const Case &c : cases) {
        Edited edited = type_keys(c.keys);
        EXPECT_EQ(edited.bells, c.bells) << c.what;
        EXPECT_EQ(edited.line, c.line) << c.what;
    }
}

// The keys typed in a folder of the names that readline_diff.py completes
// (folders alpha, alpine, beta and "x y", and a file beta.exe) or of the
// files given, Alt-= and Alt-? listing the choices and Alt-* putting them in
// as the editor does: the line and cursor left, and what the lists wrote.
struct Completed {
    Edited edited;
    std::string listed;
    int drawn = 0;
};

int lines_drawn = 0;
void count_drawing() { ++lines_drawn; }

const std::vector<std::string> DIFF_FOLDERS = {"alpha", "alpine", "beta", "x y"};

Completed completed_keys(const std::string &bytes, const std::vector<std::string> &files = {"beta.exe"},
                         const std::vector<std::string> &folders = DIFF_FOLDERS) {
    char top[] = "/tmp/mzinspect-completions-XXXXXX";
    EXPECT_NE(mkdtemp(top), nullptr);
    std::string folder = top;
    for (const std::string &name : folders)
        EXPECT_EQ(mkdir((folder + "/" + name).c_str(), 0700), 0);
    for (const std::string &name : files) {
        std::FILE *file = std::fopen((folder + "/" + name).c_str(), "w");
        EXPECT_NE(file, nullptr);
        std::fclose(file);
    }
    char *was = getcwd(nullptr, 0);
    EXPECT_EQ(chdir(top), 0);
    Completed completed;
    lines_drawn = 0;
    completed.edited = type_keys(bytes, count_drawing);
    completed.listed = completed.edited.screen;
    completed.drawn = lines_drawn;
    EXPECT_EQ(chdir(was), 0);
    std::free(was);
    for (const std::string &name : folders)
        rmdir((folder + "/" + name).c_str());
    for (const std::string &name : files)
        unlink((folder + "/" + name).c_str());
    rmdir(top);
    return completed;
}

// Alt-* puts in every choice as readline does, each followed by a space, a
// folder without its '/' (the name with a space quoted, as the tool quotes
// paths), in the word's place, the rest of the line kept after them, one
// undo step; Alt-= and Alt-? list the choices, folders with their '/', and
// leave the line and the cursor as they were. (The list's columns on screen
// are compared with bash's in tmux by the terminal tests.)
TEST_F(Keys, CompletionsListedAndPutIn) {
    struct Case {
        const char *what;
        std::string keys;
        std::string line;
        std::size_t cursor;
        std::vector<std::string> listed;  // each name in the list, in its order
        int bells;
    } cases[] = {
        {"Alt-* of two folders", K("al\x1b*"), "alpha alpine ", 13, {}, 0},
        {"Alt-* of a folder and a file", K("bet\x1b*"), "beta beta.exe ", 14, {}, 0},
        {"Alt-* of every name", K("\x1b*"), "alpha alpine beta beta.exe 'x y' ", 33, {}, 0},
        {"Alt-* with the cursor inside the word", K("al\x02\x1b*"), "alpha alpine l", 13, {}, 0},
        {"Alt-* after a word before", K("ab al\x1b*"), "ab alpha alpine ", 16, {}, 0},
        {"Alt-* of nothing rings", K("zz\x1b*"), "zz", 2, {}, 1},
        {"Alt-* undone whole", K("al\x1b*\x1f"), "al", 2, {}, 0},
        {"Alt-= lists, the line kept", K("al\x1b="), "al", 2, {"alpha/", "alpine/"}, 0},
        {"Alt-? lists, the cursor kept", K("bet\x02\x1b?"), "bet", 2, {"beta/", "beta.exe"}, 0},
        {"Alt-= of nothing rings", K("zz\x1b="), "zz", 2, {}, 1},
        {"Ctrl-X / lists too", K("x\x18/"), "x", 1, {"x y/"}, 0},
        // After a completion that found nothing, as readline: a listing
        // that finds one name puts it in as Tab does.
        {"Alt-= after Alt-= found nothing puts the one name in", K("q\x1b=\x15" "alph\x1b="), "alpha/", 6, {}, 1},
        {"Ctrl-X / after Tab found nothing: the same", K("q\t\x15" "alph\x18/"), "alpha/", 6, {}, 1},
        {"Alt-= after a Tab that found names lists", K("q\t\x15" "al\t\x15" "alph\x1b="), "alph", 4, {"alpha/"}, 1},
        // As readline with mark-directories off, where a folder's '/' is no
        // undo step of its own: the cursor after the name as typed.
        {"Tab of a name it quotes, undone", K("x\t\x1f"), "x", 1, {}, 0},
        {"Tab after a word, undone", K("ab x\t\x1f"), "ab x", 4, {}, 0},
        // A Tab that adds nothing, then another: the second lists; a key
        // between, and the next Tab only rings again.
        {"Tab, then Tab again lists", K("alp\t\t"), "alp", 3, {"alpha/", "alpine/"}, 1},
        {"Tab, a key, then Tab rings", K("alp\t\x02\x06\t"), "alp", 3, {}, 2},
    };
    for (const Case &c : cases) {
        Completed completed = completed_keys(c.keys);
        EXPECT_EQ(completed.edited.line, c.line) << c.what;
        EXPECT_EQ(completed.edited.cursor, c.cursor) << c.what;
        EXPECT_EQ(completed.edited.bells, c.bells) << c.what;
        // The names listed in order, each once, and nothing else but the
        // spaces and line ends around them; the line drawn again after a list.
        std::string rest = completed.listed;
        std::size_t at = 0;
        for (const std::string &name : c.listed) {
            std::size_t found = rest.find(name, at);
            ASSERT_NE(found, std::string::npos) << c.what << ": " << name << " in " << completed.listed;
            rest.replace(found, name.size(), "");
            at = found;
        }
        EXPECT_EQ(rest.find_first_not_of(" \r\n\x1b[J"), std::string::npos) << c.what << ": " << completed.listed;
        EXPECT_EQ(completed.drawn, c.listed.empty() ? 0 : 1) << c.what;
    }
}

// Tab with completion-ignore-case folds the case of any letter of the
// locale (UTF-8 here), as readline does, and with completion-map-case takes
// a hyphen for an underscore in the names it finds, not in what they have
// in common; the lines as bash's read -e left them.
TEST_F(Keys, TabIgnoresTheCaseOfTheLocalesLetters) {
    const std::vector<std::string> files = {"Été1", "ÉTÉ2", "Ärger", "straße", "a_bx1", "A-Bx2", "a_bé3"};
    struct Case {
        const char *what;
        bool ignore_case, map_case;
        std::string keys, line;
    } cases[] = {
        {"é finds É, the case of the first", true, false, "é\tQ", "ÉTÉQ"},
        {"the case of the one typed so", true, false, "Ét\tQ", "ÉtéQ"},
        {"ä finds Ärger alone", true, false, "ä\tQ", "Ärger Q"},
        {"capitals find ß's name", true, false, "STRA\tQ", "straße Q"},
        {"with the case counting, none", false, false, "é\tQ", "éQ"},
        {"a hyphen as an underscore", true, true, "a-bé\tQ", "a_bé3 Q"},
        {"a hyphen and an underscore: one letter in common", true, true, "a-bx\tQ", "aQ"},
        {"no hyphen taken for an underscore without map-case", true, false, "a-b\tQ", "A-Bx2 Q"},
    };
    for (const Case &c : cases) {
        editor_settings().completion_ignore_case = c.ignore_case;
        editor_settings().completion_map_case = c.map_case;
        Completed completed = completed_keys(c.keys, files, {});
        EXPECT_EQ(completed.edited.line, c.line) << c.what;
    }
    editor_settings() = EditorSettings{};
}

// With colored-completion-prefix the listing's common start takes its
// colour from LS_COLORS as readline does: readline's own suffix entry, else
// the sockets' (so), the later of two entries, else 01;35; an empty entry
// an SGR of nothing; NO_COLOR none at all (the tool's choice).
TEST_F(Keys, CommonStartListedInTheColourReadlineTakes) {
    struct Case {
        const char *what;
        const char *ls_colors;  // nullptr: unset
        const char *no_color;
        const char *colour;     // nullptr: no colour written
    } cases[] = {
        {"no LS_COLORS: readline's default", nullptr, nullptr, "01;35"},
        {"the sockets' colour", "di=01;34:so=01;33", nullptr, "01;33"},
        {"the later of two", "so=01;33:so=04;32", nullptr, "04;32"},
        {"readline's suffix over the sockets'", "so=01;33:*readline-colored-completion-prefix=04;36", nullptr,
         "04;36"},
        {"readline's suffix before the sockets'", "*readline-colored-completion-prefix=04;36:so=01;33", nullptr,
         "04;36"},
        {"a suffix that ends the same is not it", "*-prefix=01;32", nullptr, "01;35"},
        {"an empty entry", "so=", nullptr, ""},
        {"NO_COLOR wins", "so=01;33", "1", nullptr},
    };
    // The test's own environment put back after.
    const char *names[] = {"LS_COLORS", "NO_COLOR"};
    std::string was[2];
    bool was_set[2];
    for (int i = 0; i < 2; ++i) {
        const char *value = std::getenv(names[i]);
        was_set[i] = value != nullptr;
        was[i] = was_set[i] ? value : "";
    }
    editor_settings().colored_completion_prefix = true;
    for (const Case &c : cases) {
        if (c.ls_colors != nullptr)
            setenv("LS_COLORS", c.ls_colors, 1);
        else
            unsetenv("LS_COLORS");
        if (c.no_color != nullptr)
            setenv("NO_COLOR", c.no_color, 1);
        else
            unsetenv("NO_COLOR");
        std::string listed = completed_keys(K("al\x1b=")).listed;
        if (c.colour == nullptr) {
            EXPECT_EQ(listed.find("\x1b[0m"), std::string::npos) << c.what << ": " << listed;
            EXPECT_NE(listed.find("alpha/"), std::string::npos) << c.what << ": " << listed;
        } else {
            std::string common = std::string("\x1b[") + c.colour + "malp\x1b[0m\x1b[K";
            EXPECT_NE(listed.find(common + "ha/"), std::string::npos) << c.what << ": " << listed;
            EXPECT_NE(listed.find(common + "ine/"), std::string::npos) << c.what << ": " << listed;
        }
    }
    for (int i = 0; i < 2; ++i) {
        if (was_set[i])
            setenv(names[i], was[i].c_str(), 1);
        else
            unsetenv(names[i]);
    }
    editor_settings() = EditorSettings{};
}

// A line of the given text and cursor (the end where npos).
Line line_of(const std::string &text, std::size_t cursor = std::string::npos) {
    // Builds the state of a line directly, without keys, for the drawing tests. The text must fit
    // line.text.
    Line line;
    line.length = text.size();
    // std::string's copy writes no zero at the end; the length set above is what bounds the text.
    text.copy(line.text, text.size());
    // The cursor is a byte offset and may not pass the length. npos, the default, becomes the end
    // of the text.
    line.cursor = cursor == std::string::npos ? text.size() : cursor;
    return line;
}

// Returns only the bytes that this one drawing wrote. The screen remembers what the drawing before
// left, so the same line gives different bytes depending on the calls made earlier with that
// Screen.
std::string drawn(Screen &screen, const char *prompt, const Line &line, int columns) {
    // One buffer serves all the calls; its bytes are copied into the returned string before
    // another call can write over them.
    static char out[DRAWING_SIZE];
    return std::string(out, draw(screen, prompt, line, columns, out));
}

// The expected bytes are terminal controls: \r goes to the row's start, ESC [J clears from the
// cursor to the end of the screen, ESC [nC goes n columns right and ESC [nA n rows up. With 5
// columns, "P:abcdefg" fills the rows "P:abc" and "defg"; for a cursor at byte 1 the drawing ends
// on the second row, goes up 1, to the row's start and 3 right, past "P:a".
TEST_F(Keys, DrawingWritesWhatChanged) {
    struct Case {
        const char *what;
        // Where it is empty nothing is drawn first, so the case shows a first drawing, with prompt
        // and clearing; otherwise only the second drawing's bytes are compared.
        std::string before;  // drawn first, at the end, where not empty
        std::string line;
        std::size_t cursor;
        // The prompt takes its share of the width: "P:abc" fills 5 columns exactly. The drawing
        // then writes a space and \r, which brings the cursor to the start of the next row, where
        // the next character will go.
        int columns;
        // Columns here and byte offsets in `cursor` can differ. "a", ESC and "b" are 3 bytes, but
        // ESC shows as the four characters \x1B, so the cursor ends at column 2 + 1 + 4 + 1 = 8.
        std::string bytes;
    } cases[] = {
        {"an empty line", "", "", 0, 80, "\rP:\x1b[J\r\x1b[2C"},
        {"the cursor inside", "", "abcd", 2, 80, "\rP:abcd\x1b[J\r\x1b[4C"},
        {"a character typed at the end", "abc", "abcd", 4, 80, "d"},
        {"a paste at the end", "abc", "abc def ghi", 11, 80, " def ghi"},
        {"a character typed in the middle", "abc", "abXc", 3, 80, "\rP:abXc\x1b[J\r\x1b[5C"},
        {"a key that only moves the cursor", "abcd", "abcd", 2, 80, "\r\x1b[4C"},
        {"a move to the row above", "abcdefg", "abcdefg", 1, 5, "\x1b[1A\r\x1b[3C"},
        {"a move to the start", "ab", "ab", 0, 80, "\r\x1b[2C"},
        {"no move, nothing", "ab", "ab", 2, 80, ""},
        {"a character taken off", "abc", "ab", 2, 80, "\rP:ab\x1b[J\r\x1b[4C"},
        {"a line that ends at the edge", "", "abc", 3, 5, "\rP:abc \r\x1b[J\r"},
        {"typed up to the edge", "ab", "abc", 3, 5, "c \r"},
        {"past the edge, from the row's start", "abc", "abcd", 4, 5, "d"},
        {"wrapped, the cursor on the first row", "", "abcdefg", 1, 5, "\rP:abcdefg\x1b[J\x1b[1A\r\x1b[3C"},
        {"a wide character that does not fit wraps", "", "abc\xE4\xB8\xAD", 6, 6, "\rP:abc\xE4\xB8\xAD\x1b[J\r\x1b[2C"},
        {"a control character as \\xHH", "", "a\x1b" "b", 3, 80, "\rP:a\\x1Bb\x1b[J\r\x1b[8C"},
        {"a character completed after its first byte", "a\xE4", "a\xE4\xB8\xAD", 4, 80,
         "\rP:a\xE4\xB8\xAD\x1b[J\r\x1b[5C"},
    };
    for (const Case &c : cases) {
        // A new Screen for each case, so that none starts from what the case before it drew.
        Screen screen;
        if (!c.before.empty())
            drawn(screen, "P:", line_of(c.before), c.columns);
        // An empty string is a real expectation here: where neither text nor cursor changed,
        // nothing may be written.
        EXPECT_EQ(drawn(screen, "P:", line_of(c.line, c.cursor), c.columns), c.bytes) << c.what;
    }
}

// horizontal-scroll-mode: the line on one row of a window 20 wide, 19 of
// it used (a third, 6), scrolled as bash's read -e scrolled it in tmux; a
// Chinese character cut by an edge as blanks, and one under the cursor
// that would pass the end scrolling, the tool's choice (readline counts
// bytes there). Where a cursor is given before, the same line was drawn
// with it first.
TEST_F(Keys, ScrolledDrawingMovesByThirds) {
    constexpr std::size_t NONE = std::string::npos;
    const std::string LONG = "abcdefghijklmnopqrstuvwxyz0123456789ABCD";
    std::string chinese;
    for (int i = 0; i < 12; ++i)
        chinese += "中";
    struct Case {
        const char *what;
        std::string line;
        std::size_t before_cursor;  // npos: nothing drawn before
        std::size_t cursor;
        std::string bytes;
    } cases[] = {
        {"a short line as it is", "abc", NONE, 3, "\r> abc\x1b[J\r\x1b[5C"},
        {"at the last column of text: two thirds back, '<' at the start", LONG.substr(0, 16), NONE, 16,
         "\r<fghijklmnop\x1b[J\r\x1b[12C"},
        {"the start of a long line, '>' at its cut end", LONG, NONE, 0, "\r> abcdefghijklmnop>\x1b[J\r\x1b[2C"},
        {"the end of a long line", LONG, NONE, 40, "\r<3456789ABCD\x1b[J\r\x1b[12C"},
        {"back onto the '<': the start of the third the cursor is in", LONG, 40, 28,
         "\r<xyz0123456789ABCD\x1b[J\r\x1b[6C"},
        {"kept while the cursor stays inside", LONG, 16, 20, "\r<fghijklmnopqrstuv>\x1b[J\r\x1b[16C"},
        {"back on the first screenful: from the start", LONG, 18, 14, "\r> abcdefghijklmnop>\x1b[J\r\x1b[16C"},
        {"a wide character cut at the end", "a" + chinese, NONE, 0,
         "\r> a" + chinese.substr(0, 7 * 3) + " >\x1b[J\r\x1b[2C"},
        {"a wide character cut at the start", "a" + chinese, NONE, 1 + 12 * 3,
         "\r< " + chinese.substr(0, 5 * 3) + "\x1b[J\r\x1b[12C"},
        {"the cursor's wide character past the end scrolls", LONG.substr(0, 15) + "中", NONE, 15,
         "\r<efghijklmno中\x1b[J\r\x1b[12C"},
    };
    static char out[DRAWING_SIZE];
    for (const Case &c : cases) {
        Screen screen;
        if (c.before_cursor != NONE)
            draw_scrolled(screen, "> ", line_of(c.line, c.before_cursor), 20, out);
        std::size_t length = draw_scrolled(screen, "> ", line_of(c.line, c.cursor), 20, out);
        EXPECT_EQ(std::string(out, length), c.bytes) << c.what;
    }
}

// A vi mode string's sequences between readline's \1 and \2 take no room:
// written without the marks, the cursor placed as if they were not there.
TEST_F(Keys, DrawingLeavesTheMarkedPartOfAPromptUncounted) {
    struct Case {
        const char *what;
        const char *prompt;
        std::size_t cursor;
        int columns;
        std::string bytes;
    } cases[] = {
        {"at the end", "\001\033[1m\002C>P:", 2, 80, "\r\033[1mC>P:ab\x1b[J\r\x1b[6C"},
        {"the cursor moved", "\001\033[1m\002C>\001\033[0m\002", 0, 80, "\r\033[1mC>\033[0mab\x1b[J\r\x1b[2C"},
        {"wrapped", "\001\033[1m\002C>P:", 2, 5, "\r\033[1mC>P:ab\x1b[J\r\x1b[1C"},
    };
    for (const Case &c : cases) {
        Screen screen;
        EXPECT_EQ(drawn(screen, c.prompt, line_of("ab", c.cursor), c.columns), c.bytes) << c.what;
    }
}

// Three more drawings follow the first on one screen, each depending on the one before. The search
// prompt is 22 columns wide, so with "abc" the cursor stands at column 25; at 10 columns that is
// the third row, column 5, which is why the last drawing goes up 2 rows first.
TEST_F(Keys, DrawingAnewAfterAnotherPromptOrWidth) {
    Screen screen;
    // Only sets the scene: its bytes are dropped, but the screen now holds the prompt "P:" and
    // "abc". The next call has the same text and width, so the new prompt alone must cause the
    // full drawing.
    drawn(screen, "P:", line_of("abc"), 80);
    EXPECT_EQ(drawn(screen, "(reverse-i-search)`': ", line_of("abc"), 80),
              "\r(reverse-i-search)`': abc\x1b[J\r\x1b[25C");
    // Narrower: the line over three rows from where the cursor stood.
    EXPECT_EQ(drawn(screen, "(reverse-i-search)`': ", line_of("abc"), 10),
              "\r(reverse-i-search)`': abc\x1b[J\r\x1b[5C");
    // And from its third row, the next drawing goes up two.
    EXPECT_EQ(drawn(screen, "P:", line_of("abc"), 10), "\x1b[2A\rP:abc\x1b[J\r\x1b[5C");
}

// After resizes, as readline has it: the drawing starts on the row that
// the prompt was drawn on, whatever the widths between.
TEST_F(Keys, AfterResizesTheDrawingStartsOnThePromptsRowAsDrawn) {
    // With the prompt the line takes 32 columns. Its end is on row 0 at a width of 80, row 1,
    // column 12 at 20, and row 3, column 2 at 10. The rows to go up come from the width it was
    // drawn at, the final column from the last width.
    Line line = line_of(std::string(30, 'a'));
    struct {
        int drawn_at;
        // Must not be empty. Only the last width reaches draw; those before it matter by their
        // number, as one more resize each.
        std::vector<int> widths;
        std::string bytes;
    } cases[] = {
        {20, {80}, "\x1b[1A\rP:" + std::string(30, 'a') + "\x1b[J\r\x1b[32C"},
        {20, {10}, "\x1b[1A\rP:" + std::string(30, 'a') + "\x1b[J\r\x1b[2C"},
        {10, {80, 10}, "\x1b[3A\rP:" + std::string(30, 'a') + "\x1b[J\r\x1b[2C"},
        {80, {10, 20}, "\rP:" + std::string(30, 'a') + "\x1b[J\r\x1b[12C"},
    };
    for (const auto &c : cases) {
        Screen screen;
        drawn(screen, "P:", line, c.drawn_at);
        // resized is told no width, only that a resize took place. For drawn_at 10 and widths 80
        // and 10 it runs twice, and the drawing must still go up 3 rows, even though the width is
        // the same again.
        for (std::size_t i = 0; i < c.widths.size(); ++i)
            resized(screen);
        // back() is the width the terminal has ended at. The message gives drawn_at, which two of
        // the cases share at 20; the expected bytes tell those apart.
        EXPECT_EQ(drawn(screen, "P:", line, c.widths.back()), c.bytes) << c.drawn_at;
    }
}

}  // namespace
