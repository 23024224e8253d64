// The keymap against readline's own: every binding that
// `INPUTRC=/dev/null bash --norc -i -c 'bind -p'` prints (the fixture
// readline_emacs_keymap.txt) is the tool's, to the function of that name,
// and the tool binds no key that readline does not; bash's own functions
// are left unbound, and ring as an unbound key does. Names go both ways.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <string>

#include "keymap.h"

namespace {

// bash's functions, not readline's: their keys are unbound here. bash binds
// its insert-last-argument where readline has yank-last-arg, which bind -p
// lists too; complete-into-braces is bash's brace completion.
bool bash_own(const std::string &name) {
    static const char *const OWN[] = {
        "history-expand-line", "complete-command", "complete-hostname", "complete-username",
        "complete-variable", "possible-command-completions", "possible-hostname-completions",
        "possible-username-completions", "possible-variable-completions", "display-shell-version",
        "edit-and-execute-command", "magic-space", "spell-correct-word", "dynamic-complete-history",
        "insert-last-argument", "complete-into-braces"};
    for (const char *own : OWN)
        if (name == own)
            return true;
    return name.rfind("shell-", 0) == 0 || name.rfind("glob-", 0) == 0 || name.find("alias") != std::string::npos;
}

// bind -p's notation to bytes: \C-x, \e, \\, \", \' and \NNN.
std::string sequence_of(const std::string &written) {
    std::string bytes;
    for (std::size_t at = 0; at < written.size();) {
        if (written[at] != '\\') {
            bytes += written[at++];
        } else if (written.compare(at, 3, "\\C-") == 0) {
            char c = written[at + 3];
            bytes += c == '?' ? '\x7f' : char(std::toupper((unsigned char)c) & 0x1f);
            at += 4;
        } else if (written[at + 1] == 'e') {
            bytes += '\x1b';
            at += 2;
        } else if (std::isdigit((unsigned char)written[at + 1])) {
            bytes += char(std::stoi(written.substr(at + 1, 3), nullptr, 8));
            at += 4;
        } else {
            bytes += written[at + 1];
            at += 2;
        }
    }
    return bytes;
}

TEST(Keymap, BindsReadlinesEmacsKeysToTheirFunctions) {
    reset_keymaps();
    std::ifstream fixture(MZINSPECT_KEYMAP_FIXTURE);
    ASSERT_TRUE(fixture) << MZINSPECT_KEYMAP_FIXTURE;
    std::map<std::string, std::string> readline;
    int lines = 0;
    for (std::string line; std::getline(fixture, line);) {
        std::size_t colon = line.rfind("\": ");
        if (line.empty() || line[0] != '"' || colon == std::string::npos)
            continue;
        ++lines;
        std::string name = line.substr(colon + 3), keys = sequence_of(line.substr(1, colon - 1));
        if (bash_own(name))
            continue;
        readline[keys] = name;
        Binding binding;
        Match match = look_up(keys.data(), keys.size(), &binding);
        EXPECT_TRUE(match == Match::BOUND || match == Match::BOUND_AND_PREFIX) << line;
        EXPECT_STREQ(command_name(binding.command), name.c_str()) << line;
        EXPECT_EQ(command_named(name.data(), name.size()), binding.command) << line;
    }
    // The fixture is bind -p's whole list, not a part of it.
    EXPECT_GT(lines, 390);
    // Nothing bound that readline leaves unbound, or binds to bash's own.
    char sequence[SEQUENCE_SIZE];
    std::size_t length;
    Binding binding;
    for (std::size_t i = 0; binding_at(i, sequence, &length, &binding); ++i) {
        std::string keys(sequence, length);
        if (binding.command == Command::UNBOUND && binding.macro == nullptr)
            continue;
        EXPECT_TRUE(readline.count(keys) == 1) << command_name(binding.command);
    }
}

TEST(Keymap, BashsOwnKeysAndUnknownNamesAreUnbound) {
    reset_keymaps();
    struct Case {
        const char *keys;
        std::size_t length;
    } unbound[] = {{"\x1b\x05", 2}, {"\x1b!", 2}, {"\x18*", 2}, {"\x1b^", 2}, {"\x18\x05", 2}, {"\x1bz", 2}, {"\x18z", 2}};
    for (const Case &c : unbound) {
        Binding binding;
        EXPECT_EQ(look_up(c.keys, c.length, &binding), Match::NONE) << c.keys + 1;
    }
    EXPECT_EQ(command_named("shell-expand-line", 17), Command::UNBOUND);
    EXPECT_EQ(command_named("upcase-wor", 10), Command::UNBOUND);
    for (int i = 1; i < int(Command::COUNT); ++i) {
        const char *name = command_name(Command(i));
        EXPECT_EQ(command_named(name, std::strlen(name)), Command(i)) << name;
    }
}

TEST(Keymap, BindingsTakeThePlaceOfTheDefaults) {
    reset_keymaps();
    Binding binding;
    // Ctrl-X Ctrl-U in emacs-ctlx; Alt-z in emacs-meta; a macro on Ctrl-T.
    ASSERT_TRUE(bind_command(Keymap::EMACS_CTLX, "\x15", 1, Command::UPCASE_WORD));
    EXPECT_EQ(look_up("\x18\x15", 2, &binding), Match::BOUND);
    EXPECT_EQ(binding.command, Command::UPCASE_WORD);
    ASSERT_TRUE(bind_command(Keymap::EMACS_META, "z", 1, Command::UNDO));
    EXPECT_EQ(look_up("\x1bz", 2, &binding), Match::BOUND);
    EXPECT_EQ(binding.command, Command::UNDO);
    ASSERT_TRUE(bind_macro(Keymap::EMACS, "\x14", 1, "ab", 2));
    EXPECT_EQ(look_up("\x14", 1, &binding), Match::BOUND);
    ASSERT_NE(binding.macro, nullptr);
    EXPECT_EQ(std::string(binding.macro, binding.macro_length), "ab");
    // Esc alone is only the start of sequences; Ctrl-X too.
    EXPECT_EQ(look_up("\x1b", 1, &binding), Match::PREFIX);
    EXPECT_EQ(look_up("\x18", 1, &binding), Match::PREFIX);
    reset_keymaps();
    EXPECT_EQ(look_up("\x14", 1, &binding), Match::BOUND);
    EXPECT_EQ(binding.command, Command::TRANSPOSE_CHARS);
}

}  // namespace
