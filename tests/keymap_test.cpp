// The keymaps against readline's own: every binding that
// `INPUTRC=/dev/null bash --norc -i -c 'bind -p'` prints (the fixture
// readline_emacs_keymap.txt), and `bind -m vi-insert -p` and
// `bind -m vi-command -p` (readline_vi_insert_keymap.txt,
// readline_vi_command_keymap.txt), is the tool's, to the function of that
// name, and the tool binds no key that readline does not; bash's own
// functions are left unbound, and ring as an unbound key does. Names go
// both ways.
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
        "insert-last-argument", "complete-into-braces", "vi-edit-and-execute-command"};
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

// One keymap against bind -p's list of it: each binding there the tool's,
// to the function of that name, and none of the tool's that it has not but
// `extra` (the tool's choice, with its reason).
void check_keymap(Keymap keymap, const char *path, int least, const std::string &extra) {
    reset_keymaps();
    std::ifstream fixture(path);
    ASSERT_TRUE(fixture) << path;
    std::map<std::string, std::string> readline;
    int lines = 0;
    for (std::string line; std::getline(fixture, line);) {
        std::size_t colon = line.rfind("\": ");
        if (line.empty() || line[0] != '"' || colon == std::string::npos)
            continue;
        ++lines;
        std::string name = line.substr(colon + 3), keys = sequence_of(line.substr(1, colon - 1));
        // bash writes a key that also begins longer sequences with \000
        // after it ("\e\000" for Esc in vi-insert).
        if (keys.size() > 1 && keys.back() == '\0')
            keys.pop_back();
        if (bash_own(name))
            continue;
        readline[keys] = name;
        Binding binding;
        Match match = look_up_in(keymap, keys.data(), keys.size(), &binding);
        EXPECT_TRUE(match == Match::BOUND || match == Match::BOUND_AND_PREFIX) << path << ": " << line;
        EXPECT_STREQ(command_name(binding.command), name.c_str()) << path << ": " << line;
        EXPECT_EQ(command_named(name.data(), name.size()), binding.command) << path << ": " << line;
    }
    // The fixture is bind -p's whole list, not a part of it.
    EXPECT_GT(lines, least) << path;
    // Nothing bound that readline leaves unbound, or binds to bash's own.
    char sequence[SEQUENCE_SIZE];
    std::size_t length;
    Binding binding;
    Keymap in;
    for (std::size_t i = 0; binding_at(i, &in, sequence, &length, &binding); ++i) {
        std::string keys(sequence, length);
        if (in != keymap || (binding.command == Command::UNBOUND && binding.macro == nullptr) || keys == extra)
            continue;
        EXPECT_TRUE(readline.count(keys) == 1) << path << ": " << command_name(binding.command);
    }
}

// readline's three keymaps as bash's bind -p (bind -m KEYMAP -p) lists them.
// The tool's one binding more: C-e in vi-command, readline's own switch to
// emacs mode, which bash's read -e leaves unbound.
TEST(Keymap, BindsReadlinesKeysToTheirFunctions) {
    check_keymap(Keymap::EMACS, MZINSPECT_KEYMAP_FIXTURE, 390, "");
    check_keymap(Keymap::VI_INSERT, MZINSPECT_VI_INSERT_FIXTURE, 270, "");
    check_keymap(Keymap::VI_COMMAND, MZINSPECT_VI_COMMAND_FIXTURE, 100, "\x05");
    Binding binding;
    ASSERT_EQ(look_up_in(Keymap::VI_COMMAND, "\x05", 1, &binding), Match::BOUND);
    EXPECT_EQ(binding.command, Command::EMACS_EDITING_MODE);
}

std::string dumped;
void dump_into(const char *text, std::size_t length) {
    dumped.append(text, length);
}

// dump-functions in the inputrc's form, in each keymap, is bind -p's list of
// the tool's functions: every line of the fixture that names one (bound or
// "# NAME (not bound)") is the tool's, and the tool lists no other but C-e
// in vi-command (emacs-editing-mode then bound there).
TEST(Keymap, DumpFunctionsListsEachKeymapAsBindDoes) {
    const struct {
        Keymap keymap;
        const char *fixture;
        std::string extra, instead;
    } cases[] = {{Keymap::EMACS, MZINSPECT_KEYMAP_FIXTURE, "", ""},
                 {Keymap::VI_INSERT, MZINSPECT_VI_INSERT_FIXTURE, "", ""},
                 {Keymap::VI_COMMAND, MZINSPECT_VI_COMMAND_FIXTURE, "\"\\C-e\": emacs-editing-mode",
                  "# emacs-editing-mode (not bound)"}};
    for (const auto &c : cases) {
        reset_keymaps();
        dumped.clear();
        dump_functions(c.keymap, true, dump_into);
        std::map<std::string, int> tools;
        for (std::size_t at = 0, end; (end = dumped.find('\n', at)) != std::string::npos; at = end + 1)
            tools[dumped.substr(at, end - at)] = 1;
        std::ifstream fixture(c.fixture);
        ASSERT_TRUE(fixture) << c.fixture;
        for (std::string line; std::getline(fixture, line);) {
            if (line.empty())
                continue;
            std::size_t name_at = line[0] == '#' ? 2 : line.rfind("\": ") + 3;
            std::string name = line.substr(name_at, line[0] == '#' ? line.find(' ', 2) - 2 : std::string::npos);
            if ((command_named(name.data(), name.size()) == Command::UNBOUND && name != "self-insert") ||
                line == c.instead)
                continue;
            EXPECT_EQ(tools.count(line), 1u) << c.fixture << ": " << line;
            tools.erase(line);
        }
        tools.erase(c.extra);
        for (const auto &left : tools)
            ADD_FAILURE() << c.fixture << ": the tool's own " << left.first;
    }
    // The listing's own form: five keys at most.
    reset_keymaps();
    dumped.clear();
    dump_functions(Keymap::VI_COMMAND, false, dump_into);
    EXPECT_NE(dumped.find("vi-char-search can be found on \",\", \";\", \"F\", \"T\", \"f\", ...\n"), std::string::npos);
    EXPECT_NE(dumped.find("vi-rubout can be found on \"X\".\n"), std::string::npos);
    EXPECT_NE(dumped.find("vi-movement-mode is not bound to any keys\n"), std::string::npos);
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

// Many thousands of bindings, as a large inputrc makes them (the tables
// grow many times over): each sequence finds its own, the sequences they
// go on from are prefixes, and a sequence bound to nothing again is no
// binding, nor a prefix of the ones it began.
TEST(Keymap, ManyBindingsEachFoundAndUnbound) {
    reset_keymaps();
    auto sequence = [](int i) {
        return std::string("\x18") + char('a' + i % 26) + char('a' + i / 26 % 26) + char('a' + i / 676 % 26) +
               char('a' + i / 17576);
    };
    const int count = 40000;
    for (int i = 0; i < count; ++i) {
        std::string text = "m" + std::to_string(i), keys = sequence(i);
        ASSERT_TRUE(bind_macro(Keymap::EMACS, keys.data(), keys.size(), text.data(), text.size())) << i;
    }
    Binding binding;
    for (int i = 0; i < count; i += 7) {
        std::string keys = sequence(i);
        ASSERT_EQ(look_up(keys.data(), keys.size(), &binding), Match::BOUND) << i;
        ASSERT_NE(binding.macro, nullptr);
        EXPECT_EQ(std::string(binding.macro, binding.macro_length), "m" + std::to_string(i));
        EXPECT_EQ(look_up(keys.data(), 3, &binding), Match::PREFIX) << i;
    }
    // Ctrl-X Ctrl-U is still readline's undo among them.
    EXPECT_EQ(look_up("\x18\x15", 2, &binding), Match::BOUND);
    EXPECT_EQ(binding.command, Command::UNDO);
    // A binding of its own beginning, bound to nothing again: what it began
    // no longer begins any; a sequence bound to nothing is no binding.
    EXPECT_EQ(look_up("\x18~", 2, &binding), Match::NONE);
    ASSERT_TRUE(bind_command(Keymap::EMACS, "\x18~~~", 4, Command::UPCASE_WORD));
    EXPECT_EQ(look_up("\x18~", 2, &binding), Match::PREFIX);
    ASSERT_TRUE(bind_command(Keymap::EMACS, "\x18~~~", 4, Command::UNBOUND));
    EXPECT_EQ(look_up("\x18~~~", 4, &binding), Match::NONE);
    EXPECT_EQ(look_up("\x18~", 2, &binding), Match::NONE);
    std::string first = sequence(0);
    ASSERT_TRUE(bind_command(Keymap::EMACS, first.data(), first.size(), Command::UNBOUND));
    EXPECT_EQ(look_up(first.data(), first.size(), &binding), Match::NONE);
    EXPECT_EQ(look_up(first.data(), 4, &binding), Match::PREFIX);  // \x18aaab goes on from it
    reset_keymaps();
    EXPECT_EQ(look_up(sequence(5).data(), 5, &binding), Match::NONE);
    EXPECT_EQ(look_up("\x18", 1, &binding), Match::PREFIX);
}

}  // namespace
