// The line editor without a terminal: keys as a terminal sends them (read
// by keys.h from bytes fed in) applied to the edit state, against the line
// and cursor that GNU readline leaves; and the drawing of a state as bytes.
#include <gtest/gtest.h>

#include <clocale>
#include <memory>
#include <string>
#include <vector>

#include "drawing.h"
#include "edit_state.h"
#include "keys.h"

namespace {

struct Edited {
    std::vector<std::string> entered;
    std::string line;
    std::size_t cursor;
};

// The bytes typed, key by key, as the editor's loop takes them; Enter keeps
// the line and begins the next. Tab completes nothing here.
Edited type_keys(const std::string &bytes) {
    static std::unique_ptr<EditState> state;
    state = std::make_unique<EditState>();
    Edited edited;
    feed_keys(bytes.data(), bytes.size());
    start_line(*state);
    for (int key; (key = next_key()) != NO_KEY;) {
        Outcome outcome = in_paste() ? apply_pasted_key(*state, key) : apply_key(*state, key);
        if (outcome == Outcome::ENTERED) {
            edited.entered.emplace_back(state->line.text, state->line.length);
            remember_line(*state);
            state->line.length = 0;
            start_line(*state);
        } else if (outcome == Outcome::LITERAL_NEXT) {
            insert_literal(*state, next_byte(-1));
        } else if (outcome == Outcome::PASTE_BEGINS || outcome == Outcome::PASTE_ENDS) {
            set_in_paste(outcome == Outcome::PASTE_BEGINS);
        }
    }
    edited.line.assign(state->line.text, state->line.length);
    edited.cursor = state->line.cursor;
    return edited;
}

class Keys : public testing::Test {
protected:
    void SetUp() override { ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr); }
    void TearDown() override { std::setlocale(LC_CTYPE, "C"); }
};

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
        {"typing after a Chinese character goes on in its step", "e1yy\xE6\x96\x87" "zb\x1f", "e1yy", 4},
        // Esc is a prefix, however long the next key takes.
        {"Esc, then b: a word back", "ab cd\x1b" "bX", "ab Xcd", 4},
        {"Ctrl-V Enter puts in a CR", "jepR\x16\rx", "jepR\rx", 6},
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
        // cursor where the text could last begin there.
        {"a failed Ctrl-S again: the cursor from the last line looked over", "abcdef\rzz\r\x12" "a\x13\x13",
         {"abcdef", "zz"}, "abcdef", 2},
        {"a failed Ctrl-S begun on a recalled line: the same", "12/b\r/ " + UP + "\x13" "2", {"12/b"}, "12/b", 2},
        {"Ctrl-S turned from a failed Ctrl-R: the same, from the oldest line on", "ffd3 \r03. \x12" "fz\x13",
         {"ffd3 "}, "ffd3 ", 3},
        {"Backspace in a search takes a whole character off", "-0/x \x13" "3\xE6\x96\x87\x7f\x0b", {}, "-0/x ", 5},
        {"a search emptied by Backspace leaves the cursor at the match", "ze\x12z\x7f\x1b[3~", {}, "e", 0},
        {"Ctrl-R finds the match nearest the cursor first", "de.e0b \x12" "e" + ALT_BACKSPACE, {}, "e0b ", 0},
        {"Backspace in a search on goes on searching on", "/a2\x13" "2 \x7f\x0c\x16\t", {}, "/a2\t", 4},
        {"Alt-. on a recalled line: the line before it", "w\r" + UP + ALT_DOT + "\r", {"w", "w"}, "", 0},
        {"Alt-. past the oldest line takes its word out", "a b\rc\r" + ALT_DOT + ALT_DOT + ALT_DOT, {"a b", "c"}, "",
         0},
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
         ALT_BACKSPACE + "\x19", {}, "ab ", 3},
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
    };
    for (const Case &c : cases) {
        Edited edited = type_keys(c.keys);
        EXPECT_EQ(edited.entered, c.entered) << c.what;
        EXPECT_EQ(edited.line, c.line) << c.what;
        EXPECT_EQ(edited.cursor, c.cursor) << c.what;
    }
}

// A line of the given text and cursor (the end where npos).
Line line_of(const std::string &text, std::size_t cursor = std::string::npos) {
    Line line;
    line.length = text.size();
    text.copy(line.text, text.size());
    line.cursor = cursor == std::string::npos ? text.size() : cursor;
    return line;
}

std::string drawn(Screen &screen, const char *prompt, const Line &line, int columns) {
    static char out[DRAWING_SIZE];
    return std::string(out, draw(screen, prompt, line, columns, out));
}

TEST_F(Keys, DrawingWritesWhatChanged) {
    struct Case {
        const char *what;
        std::string before;  // drawn first, at the end, where not empty
        std::string line;
        std::size_t cursor;
        int columns;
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
        Screen screen;
        if (!c.before.empty())
            drawn(screen, "P:", line_of(c.before), c.columns);
        EXPECT_EQ(drawn(screen, "P:", line_of(c.line, c.cursor), c.columns), c.bytes) << c.what;
    }
}

TEST_F(Keys, DrawingAnewAfterAnotherPromptOrWidth) {
    Screen screen;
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
    Line line = line_of(std::string(30, 'a'));
    struct {
        int drawn_at;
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
        for (std::size_t i = 0; i < c.widths.size(); ++i)
            resized(screen);
        EXPECT_EQ(drawn(screen, "P:", line, c.widths.back()), c.bytes) << c.drawn_at;
    }
}

}  // namespace
