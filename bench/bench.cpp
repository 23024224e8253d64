// Times mzinspect over a batch of made-up executables against the floor
// program (floor.cpp) and, for the limit below it, the file reads alone
// (reads_only.cpp); counts mzinspect's instructions and system calls.
//
// Usage: bench MZINSPECT FLOOR READS_ONLY WORKDIR [FILES [PAIRS]]
#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// The targets against the floor program, per file: CPU time and peak
// memory (judged over 31 pairs or more), user-space instructions (reported
// against the target; the exit status holds them to the bound, the last
// figure measured and a margin, so that a change that adds instructions
// fails the test command's short run).
constexpr double CPU_TARGET = 0.65;
constexpr double MEMORY_TARGET = 1.00;
constexpr double INSTRUCTION_TARGET = 0.60;
constexpr double INSTRUCTION_BOUND = 0.65;

namespace {

const std::string PROMPT = "Please input the file's path:";

std::uint32_t random_state = 12345;
std::uint32_t next_random() {
    random_state ^= random_state << 13;
    random_state ^= random_state >> 17;
    random_state ^= random_state << 5;
    return random_state;
}

void put16(std::string &f, size_t at, unsigned v) {
    f[at] = char(v & 0xFF);
    f[at + 1] = char(v >> 8 & 0xFF);
}

// Mostly the usual PE layout with varied fields; every 20th file has a
// relocation table, every 50th is short (100 bytes), the other multiples of
// 25 are no MZ file, and every 100th (10, 110, ...) has so many relocations
// that its report outgrows a 4 KiB buffer.
std::string make_file(int i) {
    std::string f(1024, '\0');
    for (char &c : f)
        c = char(next_random());
    if (i % 25 == 0 && i % 50 != 0)
        return "\x7F" "ELF" + f.substr(4);
    f[0] = 'M';
    f[1] = 'Z';
    for (size_t at = 2; at < 0x3C; at += 2)
        put16(f, at, next_random() & 0xFFFF);
    put16(f, 0x06, 0);
    put16(f, 0x18, 0x40);
    static const unsigned pe_offsets[] = {0x80, 0xB0, 0xC8, 0xD0, 0xE8, 0xF0, 0x100, 0x110};
    unsigned pe = pe_offsets[next_random() % 8];
    put16(f, 0x3C, pe);
    put16(f, 0x3E, 0);
    static const char stub[] = "\x0E\x1F\xBA\x0E\x00\xB4\x09\xCD\x21\xB8\x01\x4C\xCD\x21"
                               "This program cannot be run in DOS mode.\r\r\n$";
    f.replace(0x40, sizeof stub - 1, stub, sizeof stub - 1);
    f.replace(pe, 4, std::string("PE\0\0", 4));
    if (i % 20 == 0) {
        put16(f, 0x06, 1 + next_random() % 4);
        put16(f, 0x18, 0x1E + next_random() % 8 * 2);
    }
    if (i % 100 == 10) {
        put16(f, 0x06, 0xFFFF);
        put16(f, 0x18, 0x1E);
    }
    if (i % 50 == 0)
        f.resize(100);
    return f;
}

struct Run {
    double cpu_seconds;
    long peak_kib;
};

// The peak resident memory of the program itself: the kernel's maximum for a
// child also counts the forked copy of this process before its exec, so the
// child is traced and its high-water mark read when it is about to exit.
long peak_kib_at_exit(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

Run run(const std::vector<std::string> &argv, const std::string &in, const std::string &out) {
    pid_t pid = fork();
    if (pid == 0) {
        int in_fd = open(in.c_str(), O_RDONLY);
        int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(in_fd, 0);
        dup2(out_fd, 1);
        std::vector<char *> args;
        for (const std::string &a : argv)
            args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);  // stopped at its exec
    ptrace(PTRACE_SETOPTIONS, pid, nullptr, (void *)PTRACE_O_TRACEEXIT);
    ptrace(PTRACE_CONT, pid, nullptr, nullptr);
    long peak_kib = -1;
    waitpid(pid, &status, 0);  // stopped as it exits
    if (WIFSTOPPED(status) && status >> 8 == (SIGTRAP | PTRACE_EVENT_EXIT << 8)) {
        peak_kib = peak_kib_at_exit(pid);
        ptrace(PTRACE_CONT, pid, nullptr, nullptr);
    }
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "bench: %s failed\n", argv[0].c_str());
        std::exit(1);
    }
    return {double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6,
            peak_kib};
}

std::string slurp(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// User-space instructions that callgrind counts for the program over the
// input; -1 when valgrind cannot run it.
long long instructions(const std::string &program, const std::string &input, const std::string &dir) {
    std::string counts = dir + "/callgrind.out";
    std::string command = "valgrind --tool=callgrind --callgrind-out-file='" + counts + "' '" + program +
                          "' < '" + input + "' > /dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
        return -1;
    std::istringstream lines(slurp(counts));
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("summary:", 0) == 0 || line.rfind("totals:", 0) == 0)
            return std::atoll(line.c_str() + line.find(':') + 1);
    return -1;
}

// Instructions per file: a run over the first `files` inputs less an empty
// run, so that start-up is not counted.
double instructions_per_file(const std::string &program, const std::string &input, const std::string &dir,
                             size_t files) {
    std::ofstream(dir + "/empty") << "";
    long long batch = instructions(program, input, dir);
    long long empty = instructions(program, dir + "/empty", dir);
    return batch < 0 || empty < 0 ? -1 : double(batch - empty) / double(files);
}

// The first n lines of a file, into another.
void first_lines(const std::string &from, const std::string &to, size_t n) {
    std::istringstream lines(slurp(from));
    std::ofstream out(to, std::ios::binary);
    std::string line;
    for (size_t i = 0; i < n && std::getline(lines, line); ++i)
        out << line << "\n";
}

// mzinspect's writes to standard output, a file, and reads of standard
// input, counted by strace. The targets: at most one write in 16 passes (the
// output is written before each read of standard input and when its 64 KiB
// buffer is full), each write of a full buffer (one that another write
// follows) ending on a 64 KiB bound of the file, and standard input read
// only in whole buffers of 4 KiB. Returns whether they are met.
bool count_system_calls(const std::string &program, const std::string &dir, size_t files, size_t input_bytes) {
    std::string log = dir + "/strace.log";
    std::string command = "strace -qq -e trace=read,write -o '" + log + "' '" + program + "' < '" + dir +
                          "/paths' > '" + dir + "/out-traced'";
    if (std::system(command.c_str()) != 0) {
        std::printf("system calls: strace not available\n");
        return false;
    }
    std::istringstream lines(slurp(log));
    size_t writes = 0, stdin_reads = 0, other_reads = 0, full_writes = 0, off_bound = 0;
    // A write that a read of standard input follows before the next write,
    // or nothing, wrote out the passes before that read; any other, a full
    // buffer.
    unsigned long long offset = 0;
    bool write_before = false;
    for (std::string line; std::getline(lines, line);) {
        bool is_write = line.rfind("write(1,", 0) == 0, is_stdin_read = line.rfind("read(0,", 0) == 0;
        if (is_write && write_before) {
            ++full_writes;
            off_bound += offset % 65536 != 0;
        }
        if (is_write) {
            ++writes;
            size_t result = line.rfind("= ");
            offset += result == std::string::npos ? 0 : std::strtoull(line.c_str() + result + 2, nullptr, 10);
        }
        if (is_write || is_stdin_read)
            write_before = is_write;
        stdin_reads += is_stdin_read;
        other_reads += line.rfind("read(", 0) == 0 && !is_stdin_read;
    }
    std::printf("system calls of (a): %.3f writes per pass (%zu for %zu passes; %zu of a full buffer, %zu of them"
                " off a 64 KiB bound), %zu reads of standard input (%zu bytes, %.0f bytes a read),"
                " %.2f file reads per pass\n",
                double(writes) / double(files + 1), writes, files + 1, full_writes, off_bound, stdin_reads,
                input_bytes, double(input_bytes) / double(stdin_reads), double(other_reads) / double(files));
    size_t passes = files + 1;
    bool met = writes * 16 <= passes && off_bound == 0 && stdin_reads <= input_bytes / 4096 + 2;
    std::printf("system-call targets: %s\n", met ? "met" : "MISSED");
    return met;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: bench MZINSPECT FLOOR READS_ONLY WORKDIR [FILES [PAIRS]]\n");
        return 2;
    }
    std::string program = argv[1], floor = argv[2], reads_only = argv[3], dir = argv[4];
    size_t files = argc > 5 ? std::strtoul(argv[5], nullptr, 10) : 5000;
    int pairs = argc > 6 ? std::atoi(argv[6]) : 31;

    std::string paths;
    std::system(("mkdir -p '" + dir + "/files'").c_str());
    for (size_t i = 0; i < files; ++i) {
        std::string path = dir + "/files/f" + std::to_string(i) + ".exe";
        std::ofstream(path, std::ios::binary) << make_file(int(i));
        paths += path + "\n";
    }
    std::ofstream(dir + "/paths", std::ios::binary) << paths;

    // The floor writes, per file, as many bytes as mzinspect writes for it.
    run({program}, dir + "/paths", dir + "/out-a");
    std::string output = slurp(dir + "/out-a");
    std::istringstream path_lines(paths);
    std::string floor_input, path;
    size_t at = PROMPT.size();
    for (size_t i = 0; i < files && std::getline(path_lines, path); ++i) {
        size_t next = output.find(PROMPT, at);
        floor_input += std::to_string(next - at + PROMPT.size()) + " " + path + "\n";
        at = next + PROMPT.size();
    }
    std::ofstream(dir + "/floor-input", std::ios::binary) << floor_input;

    std::vector<double> ratios, limit_ratios, cpu_a, cpu_b, cpu_c;
    long peak_a = 0, peak_b = 0;
    for (int i = 0; i < pairs; ++i) {
        Run a = run({program}, dir + "/paths", dir + "/out-a");
        Run b = run({floor}, dir + "/floor-input", dir + "/out-b");
        Run c = run({reads_only}, dir + "/floor-input", "/dev/null");
        ratios.push_back(a.cpu_seconds / b.cpu_seconds);
        limit_ratios.push_back(c.cpu_seconds / b.cpu_seconds);
        cpu_a.push_back(a.cpu_seconds);
        cpu_b.push_back(b.cpu_seconds);
        cpu_c.push_back(c.cpu_seconds);
        peak_a = std::max(peak_a, a.peak_kib);
        peak_b = std::max(peak_b, b.peak_kib);
    }
    // Times are judged only over enough pairs to be worth it (the full
    // benchmark), never in the test command's short run.
    bool judge_times = pairs >= 31;
    double cpu_ratio = median(ratios), peak_ratio = double(peak_a) / double(peak_b);
    bool times_met = cpu_ratio <= CPU_TARGET && peak_ratio <= MEMORY_TARGET;
    std::printf("files: %zu, output %zu bytes, %d pairs\n", files, output.size(), pairs);
    std::printf("CPU time per file: (a) mzinspect %.2f us, (b) floor %.2f us, (c) file reads alone %.2f us"
                " (medians)\n",
                median(cpu_a) / double(files) * 1e6, median(cpu_b) / double(files) * 1e6,
                median(cpu_c) / double(files) * 1e6);
    if (judge_times) {
        std::printf("CPU ratio (a)/(b): %.3f (median of %d alternating pairs; target at most %.2f);"
                    " the limit (c)/(b): %.3f\n",
                    cpu_ratio, pairs, CPU_TARGET, median(limit_ratios));
        std::printf("peak resident memory: (a) %ld KiB, (b) %ld KiB, ratio %.3f (target at most %.2f)\n", peak_a,
                    peak_b, peak_ratio, MEMORY_TARGET);
        std::printf("time and memory targets: %s\n", times_met ? "met" : "MISSED");
    } else {
        // A few pairs on a shared machine swing widely: shown, with no target
        // beside them, so that no figure reads as a failure.
        std::printf("CPU ratio (a)/(b): %.3f, the limit (c)/(b): %.3f (medians of %d pairs, too few to judge;"
                    " times and memory are judged over 31 pairs or more)\n",
                    cpu_ratio, median(limit_ratios), pairs);
        std::printf("peak resident memory: (a) %ld KiB, (b) %ld KiB, ratio %.3f (not judged in a short run)\n",
                    peak_a, peak_b, peak_ratio);
    }

    // Counted, not timed: the same for the same binaries and batch whatever
    // else the machine does.
    size_t counted = std::min<size_t>(files, 1000);
    first_lines(dir + "/paths", dir + "/paths-counted", counted);
    first_lines(dir + "/floor-input", dir + "/floor-input-counted", counted);
    double per_file_a = instructions_per_file(program, dir + "/paths-counted", dir, counted);
    double per_file_b = instructions_per_file(floor, dir + "/floor-input-counted", dir, counted);
    double instruction_ratio = per_file_a / per_file_b;
    bool counted_right = per_file_a >= 0 && per_file_b >= 0;
    bool instructions_met = counted_right && instruction_ratio <= INSTRUCTION_TARGET;
    bool instructions_bounded = counted_right && instruction_ratio <= INSTRUCTION_BOUND;
    std::printf("user-space instructions per file (callgrind, %zu files less an empty run): (a) %.0f, (b) %.0f,"
                " ratio %.3f (target at most %.2f: %s; bound %.2f: %s)\n",
                counted, per_file_a, per_file_b, instruction_ratio, INSTRUCTION_TARGET,
                instructions_met ? "met" : "MISSED", INSTRUCTION_BOUND, instructions_bounded ? "kept" : "EXCEEDED");

    // Times depend on the machine and its load; the counts do not, so only
    // they decide the exit status.
    bool calls_met = count_system_calls(program, dir, files, paths.size());
    return calls_met && instructions_bounded && (!judge_times || times_met) ? 0 : 1;
}
