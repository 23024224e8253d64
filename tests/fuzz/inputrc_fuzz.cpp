// libFuzzer target: inputrc bytes to records and messages (inputrc.h).
//
// Each input is read twice, from memory and from a file, under a TERM and a
// starting mode drawn from its first byte; both reads must give the same
// records and messages (the file's name apart), so that a line split across
// the file's pieces reads as it does whole. Beyond the sanitizers: every
// binding has a key, a function binding names one of readline's functions
// (or none, unbound), a variable is one of readline's; every message is one
// line that begins "mzinspect: " and holds no control byte, so that no
// inputrc can send the terminal a sequence through standard error; the
// messages stop at the limit with one count after. $include may read only
// the two files the target writes beside the input, in a folder of its own
// that it works in while it reads (libFuzzer's own paths stay as given):
// `plain`, and `self`, which includes itself.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <initializer_list>
#include <string>
#include <unistd.h>

#include "inputrc.h"

namespace {

std::string folder;

struct Collected {
    std::string text;
    int records = 0;
    bool refuse;
};

[[noreturn]] void fail(const char *what, const std::string &about) {
    std::fprintf(stderr, "%s: %s\n", what, about.c_str());
    std::abort();
}

bool on_record(const InputrcRecord &record, void *context) {
    Collected &collected = *static_cast<Collected *>(context);
    ++collected.records;
    std::string key(record.key, record.key_length);
    std::string value = record.value == nullptr ? "(null)" : std::string(record.value, record.value_length);
    if (record.key_length == 0 || record.key_length > 65536)
        fail("a record's key is empty or too long", key);
    if (record.kind == InputrcKind::VARIABLE && readline_variable_name(record.key, record.key_length) != record.key)
        fail("a variable that readline does not spell so", key);
    if (record.kind == InputrcKind::FUNCTION && record.value != nullptr &&
        readline_function_name(record.value, record.value_length) != record.value)
        fail("a function that readline does not spell so", value);
    if (record.kind != InputrcKind::FUNCTION && record.value == nullptr)
        fail("a macro or variable without a value", key);
    collected.text += std::to_string(int(record.kind)) + " " + std::to_string(int(record.keymap)) + " " +
                      std::to_string(record.line) + " " + key + " " + value + "\n";
    // Refusing some values tries the refusal's message.
    return !(collected.refuse && record.kind == InputrcKind::VARIABLE && record.value_length % 3 == 1);
}

void on_message(const char *text, std::size_t length, void *context) {
    std::string message(text, length);
    if (length < 12 || message.compare(0, 11, "mzinspect: ") != 0 || text[length - 1] != '\n')
        fail("a message not in the tool's form", message);
    for (std::size_t i = 0; i + 1 < length; ++i)
        if ((unsigned char)text[i] < 0x20 || text[i] == 0x7F)
            fail("a control byte in a message", message);
    static_cast<Collected *>(context)->text += message;
}

bool may_include(const char *path, void *) {
    return std::strcmp(path, "plain") == 0 || std::strcmp(path, "self") == 0;
}

void remove_folder() {
    for (const char *name : {"plain", "self", "FILE"})
        unlink((folder + "/" + name).c_str());
    rmdir(folder.c_str());
}

std::string read(const uint8_t *data, size_t size, const char *path, Collected &collected) {
    static const char *const terms[] = {"xterm-256color", "rxvt", "", "dumb", "screen.xterm"};
    InputrcReader reader;
    reader.term = terms[size > 0 ? data[0] % 5 : 0];
    reader.vi_mode = size > 0 && (data[0] & 0x10) != 0;
    collected.refuse = size > 0 && (data[0] & 0x20) != 0;
    reader.on_record = on_record;
    reader.on_message = on_message;
    reader.context = &collected;
    reader.may_include = may_include;
    reader.message_limit = 20;
    reader.byte_limit = 1 << 16;
    if (path == nullptr)
        read_inputrc_bytes(reader, "FILE", reinterpret_cast<const char *>(data), size);
    else
        read_inputrc_file(reader, path, false);
    if (reader.messages > reader.message_limit)
        fail("more messages than the limit", std::to_string(reader.messages));
    return collected.text;
}

void write_file(const std::string &path, const std::string &bytes) {
    FILE *file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        fail("cannot write", path);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    char path[] = "/tmp/inputrc_fuzz.XXXXXX";
    if (mkdtemp(path) == nullptr)
        fail("cannot make a folder", path);
    folder = path;
    std::atexit(remove_folder);
    write_file(folder + "/plain", "\"\\C-xa\": \"included\"\nset bell-style visible\n$if mode=emacs\n");
    write_file(folder + "/self", "\"b\": undo\n$include self\n");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    int back = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (back < 0 || chdir(folder.c_str()) != 0)
        fail("cannot work in", folder);
    Collected from_bytes, from_file;
    std::string whole = read(data, size, nullptr, from_bytes);
    write_file("FILE", std::string(reinterpret_cast<const char *>(data), size));
    std::string read_back = read(data, size, "FILE", from_file);
    if (read_back != whole)
        fail("the file and the bytes read differently", whole + "\n----\n" + read_back);
    if (fchdir(back) != 0)
        fail("cannot go back to", "the folder it was started in");
    close(back);
    return 0;
}
