// The inputrc as readline reads it, from bytes to bindings: each row's
// file gives its records and messages, in order, written as bash's `bind -p`,
// `bind -s` and `bind -v` write them (where readline's outcome was seen in
// bash's own `bind -f` of the same lines, the row's outcome is that).
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "inputrc.h"

namespace {

// The switch has no default case, so a compiler that checks enum switches can point here when a
// keymap is added. The names are those the expected texts begin a binding with, so `set keymap vi`
// is followed by `vi-command "z": vi-put`.
const char *keymap_name(InputrcKeymap keymap) {
    switch (keymap) {
    case InputrcKeymap::EMACS: return "emacs";
    case InputrcKeymap::EMACS_META: return "emacs-meta";
    case InputrcKeymap::EMACS_CTLX: return "emacs-ctlx";
    case InputrcKeymap::VI_COMMAND: return "vi-command";
    case InputrcKeymap::VI_INSERT: return "vi-insert";
    }
    // Reached only for a value outside the five cases. It keeps the result a real string, since
    // on_record builds a std::string from it and a null pointer there would be undefined
    // behaviour.
    return "?";
}

// Bytes as `bind -p` shows a key sequence.
std::string shown(const char *bytes, std::size_t length) {
    std::string out;
    // The loop goes by length, not to a terminator, since a key sequence may hold a zero byte,
    // which is shown as `\C-@`.
    for (std::size_t i = 0; i < length; ++i) {
        // Unsigned, so that bytes above 0x7F reach the octal branch. Where char is signed, 0xE4
        // would be negative, pass the `< 0x20` test and come out as a control key.
        unsigned char c = (unsigned char)bytes[i];
        // Room for a backslash, three digits and the terminator, as in `\344` for 0xE4. The comma
        // expression below fills it and then yields it as the string to append.
        char octal[8];
        // ESC and DEL are tested before the general cases. ESC is below 0x20, so the control
        // branch would show it as `\C-{` (0x1B + 0x60 = 0x7B). For the other control bytes the sum
        // gives the lower-case letter: 0x01 + 0x60 = 0x61, `a`.
        if (c == 0x1B)
            out += "\\e";
        else if (c == 0x7F)
            out += "\\C-?";
        else if (c < 0x20)
            out += std::string("\\C-") + char(c == 0 ? '@' : c + 0x60);
        else if (c == '"' || c == '\\')
            out += std::string("\\") + char(c);
        else if (c >= 0x80)
            out += (std::snprintf(octal, sizeof octal, "\\%03o", c), octal);
        else
            out += char(c);
    }
    return out;
}

// Both callbacks write to one of these through the reader's context pointer. With a single text
// for records and messages, a comparison also checks the order in which the two kinds came.
struct Collected {
    std::string text;
    // What the receiver refuses, as the editor refuses a value it cannot use.
    const char *refused_value = nullptr;
};

// The result goes back to the reader: true takes the record, false refuses it. After a refusal the
// tests expect the reader's own "could not set value to" message in place of the record.
bool on_record(const InputrcRecord &record, void *context) {
    // The cast holds only because read_bytes and read_file set reader.context to a Collected. Any
    // other user of this callback has to do the same.
    Collected &collected = *static_cast<Collected *>(context);
    std::string line;
    // For a variable, key and value are plain text given by pointer and length. With no value
    // after the name the text still gets its separating space, hence `set visible-stats ` with a
    // blank at the end in the expected rows.
    if (record.kind == InputrcKind::VARIABLE) {
        std::string value(record.value, record.value_length);
        // The comparison looks at the value alone, whatever the variable is. It returns before
        // anything is appended, so a refused record leaves no trace in the text.
        if (collected.refused_value != nullptr && value == collected.refused_value)
            return false;
        line = "set " + std::string(record.key, record.key_length) + " " + value;
    } else {
        // The key is shown escaped for macros and functions alike. The value differs: a macro's is
        // key bytes and is escaped and quoted, a function's is its name as it stands, and a null
        // value means that the key is unbound.
        line = std::string(keymap_name(record.keymap)) + " \"" + shown(record.key, record.key_length) + "\": ";
        if (record.kind == InputrcKind::MACRO)
            line += "\"" + shown(record.value, record.value_length) + "\"";
        else if (record.value == nullptr)
            line += "(unbound)";
        else
            line += std::string(record.value, record.value_length);
    }
    // The line end is added here for records only; messages arrive with their own.
    collected.text += line + "\n";
    return true;
}

void on_message(const char *text, std::size_t length, void *context) {
    // Appended unchanged, so the expected texts also check the prefix, the line number and the
    // line end that the reader puts in a message.
    static_cast<Collected *>(context)->text += std::string(text, length);
}

// Runs one inputrc held in memory through a fresh reader, and gives back all that the two
// callbacks received. A null `refused` means that on_record takes every record.
std::string read_bytes(const std::string &bytes, const char *term = "xterm-256color", bool vi = false,
                       const char *refused = nullptr) {
    Collected collected;
    collected.refused_value = refused;
    InputrcReader reader;
    // With the default `xterm-256color`, `$if term=xterm` holds by the part before the dash and
    // `$if term=XTERM-256color` by the whole name, while `term=xterm-256` is neither and its block
    // is skipped.
    reader.term = term;
    reader.vi_mode = vi;
    reader.on_record = on_record;
    reader.on_message = on_message;
    reader.context = &collected;
    // The size is passed along with the data, so zero bytes inside the file reach the reader. "rc"
    // stands where a path would and turns up in each message.
    read_inputrc_bytes(reader, "rc", bytes.data(), bytes.size());
    return collected.text;
}

struct Row {
    const char *name;
    // A std::string and not a C string, so that the zero-byte row can give its length (19) and
    // keep the bytes after the zero.
    std::string file;
    // Records and messages together, in order. For an unknown function the message comes first and
    // the `(unbound)` record after it; swapping the two calls in the reader would fail the row.
    std::string expected;
};

// What a message begins with: the program's name, then the name that read_bytes gives the file.
// Rows add `line N: ` and the rest.
const std::string M = "mzinspect: rc: ";

TEST(Inputrc, FormsAndFaultsGiveReadlinesBindings) {
    // Some rows need working out. `\1\12\1234` is 1 (C-a), octal 12 (C-j), octal 123 (`S`) and a
    // plain `4`; `\x4\x414` is C-d, `A`, `4`. In the nested $if row the inner `mode=vi` is true,
    // yet `c` is not bound because the block around it is skipped, and `$ELSE` belongs to the
    // outer $if. In the version row 8 counts as 8.0, so `>8` holds for 8.3 and `= 8` does not.
    const Row rows[] = {
        {"a comment, a blank line and blanks only give nothing", "# a comment\n\n   \n\t# indented\n", ""},
        {"a macro", "\"\\C-xq\": \"hello\"\n", "emacs \"\\C-xq\": \"hello\"\n"},
        {"a key bound to another function", "\"\\C-b\": end-of-line\n", "emacs \"\\C-b\": end-of-line\n"},
        {"the arrow key users bind most", "\"\\e[A\": history-search-backward\n",
         "emacs \"\\e[A\": history-search-backward\n"},
        {"key names: Control-u, Meta-Rubout, C-M-y, M-C-z, lower case",
         "Control-u: kill-whole-line\nMeta-Rubout: backward-kill-word\nC-M-y: forward-char\nM-C-z: forward-char\n"
         "control-w:backward-word\nControl-Meta-x: forward-char\n",
         "emacs \"\\C-u\": kill-whole-line\nemacs \"\\e\\C-?\": backward-kill-word\nemacs \"\\e\\C-y\": forward-char\n"
         "emacs \"\\e\\C-z\": forward-char\nemacs \"\\C-w\": backward-word\nemacs \"\\e\\C-x\": forward-char\n"},
        {"symbolic key names, a lone character",
         "SPC: \"space\"\nTab: \"tab\"\nx: \"ex\"\nRETURN: accept-line\nLFD: accept-line\nESC: abort\nDEL: undo\n",
         "emacs \" \": \"space\"\nemacs \"\\C-i\": \"tab\"\nemacs \"x\": \"ex\"\nemacs \"\\C-m\": accept-line\n"
         "emacs \"\\C-j\": accept-line\nemacs \"\\e\": abort\nemacs \"\\C-?\": undo\n"},
        {"the one-byte escapes", "\"\\d\\a\\b\\f\\n\\r\\t\\v\\\\\\\"\\'z\": backward-char\n",
         "emacs \"\\C-?\\C-g\\C-h\\C-l\\C-j\\C-m\\C-i\\C-k\\\\\\\"'z\": backward-char\n"},
        {"octal takes three digits at most, hex two", "\"\\1\\12\\1234\": forward-char\n\"\\x4\\x414\": forward-char\n",
         "emacs \"\\C-a\\C-jS4\": forward-char\nemacs \"\\C-dA4\": forward-char\n"},
        {"\\C- and \\M- in either order, \\C-? is DEL",
         "\"\\M-\\C-h\": forward-char\n\"\\C-\\M-j\": forward-char\n\"\\C-?\": forward-word\n\"\\C-a\\M-b\": forward-char\n",
         "emacs \"\\e\\C-h\": forward-char\nemacs \"\\e\\C-j\": forward-char\nemacs \"\\C-?\": forward-word\n"
         "emacs \"\\C-a\\eb\": forward-char\n"},
        {"single quotes, either quote inside the other", "'\\C-y': \"single\"\n\"\\C-x\\C-a\": 'sing\"le2'\n",
         "emacs \"\\C-y\": \"single\"\nemacs \"\\C-x\\C-a\": \"sing\\\"le2\"\n"},
        {"escapes in a macro, Meta as ESC", "\"\\C-o\": \"m\\C-a\\M-b\\e\\x41\\101\"\n",
         "emacs \"\\C-o\": \"m\\C-a\\eb\\eAA\"\n"},
        {"a function name in any case; a comment or words after it",
         "\"\\C-x\\C-b\": FORWARD-CHAR\n\"\\C-k\": forward-char # comment\n\"\\C-p\": forward-char junk\n",
         "emacs \"\\C-x\\C-b\": forward-char\nemacs \"\\C-k\": forward-char\nemacs \"\\C-p\": forward-char\n"},
        {"vi-bWord and vi-bword are two functions", "\"a\": vi-bWord\n\"b\": vi-bword\n",
         "emacs \"a\": vi-bWord\nemacs \"b\": vi-bword\n"},
        {"the unbound functions users bind most",
         "\"\\e[5~\": history-search-forward\n\"\\ep\": history-substring-search-backward\n"
         "\"\\en\": history-substring-search-forward\n\"\\C-n\": menu-complete\n\"\\C-p\": menu-complete-backward\n"
         "\"\\C-w\": unix-filename-rubout\n\"\\C-xk\": kill-region\n\"\\C-xc\": copy-region-as-kill\n"
         "\"\\C-xb\": copy-backward-word\n\"\\C-xf\": copy-forward-word\n\"\\C-xu\": kill-whole-line\n"
         "\"\\C-xd\": dump-functions\n",
         "emacs \"\\e[5~\": history-search-forward\nemacs \"\\ep\": history-substring-search-backward\n"
         "emacs \"\\en\": history-substring-search-forward\nemacs \"\\C-n\": menu-complete\n"
         "emacs \"\\C-p\": menu-complete-backward\nemacs \"\\C-w\": unix-filename-rubout\n"
         "emacs \"\\C-xk\": kill-region\nemacs \"\\C-xc\": copy-region-as-kill\n"
         "emacs \"\\C-xb\": copy-backward-word\nemacs \"\\C-xf\": copy-forward-word\n"
         "emacs \"\\C-xu\": kill-whole-line\nemacs \"\\C-xd\": dump-functions\n"},
        {"anything between the key and the colon, or no function, unbinds the key",
         "\"\\C-e\" : end-of-line\n\"\\C-f\" :\"mac\"\nC-k : forward-char\n\"\\C-b\":\n",
         "emacs \"\\C-e\": (unbound)\nemacs \"\\C-f\": (unbound)\nemacs \"\\C-k\": (unbound)\nemacs \"\\C-b\": (unbound)\n"},
        {"an unknown function: a message, and the key unbound as readline leaves it",
         "\"\\C-a\": no-such-function\n\"\\C-b\": end-of-line\n",
         M + "line 1: no-such-function: unknown function name\nemacs \"\\C-a\": (unbound)\n"
             "emacs \"\\C-b\": end-of-line\n"},
        {"bad escapes: a message, and the byte after the backslash as readline takes it",
         "\"\\q\\C\": forward-char\n\"\\xZ\": \"a\\qb\"\n",
         M + "line 1: bad escape `\\q' in the key sequence\nemacs \"qC\": forward-char\n" + M +
             "line 2: bad escape `\\x' in the key sequence\n" + M + "line 2: bad escape `\\q' in the macro\n"
             "emacs \"xZ\": \"aqb\"\n"},
        {"unterminated quotes, no colon, an empty key: messages, and the next line counts",
         "\"unterminated: forward-char\n'\\C-a: x\n\"\\C-r\"\n\"abc\": \"x\n\"\": forward-char\n\"\\C-b\": end-of-line\n",
         M + "line 1: \"unterminated: forward-char: no closing `\"' in key binding\n" + M +
             "line 2: '\\C-a: x: no closing `'' in key binding\n" + M + "line 3: \"\\C-r\": no key sequence terminator\n" +
             M + "line 4: `\"x': missing closing quote for macro\n" + M + "line 5: \"\": empty key sequence\n" +
             "emacs \"\\C-b\": end-of-line\n"},
        {"set: names in any case, a boolean's first word, another's whole value without quotes",
         "set completion-ignore-case on\nSet Show-All-If-Ambiguous ON\nSET mark-directories off # c\n"
         "set visible-stats\nset bell-style none # c\nset emacs-mode-string \"a b\"\nset comment-begin  xy z \n"
         "set keyseq-timeout  250\nset\n",
         "set completion-ignore-case on\nset show-all-if-ambiguous ON\nset mark-directories off\n"
         "set visible-stats \n" + M + "line 5: bell-style: could not set value to `none # c'\n"
         "set emacs-mode-string a b\nset comment-begin xy z\nset keyseq-timeout 250\n"},
        {"an unknown variable, and a value the receiver refuses, get readline's messages",
         "set foo-bar on\nset bell-style loud\nset editing-mode bogus\nset keymap bogus\n",
         M + "line 1: foo-bar: unknown variable name\n" + M + "line 2: bell-style: could not set value to `loud'\n" +
             M + "line 3: editing-mode: could not set value to `bogus'\n" + M +
             "line 4: keymap: could not set value to `bogus'\n"},
        {"keymap and editing-mode choose the keymap of the bindings after them",
         "set keymap emacs-meta\n\"x\": forward-word\nset keymap emacs-ctlx\n\"y\": undo\nset keymap vi\n\"z\": vi-put\n"
         "set editing-mode emacs\n\"w\": forward-char\nset editing-mode vi\n\"v\": forward-char\n",
         "set keymap emacs-meta\nemacs-meta \"x\": forward-word\nset keymap emacs-ctlx\nemacs-ctlx \"y\": undo\n"
         "set keymap vi\nvi-command \"z\": vi-put\nset editing-mode emacs\nemacs \"w\": forward-char\n"
         "set editing-mode vi\nvi-insert \"v\": forward-char\n"},
        {"$if mode= follows editing-mode as the file sets it, $else, nesting, case",
         "$if mode=emacs\n\"a\": \"emacs\"\n$else\n\"a\": \"vi\"\n$endif\nset editing-mode vi\n$IF mode=emacs\n\"b\": \"x\"\n"
         "$if mode=vi\n\"c\": \"inner\"\n$endif\n$ELSE\n\"d\": \"vi\"\n$ENDIF\n",
         "emacs \"a\": \"emacs\"\nset editing-mode vi\nvi-insert \"d\": \"vi\"\n"},
        {"$if term= takes the whole name or the part before a dash, in any case",
         "$if term=xterm\n\"a\": \"1\"\n$endif\n$if term=XTERM-256color\n\"b\": \"2\"\n$endif\n$if term=xterm-256\n"
         "\"c\": \"3\"\n$endif\n$if term=rxvt\n\"d\": \"4\"\n$endif\n",
         "emacs \"a\": \"1\"\nemacs \"b\": \"2\"\n"},
        {"$if version compares with 8.3",
         "$if version >= 8.3\n\"a\": \"1\"\n$endif\n$if version>8\n\"b\": \"2\"\n$endif\n$if version = 8\n\"c\": \"3\"\n"
         "$endif\n$if version == 8.3\n\"d\": \"4\"\n$endif\n$if version < 9.0\n\"e\": \"5\"\n$endif\n"
         "$if version != 8.3\n\"f\": \"6\"\n$endif\n$if version <= 8.2\n\"g\": \"7\"\n$endif\n",
         "emacs \"a\": \"1\"\nemacs \"b\": \"2\"\nemacs \"d\": \"4\"\nemacs \"e\": \"5\"\n"},
        {"$if version without an operator or a number: a message, and the block skipped",
         "$if version 8.2\n\"a\": \"1\"\n$endif\n$if version >= eight\n\"b\": \"2\"\n$endif\n\"c\": \"3\"\n",
         M + "line 1: comparison operator expected, found `8.2'\n" + M +
             "line 4: version number expected, found `eight'\nemacs \"c\": \"3\"\n"},
        {"$if on a variable's value, as the file has set it so far",
         "$if completion-ignore-case == off\n\"a\": \"1\"\n$endif\nset completion-ignore-case on\n"
         "$if completion-ignore-case == on\n\"b\": \"2\"\n$endif\n$if editing-mode != vi\n\"c\": \"3\"\n$endif\n",
         "emacs \"a\": \"1\"\nset completion-ignore-case on\nemacs \"b\": \"2\"\nemacs \"c\": \"3\"\n"},
        {"$if on the application's name, in any case; bash's name is another",
         "$if mzinspect\n\"a\": \"1\"\n$endif\n$if MZInspect\n\"b\": \"2\"\n$endif\n$if Bash\n\"c\": \"3\"\n$endif\n",
         "emacs \"a\": \"1\"\nemacs \"b\": \"2\"\n"},
        {"directives out of place, an unknown one, an $if left open",
         "$endif\n$else\n$bogus\n$if Bash\n$bogus\n\"a\": \"1\"\n",
         M + "line 1: $endif without matching $if\n" + M + "line 2: $else found without matching $if\n" + M +
             "line 3: bogus: unknown parser directive\n"},
        {"a zero byte skips its line only", std::string("\"a\": \"1\0\"\n\"b\": \"2\"\n", 19),
         M + "line 1: a zero byte (a binary file?); the line is skipped\nemacs \"b\": \"2\"\n"},
        {"control bytes and bytes beyond ASCII in a message are shown, never sent",
         "\"\x1b[31m\": bad\xff\n\"\xe4\xb8\xad\": x\xc2\x9b\n",
         M + "line 1: bad\\377: unknown function name\nemacs \"\\e[31m\": (unbound)\n" + M +
             "line 2: x\\302\\233: unknown function name\nemacs \"\\344\\270\\255\": (unbound)\n"},
        {"CR LF lines are read as readline reads them: the CR is part of the name",
         "\"\\C-a\": forward-char\r\n", M + "line 1: forward-char\\C-m: unknown function name\nemacs \"\\C-a\": (unbound)\n"},
        {"a last line without a line end counts", "\"a\": \"1\"\n\"b\": \"2\"", "emacs \"a\": \"1\"\nemacs \"b\": \"2\"\n"},
    };
    // Each row gets its own reader, so line numbers, the keymap and open $if blocks start afresh.
    // EXPECT rather than ASSERT lets the remaining rows run after a failure, and the row's name
    // says which one it was.
    for (const Row &row : rows)
        EXPECT_EQ(read_bytes(row.file), row.expected) << row.name;
}

TEST(Inputrc, TheModeAtTheStartAndTheReceiversRefusal) {
    EXPECT_EQ(read_bytes("$if mode=vi\n\"a\": \"1\"\n$endif\n\"b\": undo\n", "xterm", true),
              "vi-insert \"a\": \"1\"\nvi-insert \"b\": undo\n");
    // Here the reader finds nothing wrong with the value and the refusal comes from on_record
    // alone. In the table above `bell-style loud` gets the same message though on_record refuses
    // nothing there, so the reader must handle both sources of refusal alike.
    EXPECT_EQ(read_bytes("set history-size lots\n", "xterm", false, "lots"),
              M + "line 1: history-size: could not set value to `lots'\n");
    // A refused editing mode is not taken for $if mode= either.
    EXPECT_EQ(read_bytes("set editing-mode vi\n$if mode=vi\n\"a\": \"1\"\n$endif\n", "xterm", false, "vi"),
              M + "line 1: editing-mode: could not set value to `vi'\n");
}

// ---- Files

struct Folder {
    // An array inside a struct, so the path can be returned by value. The template takes 24
    // characters and a terminator.
    char path[64];
};

Folder make_folder() {
    Folder folder;
    // mkdtemp overwrites the six X's in place, so the template has to sit in a writable buffer and
    // not in a literal.
    std::snprintf(folder.path, sizeof folder.path, "/tmp/inputrc_test.XXXXXX");
    // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and so cannot be
    // used in a function that returns one. The same goes for write_file.
    EXPECT_NE(mkdtemp(folder.path), nullptr);
    return folder;
}

// Replaces a file of the same name and returns the full path, which the tests use both to open the
// file and to build the messages they expect.
std::string write_file(const Folder &folder, const char *name, const std::string &bytes) {
    std::string path = std::string(folder.path) + "/" + name;
    FILE *file = std::fopen(path.c_str(), "wb");
    EXPECT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    return path;
}

// The counterpart of read_bytes for a real path. `quiet` is handed to the reader, `read` receives
// whether the file was read, and a limit of 0 leaves the reader's own byte limit in force.
std::string read_file(const std::string &path, bool quiet, bool *read = nullptr, std::size_t limit = 0) {
    Collected collected;
    InputrcReader reader;
    reader.term = "xterm";
    reader.on_record = on_record;
    reader.on_message = on_message;
    reader.context = &collected;
    if (limit != 0)
        reader.byte_limit = limit;
    // Kept in a local first, since callers that don't care about the result pass no pointer.
    bool was_read = read_inputrc_file(reader, path.c_str(), quiet);
    if (read != nullptr)
        *read = was_read;
    return collected.text;
}

TEST(Inputrc, IncludesAndFilesThatCannotBeRead) {
    Folder folder = make_folder();
    std::string dir = folder.path;
    std::string inner = write_file(folder, "inner", "\"b\": \"inner\"\n$if mode=emacs\n\"c\": \"open\"\n");
    // The path is worked out before the file is written, as the file has to contain its own name.
    // The pair `one` and `two` below needs the same.
    std::string self = dir + "/self";
    write_file(folder, "self", "\"a\": \"1\"\n$include " + self + "\n\"b\": \"2\"\n");
    std::string one = dir + "/one", two = dir + "/two";
    write_file(folder, "one", "$include " + two + "\n\"x\": \"one\"\n");
    write_file(folder, "two", "$include " + one + "\n\"y\": \"two\"\n");
    std::string outer = write_file(folder, "outer",
                                   "\"a\": \"1\"\n$include " + inner + "\n$endif\n$include " + dir +
                                       "\n$include " + dir + "/missing\n$if Bash\n$include " + dir +
                                       "/missing\n$endif\n\"d\": \"4\"\n");
    // An $if left open in an included file ends with it.
    EXPECT_EQ(read_file(outer, true), "emacs \"a\": \"1\"\nemacs \"b\": \"inner\"\nemacs \"c\": \"open\"\n"
                                      "mzinspect: " + outer + ": line 3: $endif without matching $if\n"
                                      "mzinspect: " + outer + ": line 4: $include " + dir + ": Is a directory\n"
                                      "mzinspect: " + outer + ": line 5: $include " + dir +
                                      "/missing: No such file or directory\nemacs \"d\": \"4\"\n");
    // Only the offending $include is dropped; reading goes on with the next line, so `b` is bound.
    EXPECT_EQ(read_file(self, true), "emacs \"a\": \"1\"\nmzinspect: " + self + ": line 2: $include " + self +
                                         ": the file includes itself\nemacs \"b\": \"2\"\n");
    EXPECT_EQ(read_file(one, true), "mzinspect: " + two + ": line 1: $include " + one +
                                        ": the file includes itself\nemacs \"y\": \"two\"\nemacs \"x\": \"one\"\n");
    // A chain deeper than the bound ends with a message, all read before it.
    for (int i = 0; i < 20; ++i) {
        char name[16], next[16];
        std::snprintf(name, sizeof name, "chain%d", i);
        // chain19 names chain20, which is never written. Were the bound on depth missing, the
        // chain would end with "No such file or directory" and the check for "too deeply" would
        // fail.
        std::snprintf(next, sizeof next, "chain%d", i + 1);
        write_file(folder, name, "$include " + dir + "/" + next + "\n");
    }
    std::string deep = read_file(dir + "/chain0", true);
    EXPECT_NE(deep.find(": files included too deeply\n"), std::string::npos) << deep;
    // The first line end is also the last byte, so there is exactly one message. The files further
    // up the chain add none of their own as they return.
    EXPECT_EQ(deep.find('\n'), deep.size() - 1) << deep;

    bool read = true;
    // With `quiet` a missing file gives no message, but the result still says that it was not
    // read.
    EXPECT_EQ(read_file(dir + "/missing", true, &read), "");
    EXPECT_FALSE(read);
    EXPECT_EQ(read_file(dir + "/missing", false, &read), "mzinspect: " + dir + "/missing: No such file or directory\n");
    // A directory is reported even when `quiet` is true: quiet covers a file that is not there,
    // not one that cannot be read.
    EXPECT_EQ(read_file(dir, true, &read), "mzinspect: " + dir + ": Is a directory\n");
    EXPECT_FALSE(read);
    // /dev/null is an empty file; a FIFO with no writer gives nothing and
    // does not wait.
    EXPECT_EQ(read_file("/dev/null", false, &read), "");
    // An empty file counts as read, unlike a missing one, though both leave the text empty.
    EXPECT_TRUE(read);
    std::string fifo = dir + "/fifo";
    // ASSERT, because without the FIFO the next check would only be looking at a missing file.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // A plain blocking open of a FIFO for reading waits until a writer comes. A reader that opened
    // it so would hang the test here rather than fail it.
    EXPECT_EQ(read_file(fifo, false, &read), "");
}

TEST(Inputrc, LongLinesAndFilesOfMegabytesCostBoundedMemoryAndTime) {
    Folder folder = make_folder();
    // A line longer than the limit is skipped; it may span many reads.
    std::string long_line = "\"a\": \"" + std::string(200000, 'x') + "\"\n\"b\": \"after\"\n";
    std::string path = write_file(folder, "long", long_line);
    EXPECT_EQ(read_file(path, false),
              "mzinspect: " + path + ": line 1: the line is longer than 65536 bytes; skipped\nemacs \"b\": \"after\"\n");
    // A line just at the limit is read whole.
    std::string at_limit = "\"a\": \"" + std::string(65536 - 7, 'y') + "\"\n";
    // The limit counts the line without its line end: 6 bytes before the y's, 65529 of them and a
    // closing quote make 65536, and the line end is the one byte more.
    ASSERT_EQ(at_limit.size(), 65537u);
    path = write_file(folder, "limit", at_limit);
    EXPECT_EQ(read_file(path, false), "emacs \"a\": \"" + std::string(65536 - 7, 'y') + "\"\n");
    // Garbage of megabytes: the messages stop at 100, with one count after.
    std::string garbage;
    // Each `junk` has no colon and so is one fault, 300000 in all in a file of 1.5 million bytes.
    for (int i = 0; i < 300000; ++i)
        garbage += "junk\n";
    path = write_file(folder, "garbage", garbage);
    std::string messages = read_file(path, false);
    std::size_t lines = 0;
    for (char c : messages)
        lines += c == '\n';
    // 100 messages and the line with the count. The count is of those not shown: 300000 - 100 =
    // 299900.
    EXPECT_EQ(lines, 101u);
    EXPECT_NE(messages.find("mzinspect: 299900 more faults in the inputrc not shown\n"), std::string::npos);
    // Past the byte limit nothing more is read.
    path = write_file(folder, "limited", "\"a\": \"1\"\n\"b\": \"2\"\n");
    // The first line is 9 bytes with its line end, so a limit of 10 cuts one byte into the second.
    // That piece must not be taken for a last line without a line end, which would add a fault to
    // the text.
    EXPECT_EQ(read_file(path, false, nullptr, 10),
              "emacs \"a\": \"1\"\nmzinspect: " + path + ": read no further than 10 bytes\n");
}

TEST(Inputrc, TheFileChosenAsReadlineChoosesIt) {
    Folder folder = make_folder();
    std::string home = folder.path;
    char path[4096];
    bool quiet = false;
    // HOME is pointed at a new empty folder, so that an inputrc of whoever runs the tests has no
    // say in the outcome.
    setenv("HOME", home.c_str(), 1);
    unsetenv("INPUTRC");
    // INPUTRC unset and no .inputrc in HOME: the system's file is chosen. It is quiet because
    // nobody asked for it by name.
    ASSERT_TRUE(choose_inputrc(path, sizeof path, &quiet));
    EXPECT_STREQ(path, "/etc/inputrc");
    EXPECT_TRUE(quiet);
    // An empty file is enough, as its being there is what moves the choice from /etc/inputrc to
    // the home folder.
    write_file(folder, ".inputrc", "");
    ASSERT_TRUE(choose_inputrc(path, sizeof path, &quiet));
    EXPECT_EQ(path, home + "/.inputrc");
    EXPECT_TRUE(quiet);
    // An INPUTRC that is set but empty counts as not set; otherwise the path chosen would be
    // empty.
    setenv("INPUTRC", "", 1);
    ASSERT_TRUE(choose_inputrc(path, sizeof path, &quiet));
    EXPECT_EQ(path, home + "/.inputrc");
    setenv("INPUTRC", "/somewhere/else", 1);
    ASSERT_TRUE(choose_inputrc(path, sizeof path, &quiet));
    EXPECT_STREQ(path, "/somewhere/else");
    // A file named in INPUTRC is the user's explicit wish, so it is not quiet: with
    // read_inputrc_file, its absence then gives a message.
    EXPECT_FALSE(quiet);
    // The environment belongs to the whole process, so the variable is removed again for the tests
    // that follow.
    unsetenv("INPUTRC");
}

TEST(Inputrc, NamesAsReadlineSpellsThem) {
    // Lookups go by pointer and length, ignore case, and return the name in readline's own
    // spelling, which is why records show `forward-char` for FORWARD-CHAR.
    EXPECT_STREQ(readline_function_name("Forward-Char", 12), "forward-char");
    // One letter short of a real name: the whole name has to match, a prefix finds nothing. `bell`
    // below checks the same for variables.
    EXPECT_EQ(readline_function_name("forward-cha", 11), nullptr);
    EXPECT_EQ(readline_function_name("shell-expand-line", 17), nullptr);  // bash's own
    EXPECT_STREQ(readline_variable_name("Bell-Style", 10), "bell-style");
    EXPECT_EQ(readline_variable_name("bell", 4), nullptr);
    // True are `on` in any case, `1` and the empty value, so `set visible-stats` alone turns it
    // on. The other values tried are false without being an error, `yes` among them, and `onx`
    // shows that the whole value is compared.
    const struct {
        const char *value;
        bool on;
    } booleans[] = {{"on", true}, {"On", true}, {"1", true}, {"", true}, {"off", false}, {"yes", false},
                    {"0", false}, {"onx", false}};
    for (const auto &b : booleans)
        EXPECT_EQ(inputrc_boolean(b.value, std::strlen(b.value)), b.on) << b.value;
}

}  // namespace

// ---- The records applied: to the keymap and the editor's settings

#include <memory>
#include <vector>

#include "drawing.h"
#include "edit_state.h"
#include "keymap.h"
#include "keys.h"
#include "outcome_actions.h"
#include "settings.h"

namespace {

// The keys of one row and how far they have been read; `at` never passes the size, as typed_byte
// checks before it advances.
struct Typed {
    std::string bytes;
    std::size_t at = 0;
};

// The int is ignored, so when the bytes run out NO_KEY comes at once and the tests never wait for
// a real timeout.
int typed_byte(void *context, int) {
    auto &typed = *static_cast<Typed *>(context);
    // The cast to unsigned char keeps bytes from 0x80 up as positive values, so they cannot turn
    // negative on the way to an int and be mistaken for a special result.
    return typed.at == typed.bytes.size() ? NO_KEY : (unsigned char)typed.bytes[typed.at++];
}

// The file applied, then the keys typed through the editor's own step; the
// lines entered, and the line left.
std::vector<std::string> typed_with(const std::string &inputrc, const std::string &keys) {
    // Keymaps and settings are shared by the whole process, so both are put back before the file
    // is applied. Without this a row would inherit the bindings of the row before it.
    reset_keymaps();
    editor_settings() = EditorSettings{};
    void (*no_message)() = nullptr;
    InputrcReader reader;
    reader.on_record = apply_record;
    // The context is the address of the function pointer, not the pointer itself, so the variable
    // must live until reading has finished.
    reader.context = &no_message;
    // The file must be applied before the state is set up, since the line that sets vi.on below
    // takes the mode from the settings that the file changed.
    read_inputrc_bytes(reader, "rc", inputrc.data(), inputrc.size());
    auto state = std::make_unique<EditState>();
    Typed typed{keys};
    KeySource source;
    source.next_byte = typed_byte;
    source.context = &typed;
    std::vector<std::string> lines;
    Screen screen;
    KeyMemory memory;
    // `set editing-mode vi` in the file: vi mode from the first line.
    state->vi.on = editor_settings().vi_mode;
    start_line(*state);
    // Running out of typed bytes is not the end: a macro started by the last key still has keys of
    // its own to act. In the row with `end` and then C-x d, stopping early would lose the `<` or
    // the move before it.
    while (typed.at < typed.bytes.size() || reads_again(*state)) {
        if (act_on(*state, screen, take_key(*state, source), memory, [] {}) == LineEnd::ENTERED) {
            // Copied by length before the line is cleared, as the text is held in the state and is
            // reused for the next line.
            lines.emplace_back(state->line.text, state->line.length);
            // The line goes into the history before its length is set to 0; the other way round an
            // empty line would be remembered, and the history rows would have nothing to find.
            remember_line(*state);
            state->line.length = 0;
            start_line(*state);
        }
    }
    // What is left on the line is added even when empty. That is why rows whose keys end in `\r`
    // expect a last `""`.
    lines.emplace_back(state->line.text, state->line.length);
    return lines;
}

}  // namespace

// Each row's lines as bash's read -e gave them with the same file.
TEST(InputrcApplied, BindingsAndMacrosActAsInReadline) {
    // Put in front of a row's own lines to start in vi mode. It also makes vi-insert the keymap
    // for bindings, so rows about command mode add a `set keymap` after it.
    const std::string V = "set editing-mode vi\n";
    const struct {
        const char *what;
        std::string inputrc;
        // Raw bytes as the terminal sends them. Some literals are split, as in `"\x02" "c"`,
        // because a hex escape in C++ takes every hex digit that follows: `\x02c` would be the one
        // byte 0x2C.
        std::string keys;
        // The entered lines, then the one left over. For `ab`, Up, `Q` after abc1, xyz and abd2,
        // the search finds abd2 and leaves the cursor after `ab`, giving `abQd2`. For `a/b/c` with
        // a count of 2, unix-filename-rubout takes `c` and then `b/`, leaving `a/`.
        std::vector<std::string> lines;
    } rows[] = {
        {"a macro and a rebound key", "\"\\C-xq\": \"hello\"\n\"\\C-b\": end-of-line\n", "ab\x02" "c\r\x18q\r",
         {"abc", "hello", ""}},
        {"a macro that holds keys bound to functions", "\"\\C-xd\": \"\\C-a<\"\n", "end\x18" "d", {"<end"}},
        {"a key unbound by an unknown function rings and does nothing",
         "\"\\C-e\": no-such-function\n", "abc\x02\x02\x05Y", {"aYbc"}},
        {"history-search-backward on Up finds lines that begin with what is typed",
         "\"\\e[A\": history-search-backward\n", "abc1\rxyz\rabd2\rab\x1b[AQ", {"abc1", "xyz", "abd2", "abQd2"}},
        {"history-search with nothing before the cursor: as previous-history, the cursor at the end",
         "\"\\e[A\": history-search-backward\n\"\\e[B\": history-search-forward\n",
         "abc\rxyz\r\x1b[A\x1b[A\x1b[BQ\rab\x1b[A\x1b[BR", {"abc", "xyz", "xyzQ", "abRc"}},
        {"history-substring-search with an empty text: the same", "\"\\C-xs\": history-substring-search-backward\n",
         "abc\r\x18sQ", {"abc", "abcQ"}},
        {"history-substring-search: the text anywhere, the cursor where it stands, the same text again",
         "\"\\C-xs\": history-substring-search-backward\n\"\\C-xr\": history-substring-search-forward\n",
         "xabc1\ryabc2\rab\x18s\x18sQ\rab\x18s\x18s\x18rR\r",
         {"xabc1", "yabc2", "xQabc1", "xQRabc1", ""}},
        {"unix-filename-rubout: white space, then slashes, then the name",
         "\"\\C-xu\": unix-filename-rubout\n",
         "a/b/c\x18u\rx a/b/\x18u\rx a/b//\x18u\rx a/b \x18u\rx /\x18u\rab/cd ef\x18u\x18u\ra/b/c\x1b" "2\x18u\r",
         {"a/b/", "x a/", "x a/", "x a/", "x ", "ab/", "a/", ""}},
        {"copy-forward-word and copy-backward-word copy whole words, as readline does",
         "\"\\C-xf\": copy-forward-word\n\"\\C-xb\": copy-backward-word\n",
         "one two\x02\x18" "f\x05 \x19\rone two\x02\x18" "b\x05 \x19\rone two  \x18" "f\x05|\x19\r"
         "one two  \x18" "b\x05|\x19\ra b c\x01\x1b" "2\x18" "f\x05|\x19\r",
         {"one two two", "one two two", "one two  |two  ", "one two  |two", "a b c|a b", ""}},
        {"set keymap: bindings in emacs-meta and emacs-ctlx",
         "set keymap emacs-meta\n\"q\": \"metaq\"\nset keymap emacs-ctlx\n\"w\": \"ctlxw\"\n", "\x1bq\x18w",
         {"metaqctlxw"}},
        {"history-size keeps the newest lines only", "set history-size 1\n", "one\rtwo\r\x1b[A\x1b[AQ",
         {"one", "two", "twoQ"}},
        {"history-size 0 keeps none", "set history-size 0\n", "one\r\x1b[AQ", {"one", "Q"}},
        {"$if mode=emacs bindings count, vi's do not", "$if mode=emacs\n\"\\C-xa\": \"E\"\n$else\n\"\\C-xa\": \"V\"\n$endif\n",
         "\x18" "a", {"E"}},        // vi's keymaps, in vi mode (Esc, then the command's keys).
        {"vi-command: a vi function on another key", V + "set keymap vi-command\n\"x\": vi-rubout\n",
         "abc\x1bx\r", {"ac", ""}},
        {"vi-command: an emacs function on a key it leaves unbound",
         V + "set keymap vi-command\n\"\\C-a\": beginning-of-line\n", "abc\x1b\x01iX\r", {"Xabc", ""}},
        {"vi-command: an emacs function in place of another", V + "set keymap vi-command\n\"\\C-k\": yank\n",
         "abc def\x1b" "bd$0\x0b\r", {"defabc ", ""}},
        {"vi-command: a key to vi-change-to reads its motion as c does",
         V + "set keymap vi-command\n\"q\": vi-change-to\n", "abc def\x1b" "bqwX\x1b\r", {"abc X", ""}},
        {"vi-command: a macro of vi's keys", V + "set keymap vi-command\n\"z\": \"dd\"\n", "abc\x1bz\r", {"", ""}},
        {"vi and vi-move are vi-command, in $if mode=vi too",
         V + "set keymap vi\n\"Q\": vi-append-eol\n$if mode=vi\nset keymap vi-move\n\"q\": vi-delete\n$endif\n",
         "ab\x1b" "0QX\rabc\x1b" "0q\r", {"abX", "bc", ""}},
        {"vi-insert, the keymap that editing-mode vi sets: an emacs function on a key it types",
         V + "\"\\C-a\": beginning-of-line\n", "abc\x01X\r", {"Xabc", ""}},
        {"vi-insert: a macro", V + "\"\\C-o\": \"hello\"\n", "a\x0f\r", {"ahello", ""}},
        {"vi-insert: a terminal's key rebound", V + "set keymap vi-insert\n\"\\e[D\": end-of-line\n",
         "abc\x1b[D\x1b[DX\r", {"abcX", ""}},
        {"vi-insert in R: its functions act, its macros do not",
         V + "set keymap vi-insert\n\"\\C-y\": beginning-of-line\n\"\\C-t\": \"T\"\n", "abc\x1b" "0Rx\x19Y\rabcd\x1b" "0Rxy\x14\r",
         {"Ybc", "xycd", ""}},
    };
    for (const auto &row : rows)
        EXPECT_EQ(typed_with(row.inputrc, row.keys), row.lines) << row.what;
    // The last row's bindings and vi mode would otherwise stay in force for later tests in this
    // process.
    reset_keymaps();
    editor_settings() = EditorSettings{};
}

TEST(InputrcApplied, VariablesSetTheEditorsSettings) {
    // With no keys to type, typed_with just applies the file. It resets at its start and not at
    // its end, so the settings can still be looked at afterwards.
    typed_with("set completion-ignore-case on\nset completion-map-case 1\nset bell-style none\n"
               "set keyseq-timeout 0\nset history-size -3\nset completion-query-items 5x\nset mark-directories Off\n"
               "set show-all-if-ambiguous\nset enable-bracketed-paste off\nset input-meta on\n",
               "");
    const EditorSettings &s = editor_settings();
    EXPECT_TRUE(s.completion_ignore_case);
    EXPECT_TRUE(s.completion_map_case);
    EXPECT_EQ(s.bell_style, BellStyle::NONE);
    EXPECT_EQ(s.keyseq_timeout, -1);  // 0 or less: for ever
    // Any size below 0 asked for here, -3, ends as -1, while 0 is a size of its own that keeps no
    // lines, as a row above checks.
    EXPECT_EQ(s.history_size, -1);
    // The leading digits count and the rest is dropped: `5x` gives 5.
    EXPECT_EQ(s.completion_query_items, 5);
    EXPECT_FALSE(s.mark_directories);
    EXPECT_TRUE(s.show_all_if_ambiguous);
    EXPECT_FALSE(s.enable_bracketed_paste);
    // The second file starts again from the defaults. The `mark-directories Off` of the first must
    // therefore be gone, which the check after these two relies on.
    typed_with("set bell-style visible\nset keyseq-timeout 250\n", "");
    EXPECT_EQ(editor_settings().bell_style, BellStyle::VISIBLE);
    EXPECT_EQ(editor_settings().keyseq_timeout, 250);
    // Left as they were: readline's defaults.
    EXPECT_TRUE(editor_settings().mark_directories);
    // A separate object, so that calling set_variable directly leaves the shared settings alone.
    EditorSettings plain;
    // The result tells whether the value was taken: false for a value the variable does not know,
    // true for a known variable even if it changes nothing.
    EXPECT_FALSE(set_variable(plain, "bell-style", "loud", 4));
    EXPECT_FALSE(set_variable(plain, "editing-mode", "ed", 2));
    EXPECT_TRUE(set_variable(plain, "blink-matching-paren", "on", 2));  // taken, and acts on nothing here
    reset_keymaps();
    editor_settings() = EditorSettings{};
}
