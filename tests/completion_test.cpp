// Completion apart from any terminal: the word at the cursor, what the
// choices have in common, and the line that results, as tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstring>
#include <string>
#include <vector>

#include "completion.h"
#include "line.h"

namespace {

struct Case {
    const char *name;
    std::string line;
    std::size_t cursor;  // npos: at the end
    std::vector<Choice> choices;
    std::string expected;         // the line after Tab; "" where nothing changes
    std::size_t expected_cursor;  // npos: at the end of the word put in
};

constexpr std::size_t END = std::string::npos;

Choice file(const char *name) { return {name, std::strlen(name), false}; }
Choice folder(const char *name) { return {name, std::strlen(name), true}; }

// Tab as the editor and the console do it: the common start of the choices,
// whole where there is one choice.
bool tab(const Case &c, std::string *line, std::size_t *cursor) {
    std::size_t at = c.cursor == END ? c.line.size() : c.cursor;
    CompletionWord word = word_to_complete(c.line.data(), c.line.size(), at);
    std::size_t common = common_start(c.choices.data(), int(c.choices.size()), utf8_character_length);
    char out[512];
    std::size_t length = 0;
    bool changed = completed_line(c.line.data(), c.line.size(), at, word, c.choices[0].name, common,
                                  c.choices.size() == 1, c.choices[0].folder, out, sizeof out, &length, cursor);
    *line = std::string(out, changed ? length : 0);
    return changed;
}

class Completion : public testing::TestWithParam<Case> {};

TEST_P(Completion, GivesTheLineAndCursor) {
    const Case &c = GetParam();
    std::string line;
    std::size_t cursor = 0;
    bool changed = tab(c, &line, &cursor);
    EXPECT_EQ(changed, !c.expected.empty());
    EXPECT_EQ(line, c.expected);
    if (changed) {
        EXPECT_EQ(cursor, c.expected_cursor == END ? c.expected.size() : c.expected_cursor);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tables, Completion,
    testing::Values(
        Case{"AFileGetsASpace", "us", END, {file("usual.exe")}, "usual.exe ", END},
        Case{"AFolderGetsItsSlash", "中", END, {folder("中文目录")}, "中文目录/", END},
        Case{"TheSecondWordOfALine", "plain.exe 测", END, {file("测试.exe")}, "plain.exe 测试.exe ", END},
        Case{"ANameWithASpaceIsQuoted", "my", END, {folder("my files")}, "'my files/", END},
        Case{"TheWordsOwnQuoteCloses", "'my files/a", END, {file("a b.exe")}, "'my files/a b.exe' ", END},
        Case{"AFolderTypedWithASpaceIsQuoted", "\"空 格/", END, {file("a.exe")}, "\"空 格/a.exe\" ", END},
        Case{"AnApostropheTakesDoubleQuotes", "it", END, {file("it's here.exe")}, "\"it's here.exe\" ", END},
        // Within a single quote already open, as the path reader reads it.
        Case{"AnApostropheWithinSingleQuotes", "'my files/i", END, {file("it's.exe")},
             "'my files/it'\\''s.exe' ", END},
        // Inside a quote already closed: no second quote, the cursor past it.
        Case{"InsideAClosedQuote", "'DIR/two words/in' ", 17, {file("inner one.exe")},
             "'DIR/two words/inner one.exe' ", 29},
        // In the middle of a word: the part before the cursor, nothing added
        // before the rest.
        Case{"InTheMiddleOfAWord", "usxyz", 2, {file("usual.exe")}, "usual.exexyz", 9},
        Case{"BeforeTheNextWord", "us next", 2, {file("usual.exe")}, "usual.exe  next", 10},
        Case{"ChoicesCompleteAsFarAsTheyAgree", "f", END, {file("f001"), file("f002")}, "f00", END},
        // 一 and 二 share their first byte: no half character is put in.
        Case{"AsFarAsWholeCharacters", "测", END, {file("测试一"), file("测试二")}, "测试", END},
        Case{"NothingToAdd", "f00", END, {file("f001"), file("f002")}, "", 0}),
    [](const testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

TEST(CompletionWord, SplitsAsThePathReaderDoes) {
    struct WordCase {
        std::string line;
        std::size_t cursor, start, folder, name;
        char quote;
        bool closed;
    } cases[] = {
        {"", 0, 0, 0, 0, 0, false},
        {"a b/c", 5, 2, 2, 4, 0, false},
        {"'a b/c", 6, 0, 1, 5, '\'', false},
        {"'a b/c' d", 5, 0, 1, 5, '\'', true},
        // A closed quote ends its word: the cursor after it begins a new one.
        {"'a b'", 5, 5, 5, 5, 0, false},
        {"x ", 2, 2, 2, 2, 0, false},
    };
    for (const WordCase &c : cases) {
        CompletionWord word = word_to_complete(c.line.data(), c.line.size(), c.cursor);
        EXPECT_EQ(word.start, c.start) << c.line;
        EXPECT_EQ(word.folder, c.folder) << c.line;
        EXPECT_EQ(word.name, c.name) << c.line;
        EXPECT_EQ(word.quote, c.quote) << c.line;
        EXPECT_EQ(word.closed, c.closed) << c.line;
    }
}

// In a GBK locale a character's second byte can be any ASCII letter: the
// common start is cut by the locale's characters, not by bytes.
TEST(CompletionWord, CommonStartInTheLocalesCharacters) {
    if (std::setlocale(LC_CTYPE, "zh_CN.gbk") == nullptr)
        GTEST_SKIP() << "no zh_CN.gbk locale";
    // 乙 is D2 D2, 亿 is D2 DA: one byte in common, no character.
    Choice choices[] = {{"x\xD2\xD2", 3, false}, {"x\xD2\xDA", 3, false}};
    EXPECT_EQ(common_start(choices, 2, character_length), 1u);
    std::setlocale(LC_CTYPE, "C");
}

// The order of Tab's choices: bytes on Linux, as ls sorts in the C locale;
// at the Windows console cmd's, letters without case, names beyond ASCII
// after every ASCII one.
TEST(CompletionMatches, SortedAsEachPlatformListsThem) {
    const char *names[] = {"\xE4\xB8\xAD\xE6\x96\x87" "abc.exe", "abc2.exe", "Abc0.txt", "ABC1.exe", "_x",
                           "\xE6\x96\x87\xE4\xBB\xB6" "abc.exe"};
    struct {
        bool without_case;
        std::vector<std::string> expected;
    } cases[] = {
        {false, {"ABC1.exe", "Abc0.txt", "_x", "abc2.exe", names[0], names[5]}},
        {true, {"Abc0.txt", "ABC1.exe", "abc2.exe", "_x", names[0], names[5]}},
    };
    for (const auto &c : cases) {
        Matches matches;
        for (const char *name : names)
            add_match(matches, name, std::strlen(name), false);
        sort_matches(matches, c.without_case);
        std::vector<std::string> sorted;
        for (std::size_t i = 0; i < matches.count; ++i)
            sorted.emplace_back(matches.list[i].name, matches.list[i].length);
        free_matches(matches);
        EXPECT_EQ(sorted, c.expected) << "without case: " << c.without_case;
    }
}

// A folder of many names: the lists grow as names are added, and each
// choice still points at its own name after the sort.
TEST(CompletionMatches, ManyNamesKeepTheirText) {
    Matches matches;
    std::vector<std::string> expected;
    for (int i = 4999; i >= 0; --i) {
        std::string name = "name" + std::to_string(i) + std::string(std::size_t(i % 7), 'x');
        ASSERT_TRUE(add_match(matches, name.data(), name.size(), i % 3 == 0));
        expected.push_back(name);
    }
    sort_matches(matches, false);
    std::sort(expected.begin(), expected.end());
    ASSERT_EQ(matches.count, expected.size());
    for (std::size_t i = 0; i < matches.count; ++i) {
        ASSERT_EQ(std::string(matches.list[i].name, matches.list[i].length), expected[i]) << i;
        ASSERT_EQ(matches.list[i].name[matches.list[i].length], '\0') << i;
    }
    free_matches(matches);
    EXPECT_EQ(matches.count, 0u);
}

// Tab at the Windows console, as cmd.exe reads the word and completes it.
TEST(CmdCompletion, ReadsTheWordAsCmdDoes) {
    struct {
        std::string line;
        std::string path;
        std::size_t start, name;
    } cases[] = {
        {"us", "us", 0, 0},
        {"plain.exe 中文目录\\测", "中文目录\\测", 10, 13},
        // Quotes only hide white space, wherever they stand.
        {"\"my files\"\\", "my files\\", 0, 9},
        {"\"my files\"\\a", "my files\\a", 0, 9},
        {"x \"C:\\Program Files\\ap", "C:\\Program Files\\ap", 2, 17},
        {"a/b", "a/b", 0, 2},
        {"done.exe ", "", 9, 0},
    };
    for (const auto &c : cases) {
        char path[256];
        std::size_t length = 0, start = 0, name = 0;
        ASSERT_TRUE(cmd_word(c.line.data(), c.line.size(), path, sizeof path, &length, &start, &name)) << c.line;
        EXPECT_EQ(std::string(path, length), c.path) << c.line;
        EXPECT_EQ(start, c.start) << c.line;
        EXPECT_EQ(name, c.name) << c.line;
    }
}

TEST(CmdCompletion, QuotesTheWholePathWhereCmdDoes) {
    struct {
        std::string before, folder, name, expected;
    } cases[] = {
        {"", "", "usual.exe", "usual.exe"},
        {"", "", "my files", "\"my files\""},
        {"x ", "my files\\", "a.exe", "x \"my files\\a.exe\""},
        {"", "o\\", "中文abc.exe", "o\\中文abc.exe"},
    };
    for (const auto &c : cases) {
        char out[256];
        std::size_t length = 0;
        ASSERT_TRUE(cmd_completed_line(c.before.data(), c.before.size(), c.folder.data(), c.folder.size(),
                                       c.name.data(), c.name.size(), out, sizeof out, &length));
        EXPECT_EQ(std::string(out, length), c.expected);
    }
    // Each of cmd's characters, and none of the others.
    for (char c : std::string(" \t&()[]{}^=;!'+,`~"))
        EXPECT_TRUE(needs_cmd_quotes(&c, 1)) << c;
    for (char c : std::string("a.-_@#$%\\/:\x80"))
        EXPECT_FALSE(needs_cmd_quotes(&c, 1)) << c;
}

}  // namespace
