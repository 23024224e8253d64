// libFuzzer target: whole passes of the inspector over a file and a stream of
// words, both made from the input and kept in memory (memory_console.h).
//
// Input layout: two bytes (little-endian) give the length of the file part;
// that many bytes follow as the file's content (fewer if the input is
// shorter); the rest is standard input, after which the file's path is typed
// twice. Beyond what the sanitizers check, every pass's output must end with
// a line end and stay within OUTPUT_BOUND bytes, and the two passes over the
// fuzzed file must print the same bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "inspector.h"
#include "memory_console.h"

namespace {

constexpr size_t OUTPUT_BOUND = 64 * 1024;
const std::string PROMPT = "Please input the file's path:";

void fail(const char *what, size_t pass) {
    std::fprintf(stderr, "mzinspect_fuzz: pass %zu: %s\n", pass, what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, size_t size) {
    size_t file_size = size < 2 ? 0 : size_t(data[0] | data[1] << 8);
    size_t file_start = size < 2 ? size : 2;
    if (file_size > size - file_start)
        file_size = size - file_start;
    set_memory_file(data + file_start, file_size);
    std::string input(reinterpret_cast<const char *>(data) + file_start + file_size,
                      size - file_start - file_size);
    input += std::string("\n") + MEMORY_FILE_PATH + "\n" + MEMORY_FILE_PATH + "\n";
    set_memory_input(input.data(), input.size());
    run_inspector();
    std::string output = take_memory_output();

    // Split the output at the prompts: passes[i] is what pass i printed.
    if (output.compare(0, PROMPT.size(), PROMPT) != 0)
        fail("the output does not begin with the prompt", 0);
    std::vector<std::string> passes;
    for (size_t at = PROMPT.size(), next; at <= output.size(); at = next + PROMPT.size()) {
        next = output.find(PROMPT, at);
        if (next == std::string::npos)
            next = output.size();
        passes.push_back(output.substr(at, next - at));
    }
    for (size_t i = 0; i < passes.size(); ++i) {
        if (passes[i].empty() || passes[i].back() != '\n')
            fail("the output does not end with a line end", i);
        if (passes[i].size() > OUTPUT_BOUND)
            fail("the output is larger than its bound", i);
    }
    // The last pass is the line end at the end of input; the two before it
    // are the fuzzed file's.
    if (passes.size() < 3 || passes.back() != "\n")
        fail("the passes over the file are missing", passes.size());
    if (passes[passes.size() - 2] != passes[passes.size() - 3])
        fail("a second pass over the same file printed other bytes", passes.size() - 2);
    return 0;
}
