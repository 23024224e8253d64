// libFuzzer target: whole passes of the inspector over a file and a stream of
// words, both made from the input and kept in memory (memory_console.h).
//
// Input layout: two bytes (little-endian) give the length of the file part;
// that many bytes follow as the file's content (fewer if the input is
// shorter); the rest is standard input, after which the file's path is typed
// twice. Whether colour is on is drawn from the input's bytes.
//
// Each input runs twice. The first run's writes all succeed: beyond what the
// sanitizers check, every pass's output must end with a line end (and stay
// within OUTPUT_BOUND bytes without colour), the two passes over the fuzzed
// file must print the same bytes, each refused path must have its line on
// standard error, and the status must say whether one was refused. The
// second run's writes meet faults drawn from the input, and its input may
// end in a failed read; they must tell the truth: where no write failed for
// good, the same bytes and messages as the first run, the read error named
// once where the read failed, and the same status (1 after a failed read);
// where a write failed, status 1, a prefix of the first run's output, and
// the write error named once. The second run writes as to a file whose
// offset, drawn from the input, is where the output begins, so that the
// buffer is filled from that offset's place in it. Where whole rows are
// made by the processor's byte shuffle, a third run makes them from the
// table, and must print the same bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "hexview.h"
#include "inspector.h"
#include "memory_console.h"
#include "output.h"
#include "platform.h"

namespace {

constexpr size_t OUTPUT_BOUND = 64 * 1024;
const std::string PROMPT = "Please input the file's path:";
const std::string CANNOT_READ = "Can not read the file!\n";
const std::string DISK_FULL = "mzinspect: write error: No space left on device\n";
const std::string READ_ERROR = "mzinspect: standard input: Input/output error\n";

void fail(const char *what, size_t pass) {
    std::fprintf(stderr, "mzinspect_fuzz: pass %zu: %s\n", pass, what);
    std::abort();
}

size_t count_of(const std::string &text, const std::string &part) {
    size_t count = 0;
    for (size_t at = 0; (at = text.find(part, at)) != std::string::npos; at += part.size())
        ++count;
    return count;
}

bool starts_with(const std::string &text, const std::string &start) {
    return text.compare(0, start.size(), start) == 0;
}

struct Run {
    int status;
    std::string output, errors;
};

Run run_once(const std::string &input, std::uint32_t faults) {
    set_memory_input(input.data(), input.size());
    set_memory_faults(faults);
    Run run;
    run.status = run_inspector();
    run.output = take_memory_output();
    run.errors = take_memory_errors();
    return run;
}

void check_clean_run(const Run &run, bool colour) {
    const std::string &output = run.output;
    // Split the output at the prompts: passes[i] is what pass i printed.
    if (!starts_with(output, PROMPT))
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
        if (!colour && passes[i].size() > OUTPUT_BOUND)
            fail("the output is larger than its bound", i);
    }
    // The last pass is the line end at the end of input; the two before it
    // are the fuzzed file's.
    if (passes.size() < 3 || passes.back() != "\n")
        fail("the passes over the file are missing", passes.size());
    if (passes[passes.size() - 2] != passes[passes.size() - 3])
        fail("a second pass over the same file printed other bytes", passes.size() - 2);
    // One line of standard error a refused path, "mzinspect: NAME: REASON",
    // with nothing in it that a terminal would act on.
    size_t refused = count_of(output, CANNOT_READ);
    if (count_of(run.errors, "\n") != refused)
        fail("a refused path without its line on standard error, or a line too many", 0);
    for (size_t at = 0; at < run.errors.size(); at = run.errors.find('\n', at) + 1) {
        if (run.errors.compare(at, 11, "mzinspect: ") != 0)
            fail("a line of standard error that does not begin with the program's name", 0);
    }
    for (char c : run.errors)
        if ((c >= 0 && c < 0x20 && c != '\n') || c == 0x7F)
            fail("a control byte on standard error", 0);
    if (run.status != (refused > 0 ? 2 : 0))
        fail("the status does not say whether a path was refused", 0);
}

// Takes the one line out of errors; false where it is not there once.
bool take_line(std::string &errors, const std::string &line) {
    size_t at = errors.find(line);
    if (at == std::string::npos || count_of(errors, line) != 1)
        return false;
    errors.erase(at, line.size());
    return true;
}

void check_faulty_run(const Run &clean, const Run &faulty) {
    // A failed read at the end is named once, where the run got that far
    // (a failed write stops it before).
    std::string errors = faulty.errors;
    bool read_named = take_line(errors, READ_ERROR);
    if (count_of(errors, READ_ERROR) != 0 || (read_named && !memory_input_fails()))
        fail("a read error named that did not happen", 0);
    if (!memory_output_full()) {
        if (memory_input_fails() && !read_named)
            fail("a failed read is not named once on standard error", 0);
        if (faulty.output != clean.output)
            fail("writes that were interrupted or cut lost or changed bytes", 0);
        if (errors != clean.errors || faulty.status != (memory_input_fails() ? 1 : clean.status))
            fail("writes that were interrupted or cut, or a failed read, changed the messages or the status", 0);
        return;
    }
    if (faulty.status != 1)
        fail("a failed write did not end the run with status 1", 0);
    if (!starts_with(clean.output, faulty.output))
        fail("the output before a failed write is not the output as it should be", 0);
    std::string others = errors;
    if (!take_line(others, DISK_FULL))
        fail("a failed write is not named once on standard error", 0);
    if (!starts_with(clean.errors, others))
        fail("standard error beside the write error is not as it should be", 0);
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
    // FNV-1a over the input: the colour and the faults, the same each time.
    std::uint32_t hash = 2166136261u;
    for (size_t i = 0; i < size; ++i)
        hash = (hash ^ data[i]) * 16777619u;
    bool colour = hash & 1;
    // As the program's main runs the loop.
    set_memory_colours(colour);
    use_console(start_console());
    Run clean = run_once(input, 0);
    check_clean_run(clean, colour);
    // Where the processor's shuffle made the whole rows' cells, the table's
    // way makes the same bytes.
    if (rows_by_shuffle) {
        rows_by_shuffle = false;
        Run by_table = run_once(input, 0);
        rows_by_shuffle = true;
        if (by_table.output != clean.output || by_table.status != clean.status)
            fail("the rows made from the table differ from the shuffle's", 0);
    }
    ConsoleTraits into_a_file = start_console();
    into_a_file.output_offset = (long long)(hash >> 12);
    use_console(into_a_file);
    Run faulty = run_once(input, hash | 1);
    use_console(start_console());
    check_faulty_run(clean, faulty);
    stop_console();
    return 0;
}
