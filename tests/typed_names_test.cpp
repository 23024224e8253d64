// The one rule for names shown at a terminal, in a UTF-8 locale: what is
// shown as it is and what is escaped, byte by byte.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "typed_names.h"

namespace {

std::string escaped(const std::string &name) {
    char shown[256];
    std::size_t length = escape_name(name.data(), name.size(), shown, sizeof shown);
    return std::string(shown, length);
}

class ShownNames : public testing::Test {
protected:
    void SetUp() override { ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr); }
    void TearDown() override { std::setlocale(LC_CTYPE, "C"); }
};

TEST_F(ShownNames, DisguisingCharactersAreEscapedAndTheirNeighboursNot) {
    struct Case {
        const char *what;
        std::string name;
        std::string shown;
    } cases[] = {
        // The oldest trick: an .exe that shows as a .jpg.
        {"right-to-left override", "invoice\u202Egpj.exe", "invoice\\xE2\\x80\\xAEgpj.exe"},
        {"left-to-right embedding", "a\u202Ab", "a\\xE2\\x80\\xAAb"},
        {"right-to-left embedding", "a\u202Bb", "a\\xE2\\x80\\xABb"},
        {"pop directional formatting", "a\u202Cb", "a\\xE2\\x80\\xACb"},
        {"left-to-right override", "a\u202Db", "a\\xE2\\x80\\xADb"},
        {"left-to-right isolate", "a\u2066b", "a\\xE2\\x81\\xA6b"},
        {"right-to-left isolate", "a\u2067b", "a\\xE2\\x81\\xA7b"},
        {"first strong isolate", "a\u2068b", "a\\xE2\\x81\\xA8b"},
        {"pop directional isolate", "a\u2069b", "a\\xE2\\x81\\xA9b"},
        {"left-to-right mark", "a\u200Eb", "a\\xE2\\x80\\x8Eb"},
        {"right-to-left mark", "a\u200Fb", "a\\xE2\\x80\\x8Fb"},
        {"Arabic letter mark", "a\u061Cb", "a\\xD8\\x9Cb"},
        {"zero-width space", "a\u200Bb", "a\\xE2\\x80\\x8Bb"},
        {"zero-width non-joiner", "a\u200Cb", "a\\xE2\\x80\\x8Cb"},
        {"zero-width joiner", "a\u200Db", "a\\xE2\\x80\\x8Db"},
        {"word joiner", "a\u2060b", "a\\xE2\\x81\\xA0b"},
        {"byte order mark", "\uFEFFa.exe", "\\xEF\\xBB\\xBFa.exe"},
        {"first tag character", "a\U000E0001b", "a\\xF3\\xA0\\x80\\x81b"},
        {"last tag character", "a\U000E007Fb", "a\\xF3\\xA0\\x81\\xBFb"},
        // Beside them, what a name may hold and shows as it is.
        {"hyphen beside the marks", "a\u2010b", "a\u2010b"},
        {"superscript zero after the joiners", "a\u2070b", "a\u2070b"},
        {"Arabic letters", "\u0627\u0644\u0645\u0644\u0641.exe", "\u0627\u0644\u0645\u0644\u0641.exe"},
        {"Chinese", "\u4E2D\u6587.exe", "\u4E2D\u6587.exe"},
        {"a plain name", "plain.exe", "plain.exe"},
        // The rule that was there before: control characters and bytes
        // that are no text.
        {"escape", "x\x1b[31m", "x\\x1B[31m"},
        {"C1 control", "x\u009B2J", "x\\xC2\\x9B2J"},
        {"no UTF-8", "x\xff.exe", "x\\xFF.exe"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(escaped(c.name), c.shown) << c.what;
}

}  // namespace
