// The user's readline configuration, read as GNU readline reads an inputrc:
// the file named by $INPUTRC, else ~/.inputrc, else /etc/inputrc, with its
// $include files, its $if / $else / $endif (mode=, term=, version, a
// variable's value, the application name "mzinspect"; the version answered
// is readline 8.3's), its comments, its key bindings in all of readline's
// forms and its `set` lines. What it binds and sets comes out as records,
// one at a time and in the file's order, to whoever applies them (the
// keymap, the editor's settings); faults come out as messages in the tool's
// own form, `mzinspect: FILE: line N: WHAT`, and never stop the reading:
// the rest of the file still counts. Nothing is kept between two reads but
// what the receiver keeps, so the memory a file costs here is one line.
#ifndef MZINSPECT_INPUTRC_H
#define MZINSPECT_INPUTRC_H

#include <cstddef>

// The keymaps a binding can go to, as `set keymap` names them
// (emacs-standard is emacs, vi and vi-move are vi-command).
enum class InputrcKeymap { EMACS, EMACS_META, EMACS_CTLX, VI_COMMAND, VI_INSERT };

enum class InputrcKind {
    FUNCTION,  // key bound to a function (value null: the key unbound, as an unknown name leaves it)
    MACRO,     // key bound to the text it types
    VARIABLE,  // `set NAME VALUE`: key is the name as readline spells it
};

struct InputrcRecord {
    InputrcKind kind;
    InputrcKeymap keymap;  // the keymap in force on the record's line
    const char *key;       // the key sequence's bytes (ESC and the key for Meta), or the variable's name
    std::size_t key_length;
    const char *value;     // the function's name as readline spells it, the macro's bytes, or the value
    std::size_t value_length;
    const char *file;      // where the record was read, for a message of the receiver's own
    int line;
};

// Who gets what is read, and what the conditions test. The receiver of
// records says false for a value it cannot take (`set keymap bogus`), which
// then gets readline's message.
struct InputrcReader {
    const char *term = "";   // $TERM, for $if term=
    bool vi_mode = false;    // the editing mode at the start, for $if mode=
    bool (*on_record)(const InputrcRecord &record, void *context) = nullptr;
    void (*on_message)(const char *text, std::size_t length, void *context) = nullptr;
    void *context = nullptr;
    // How many bytes one read takes in, its $include files together: a file
    // of megabytes costs bounded time, and an endless device (an $include
    // of /dev/zero) ends.
    std::size_t byte_limit = std::size_t(16) << 20;
    // How many messages one read gives: a binary file would give one a
    // line. The rest are counted in one last message.
    int message_limit = 100;
    // Where set, the files an $include may read (a fuzzer keeps to its own).
    bool (*may_include)(const char *path, void *context) = nullptr;
    // Kept by the read.
    std::size_t bytes_read = 0;
    int messages = 0, messages_dropped = 0;
};

// Reads the file at path and its includes. A missing file is silent where
// `quiet_if_missing` (~/.inputrc, /etc/inputrc); any other fault to open or
// read it gets `mzinspect: FILE: REASON`. False where it could not be read.
bool read_inputrc_file(InputrcReader &reader, const char *path, bool quiet_if_missing);
// The same over bytes in memory, named `name` in messages ($include still
// reads files).
void read_inputrc_bytes(InputrcReader &reader, const char *name, const char *bytes, std::size_t length);
// The file readline would read, and whether its absence is silent: $INPUTRC
// where it is set and not empty (a missing one is a fault the user meant),
// else ~/.inputrc where it can be opened, else /etc/inputrc. False where
// none can be named (no HOME and no /etc/inputrc).
bool choose_inputrc(char *path, std::size_t size, bool *quiet_if_missing);
// Reads the user's file as chosen above, and says whether one was found
// (the one message a ~/.inputrc that exists but cannot be read gets comes
// before /etc/inputrc is read instead, as readline falls back to it).
bool read_users_inputrc(InputrcReader &reader);

// Readline's bindable functions and variables, for the receiver that
// handles some of them, and for the tests: the name as readline spells it,
// found without regard to case; null where readline knows none.
const char *readline_function_name(const char *name, std::size_t length);
const char *readline_variable_name(const char *name, std::size_t length);
// Whether a variable is on or off, read as readline reads a boolean's value
// ("on" in any case, or "1", or nothing at all, is on).
bool inputrc_boolean(const char *value, std::size_t length);

#endif
