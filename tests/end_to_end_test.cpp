// The built program as a user runs it: fixture files made here, paths on
// standard input, and the whole of standard output compared byte for byte
// with what the format's rules say it must be.
//
// MZINSPECT_COMMAND, when set, names the command to run instead of the
// native build; MZINSPECT_WINDOWS=1 says that it is the Windows build (for
// example "wine build-win/mzinspect.exe"), whose every line end must arrive
// as CR LF and which also gets the path forms that only Windows has.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <iconv.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// ---- Texts of the program, written here in UTF-8 and converted to GBK ----

std::string gbk(const std::string &utf8) {
    iconv_t cd = iconv_open("GBK", "UTF-8");
    if (cd == (iconv_t)-1) {
        ADD_FAILURE() << "this system's iconv has no GBK";
        return utf8;
    }
    std::string out(utf8.size() * 2 + 1, '\0');
    char *in = const_cast<char *>(utf8.data());
    size_t in_left = utf8.size();
    char *dst = &out[0];
    size_t out_left = out.size();
    if (iconv(cd, &in, &in_left, &dst, &out_left) == (size_t)-1)
        ADD_FAILURE() << "cannot convert to GBK: " << utf8;
    iconv_close(cd);
    out.resize(out.size() - out_left);
    return out;
}

const std::string PROMPT = "Please input the file's path:";
const std::string CANNOT_READ = "Can not read the file!\n";
const std::string HEADER = gbk("  地址    0  1  2  3  4  5  6  7  8  9  A  B  C  D  E  F\n");
const std::string NOT_MZ = gbk("\n\tMZ标识不正确，非可执行文件！\n");
const std::string NOT_PE = gbk("\n\t非PE文件！");
const std::string BAD_PE = gbk("\n\tPE标识不正确，非PE文件！\n");
const std::string PE_OUT_OF_WINDOW = gbk("\n\n\tPE标识不在前500字节内，无法检查！\n");

std::string format(const char *fmt, unsigned value) {
    char text[64];
    std::snprintf(text, sizeof text, fmt, value);
    return text;
}

// ---- Fixture files ----

void put16(std::string &file, size_t offset, unsigned value) {
    if (file.size() < offset + 2)
        file.resize(offset + 2, '\0');
    file[offset] = char(value & 0xFF);
    file[offset + 1] = char(value >> 8);
}

void put32(std::string &file, size_t offset, unsigned value) {
    put16(file, offset, value & 0xFFFF);
    put16(file, offset + 2, value >> 16);
}

// The usual PE, with bytes between and after its regions that text-mode
// reading would mangle (CR LF pairs, 0x1A) and high bytes, as the shared
// fixture generator (tests/fixtures.py) makes it for every suite.
std::string usual_pe() {
    static const std::string file = [] {
        std::ifstream in(std::string(MZINSPECT_FIXTURES) + "/usual-traps.exe", std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (bytes.size() != 600)
            ADD_FAILURE() << "no fixture usual-traps.exe in " << MZINSPECT_FIXTURES;
        return bytes;
    }();
    return file;
}

// ---- Expected output, composed from the format's rules ----

// The window after a load: the file's first 500 bytes, zero past its end.
std::string window_of(const std::string &file) {
    std::string window = file.substr(0, 500);
    window.resize(500, '\0');
    return window;
}

std::string cell(const std::string &window, size_t p) {
    return format("%02X ", (unsigned char)window[p]);
}

// A dump of positions first to last: rows labelled with their addresses,
// empty cells before the first byte, a line end before each later row.
std::string rows(const std::string &window, size_t first, size_t last) {
    std::string out = format("%08X: ", unsigned(first / 16 * 16)) + std::string(first % 16 * 3, ' ');
    for (size_t p = first; p <= last; ++p) {
        if (p != first && p % 16 == 0)
            out += format("\n%08X: ", unsigned(p));
        out += cell(window, p);
    }
    return out;
}

// A dump of no bytes at a position: its row's label and the empty cells.
std::string no_rows(size_t at) {
    return format("%08X: ", unsigned(at / 16 * 16)) + std::string(at % 16 * 3, ' ');
}

unsigned u16(const std::string &window, size_t p) {
    return (unsigned char)window[p] | (unsigned char)window[p + 1] << 8;
}

unsigned u32(const std::string &window, size_t p) { return u16(window, p) | u16(window, p + 2) << 16; }

std::string table(const std::string &w) {
    struct Row { const char *caption; const char *value_format; };
    const Row fields[] = {
        {"末页字节数：\t", "%d\n"},   {"文件页数：\t", "%d\n"},     {"重定位表项数：\t", "%d\n"},
        {"文件头节数：\t", "%d\n"},   {"所需最小节数：\t", "%d\n"}, {"期望节数：\t", "%d\n"},
        {"SS初始值：\t", "%04XH\n"},  {"SP初始值：\t", "%04XH\n"},  {"文件校验和：\t", "%04XH\n"},
        {"IP初始值：\t", "%04XH\n"},  {"CS初始值：\t", "%04XH\n"},  {"重定位项偏移：\t", "%04XH\n"},
        {"覆盖号：\t", "%04XH\n"},    {"保留：\t\t", "%04XH\n"},
    };
    std::string out = gbk("\n\n  地址     HEX     描述\n");
    out += "00000000: " + cell(w, 0) + cell(w, 1) + gbk("EXE文件标识：\t") + w.substr(0, 2) + "\n";
    size_t offset = 2;
    for (const Row &row : fields) {
        out += format("%08X: ", unsigned(offset)) + cell(w, offset) + cell(w, offset + 1);
        out += gbk(row.caption) + format(row.value_format, u16(w, offset));
        offset += 2;
    }
    return out;
}

std::string pointer_line(unsigned pe_offset) { return gbk("\n\nPE头指针：") + format("%08X\n", pe_offset); }
const std::string STUB_CAPTION = gbk("\n\n插桩程序：\n");

// The signature line, its row and the verdict, for four bytes at p. Control
// bytes are written as '.', zero bytes as they are.
std::string signature_part(const std::string &w, size_t p) {
    std::string line = gbk("\n\nPE标识：");
    for (size_t i = p; i < p + 4; ++i) {
        unsigned char b = (unsigned char)w[i];
        line += (b >= 1 && b <= 0x1F) || b == 0x7F ? '.' : char(b);
    }
    std::string out = line + "\n" + HEADER + rows(w, p, p + 3);
    if (u32(w, p) != 0x4550)
        out += format("\n\t%08X\n", u32(w, p)) + BAD_PE;
    return out;
}

// What a pass prints before its report: the column header and all 500 cells.
std::string full_dump(const std::string &file) { return HEADER + rows(window_of(file), 0, 499); }

// The walk after the gap, with the cursor at 0x3B: the pointer, the stub up
// to e_lfanew and the signature there.
std::string after_gap(const std::string &w) {
    unsigned pe = u32(w, 0x3C);
    return pointer_line(pe) + HEADER + rows(w, 0x3C, 0x3F) + STUB_CAPTION + HEADER + rows(w, 0x40, pe - 1) +
           signature_part(w, pe) + "\n\n";
}

// The usual walk: no relocations, the gap 0x1E to 0x3B, and the rest.
std::string usual_walk(const std::string &w) { return HEADER + rows(w, 0x1E, 0x3B) + after_gap(w); }

std::string mz_pass(const std::string &file, const std::string &walk) {
    return PROMPT + full_dump(file) + table(window_of(file)) + walk;
}

std::string not_mz_pass(const std::string &file, const std::string &first_two) {
    return PROMPT + full_dump(file) + "\n\t" + first_two + "\n" + NOT_MZ;
}

// ---- Running the program ----

std::vector<std::string> command() {
    std::vector<std::string> argv;
    const char *custom = std::getenv("MZINSPECT_COMMAND");
    std::istringstream words(custom != nullptr ? custom : MZINSPECT_PROGRAM);
    for (std::string word; words >> word;)
        argv.push_back(word);
    return argv;
}

bool windows_build() {
    const char *windows = std::getenv("MZINSPECT_WINDOWS");
    return windows != nullptr && std::strcmp(windows, "1") == 0;
}

// Checks that every line end is CR LF and returns the output with LF ends.
std::string from_crlf(const std::string &out) {
    std::string lf;
    for (size_t i = 0; i < out.size(); ++i) {
        if (out[i] == '\n')
            ADD_FAILURE() << "bare LF at byte " << i;
        if (out[i] == '\r' && i + 1 < out.size() && out[i + 1] == '\n')
            ++i;
        lf += out[i];
    }
    return lf;
}

// What the program writes for text with LF line ends.
std::string as_written(std::string text) {
    if (windows_build())
        for (size_t i = 0; (i = text.find('\n', i)) != std::string::npos; i += 2)
            text.insert(i, 1, '\r');
    return text;
}

// Starts the program in folder with the given standard input and output
// (in or out -1: that stream closed).
// Other descriptors of the test must be close-on-exec, or the program could
// hold its own input pipe open.
pid_t start_program(const std::string &folder, int in, int out, bool ignore_sigpipe = false, int errors = -1) {
    pid_t pid = fork();
    if (pid == 0) {
        if (in >= 0)
            dup2(in, 0);
        else
            close(0);
        if (out >= 0)
            dup2(out, 1);
        else
            close(1);
        if (errors >= 0)
            dup2(errors, 2);
        if (chdir(folder.c_str()) != 0)
            _exit(126);
        signal(SIGPIPE, ignore_sigpipe ? SIG_IGN : SIG_DFL);
        alarm(60);  // a hang fails the test rather than the whole run
        std::vector<std::string> words = command();
        std::vector<char *> argv;
        for (std::string &w : words)
            argv.push_back(&w[0]);
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

// How a run's standard input is given: a file of the input; a pipe marked
// non-blocking that gets the input a line every 20 ms, as a slow producer
// gives it; the fixture folder itself, which cannot be read; none at all.
enum class Source { File, SlowNonBlockingPipe, Folder, Closed };

// Writes text into fd a line at a time, pausing before each line; in a
// child, which ends once all is written.
pid_t write_slowly(int fd, const std::string &text) {
    pid_t pid = fork();
    if (pid == 0) {
        alarm(60);
        for (size_t start = 0; start < text.size();) {
            size_t end = text.find('\n', start);
            end = end == std::string::npos ? text.size() : end + 1;
            usleep(20000);
            if (::write(fd, text.data() + start, end - start) != ssize_t(end - start))
                _exit(1);
            start = end;
        }
        _exit(0);
    }
    return pid;
}

class Fixtures : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/mzinspect-e2e-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        std::string cleanup = "rm -rf '" + dir_ + "'";
        EXPECT_EQ(std::system(cleanup.c_str()), 0);
    }

    void write(const std::string &name, const std::string &bytes) {
        std::ofstream(dir_ + "/" + name, std::ios::binary) << bytes;
    }

    // Runs the program in the fixture folder with input on standard input;
    // returns standard output, with LF line ends, and keeps standard error
    // in errors_ (or, with together, both as one file would take them).
    std::string run(const std::string &input, int *status = nullptr, bool together = false,
                    Source source = Source::File) {
        write(".input", input);
        std::string out_path = dir_ + "/.output", errors_path = dir_ + "/.errors";
        int in = -1;
        pid_t writer = -1;
        if (source == Source::File) {
            in = open((dir_ + "/.input").c_str(), O_RDONLY | O_CLOEXEC);
        } else if (source == Source::Folder) {
            in = open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        } else if (source == Source::SlowNonBlockingPipe) {
            int pipe_ends[2];
            EXPECT_EQ(pipe2(pipe_ends, O_CLOEXEC), 0);
            // The flag belongs to the pipe: the program's end is non-blocking.
            fcntl(pipe_ends[0], F_SETFL, fcntl(pipe_ends[0], F_GETFL) | O_NONBLOCK);
            writer = write_slowly(pipe_ends[1], input);
            close(pipe_ends[1]);
            in = pipe_ends[0];
        }
        int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        int errors = together ? out : open(errors_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        pid_t pid = start_program(dir_, in, out, false, errors);
        if (in >= 0)
            close(in);
        close(out);
        if (!together)
            close(errors);
        int wait_status = 0;
        waitpid(pid, &wait_status, 0);
        EXPECT_TRUE(WIFEXITED(wait_status)) << "the program did not exit by itself";
        if (writer > 0) {
            // The writer got every line into the pipe: none was refused.
            int written = 0;
            waitpid(writer, &written, 0);
            EXPECT_TRUE(WIFEXITED(written) && WEXITSTATUS(written) == 0) << "the writer's status " << written;
        }
        if (status != nullptr)
            *status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
        errors_ = together ? "" : slurp_file(errors_path);
        std::string output = slurp_file(out_path);
        if (!windows_build())
            return output;
        errors_ = from_crlf(errors_);
        return from_crlf(output);
    }

    static std::string slurp_file(const std::string &path) {
        std::ifstream file(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    }

    std::string dir_;
    std::string errors_;
};

// The program's last words when standard input ends: a prompt and a line end.
const std::string END = PROMPT + "\n";

// ---- Files as they come ----

struct FileCase {
    const char *name;
    std::string (*file)();
    std::string (*expected)(const std::string &file);
    // Written out by hand: a part that the whole output must hold.
    std::string shows = "";
};

void PrintTo(const FileCase &c, std::ostream *os) { *os << c.name; }

class WholeOutput : public Fixtures, public testing::WithParamInterface<FileCase> {};

TEST_P(WholeOutput, MatchesTheRules) {
    const FileCase &c = GetParam();
    std::string file = c.file();
    write("fixture.exe", file);
    int status = -1;
    std::string out = run("fixture.exe\n", &status);
    EXPECT_EQ(out, c.expected(file) + END);
    EXPECT_EQ(status, 0);
    EXPECT_NE(out.find(c.shows), std::string::npos) << "does not show: " << c.shows;
}

std::string with_fields(std::string file, std::vector<std::pair<size_t, unsigned>> fields16) {
    for (auto &f : fields16)
        put16(file, f.first, f.second);
    return file;
}

std::string with_pe_offset(unsigned pe_offset) {
    std::string file = usual_pe();
    put32(file, 0x3C, pe_offset);
    return file;
}

std::string reloc_entries(const std::string &w, int first_entry, int count, size_t at) {
    std::string out;
    for (int i = 0; i < count; ++i, at += 4)
        out += gbk("重定位项") + std::to_string(first_entry + i) + gbk("：\n") + rows(w, at, at + 3) + "\n";
    return out;
}

const std::string RELOC_ROW_START = "00000010: \t\t\t\t\t    ";

// Entries from 0x1E on, as many as the window holds: 117 whole, and the
// 118th's two bytes at 498 and 499.
std::string entries_to_the_windows_end(const std::string &w) {
    return HEADER + RELOC_ROW_START + "\n" + reloc_entries(w, 1, 117, 0x1E) + gbk("重定位项118：\n") +
           rows(w, 0x1F2, 0x1F3) + "\n";
}

// No bytes before the table, two entries from 0x1E on, the gap after them.
std::string two_relocations_from_0x1E(const std::string &f) {
    std::string w = window_of(f);
    return mz_pass(f, HEADER + RELOC_ROW_START + "\n" + reloc_entries(w, 1, 2, 0x1E) + HEADER + rows(w, 0x26, 0x3B) +
                          after_gap(w));
}

INSTANTIATE_TEST_SUITE_P(
    Files, WholeOutput,
    testing::Values(
        FileCase{"UsualPe", usual_pe,
                 [](const std::string &f) { return mz_pass(f, usual_walk(window_of(f))); }},
        // The hand-written rows that the rules above compose.
        FileCase{"UsualPeRowsByHand", usual_pe,
                 [](const std::string &f) {
                     std::string w = window_of(f);
                     return mz_pass(f, HEADER + "00000010: " + std::string(42, ' ') + "00 00 \n" +
                                           "00000020: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 \n" +
                                           "00000030: 00 00 00 00 00 00 00 00 00 00 00 00 " +
                                           gbk("\n\nPE头指针：000000D0\n") + HEADER + "00000030: " +
                                           std::string(36, ' ') + "D0 00 00 00 " + STUB_CAPTION +
                                           HEADER + rows(w, 0x40, 0xCF) + gbk("\n\nPE标识：") +
                                           std::string("PE\0\0\n", 5) + HEADER +
                                           "000000D0: 50 45 00 00 \n\n");
                 }},
        // Every field a value of its own, and the table written out by hand.
        FileCase{"TableByHand",
                 [] {
                     return with_fields(usual_pe(), {{0x0A, 17}, {0x0E, 0x1234}, {0x12, 0xBEEF}, {0x14, 0x0100},
                                                     {0x16, 0xFFF0}, {0x1A, 0x0002}, {0x1C, 0xABCD}});
                 },
                 [](const std::string &f) {
                     std::string w = window_of(f);
                     return PROMPT + full_dump(f) + gbk("\n\n  地址     HEX     描述\n"
                                                        "00000000: 4D 5A EXE文件标识：\tMZ\n"
                                                        "00000002: 90 00 末页字节数：\t144\n"
                                                        "00000004: 03 00 文件页数：\t3\n"
                                                        "00000006: 00 00 重定位表项数：\t0\n"
                                                        "00000008: 04 00 文件头节数：\t4\n"
                                                        "0000000A: 11 00 所需最小节数：\t17\n"
                                                        "0000000C: FF FF 期望节数：\t65535\n"
                                                        "0000000E: 34 12 SS初始值：\t1234H\n"
                                                        "00000010: B8 00 SP初始值：\t00B8H\n"
                                                        "00000012: EF BE 文件校验和：\tBEEFH\n"
                                                        "00000014: 00 01 IP初始值：\t0100H\n"
                                                        "00000016: F0 FF CS初始值：\tFFF0H\n"
                                                        "00000018: 40 00 重定位项偏移：\t0040H\n"
                                                        "0000001A: 02 00 覆盖号：\t0002H\n"
                                                        "0000001C: CD AB 保留：\t\tABCDH\n") +
                            usual_walk(w);
                 }},
        FileCase{"NoPeOffset",
                 [] { return with_pe_offset(0); },
                 [](const std::string &f) {
                     return mz_pass(f, HEADER + rows(window_of(f), 0x1E, 0x3B) + NOT_PE + "\n\n");
                 }},
        FileCase{"WrongSignatureWithAControlByte",
                 [] { std::string f = usual_pe(); f[0xD2] = 0x01; return f; },
                 [](const std::string &f) { return mz_pass(f, usual_walk(window_of(f))); },
                 gbk("PE标识：") + std::string("PE.\0\n", 5) + HEADER + "000000D0: 50 45 01 00 \n\t00014550\n"},
        FileCase{"TerminalEscapeAtThePeOffsetIsDefused",
                 [] { std::string f = usual_pe(); f.replace(0xD0, 4, "\x1B[8m"); return f; },
                 [](const std::string &f) { return mz_pass(f, usual_walk(window_of(f))); },
                 gbk("PE标识：") + ".[8m\n"},
        // The characters written as they are run from 0x20 to 0x7E, and
        // from 0x80 up.
        FileCase{"SignatureBytesAtTheEdgesOfTheShownCharacters",
                 [] { std::string f = usual_pe(); f.replace(0xD0, 4, "\x1F\x20\x7E\x7F"); return f; },
                 [](const std::string &f) { return mz_pass(f, usual_walk(window_of(f))); },
                 gbk("PE标识：") + ". ~.\n"},
        FileCase{"SignatureWithAHighByte",
                 [] { std::string f = usual_pe(); f.replace(0xD0, 4, "\x80PE\x20"); return f; },
                 [](const std::string &f) { return mz_pass(f, usual_walk(window_of(f))); },
                 gbk("PE标识：") + "\x80PE \n"},
        // Position 127 holds file byte 127 like every other position.
        FileCase{"ByteAt127IsTheFiles",
                 [] { std::string f = usual_pe(); f[127] = char(0xA5); return f; },
                 [](const std::string &f) { return mz_pass(f, usual_walk(window_of(f))); },
                 "00000070: 6D 6F 64 65 2E 0D 0D 0A 24 00 00 00 00 00 00 A5 \n"},
        FileCase{"PeSignatureInTheLastFourPositions",
                 [] { std::string f = with_pe_offset(0x1F0); f.replace(0x1F0, 4, std::string("PE\0\0", 4)); return f; },
                 [](const std::string &f) { return mz_pass(f, usual_walk(window_of(f))); }},
        FileCase{"PeSignaturePastTheWindow",
                 [] { return with_pe_offset(0x1F1); },
                 [](const std::string &f) {
                     std::string w = window_of(f);
                     return mz_pass(f, HEADER + rows(w, 0x1E, 0x3B) + pointer_line(0x1F1) + HEADER +
                                           rows(w, 0x3C, 0x3F) + STUB_CAPTION + HEADER + rows(w, 0x40, 0x1F0) +
                                           PE_OUT_OF_WINDOW + "\n\n");
                 }},
        FileCase{"PeOffsetAllOnesNeitherWrapsNorOverruns",
                 [] { return with_pe_offset(0xFFFFFFFF); },
                 [](const std::string &f) {
                     std::string w = window_of(f);
                     return mz_pass(f, HEADER + rows(w, 0x1E, 0x3B) + pointer_line(0xFFFFFFFF) + HEADER +
                                           rows(w, 0x3C, 0x3F) + STUB_CAPTION + HEADER + rows(w, 0x40, 499) +
                                           PE_OUT_OF_WINDOW + "\n\n");
                 }},
        FileCase{"PeOffsetBelowTheStubGivesAnEmptyStub",
                 [] { return with_pe_offset(0x20); },
                 [](const std::string &f) {
                     std::string w = window_of(f);
                     return mz_pass(f, HEADER + rows(w, 0x1E, 0x3B) + pointer_line(0x20) + HEADER +
                                           rows(w, 0x3C, 0x3F) + STUB_CAPTION + HEADER + no_rows(0x40) +
                                           signature_part(w, 0x20) + "\n\n");
                 }},
        // The bytes up to the table end on a row boundary: a bare label.
        FileCase{"OneRelocationAt0x20",
                 [] { return with_fields(usual_pe(), {{0x06, 1}, {0x18, 0x20}, {0x20, 0x1234}}); },
                 [](const std::string &f) {
                     std::string w = window_of(f);
                     return mz_pass(f, HEADER + RELOC_ROW_START + "00 00 \n00000020: \n" +
                                           gbk("重定位项1：\n") + "00000020: 34 12 00 00 \n" + HEADER +
                                           rows(w, 0x24, 0x3B) + after_gap(w));
                 }},
        FileCase{"ThreeRelocationsEndingMidRow",
                 [] { return with_fields(usual_pe(), {{0x06, 3}, {0x18, 0x28}, {0x28, 0xAAAA}, {0x30, 0xBBBB}}); },
                 [](const std::string &f) {
                     std::string w = window_of(f);
                     return mz_pass(f, HEADER + RELOC_ROW_START + "00 00 \n" + rows(w, 0x20, 0x27) + "\n" +
                                           reloc_entries(w, 1, 3, 0x28) + HEADER + rows(w, 0x34, 0x3B) +
                                           after_gap(w));
                 }},
        // The entries run past 0x3C: no gap, and the regions after them are
        // taken from the cursor while e_lfanew is still read from 0x3C; the
        // signature is the one at e_lfanew, a PE's, not the bytes after
        // the cursor.
        FileCase{"RelocationsAcrossThePointer",
                 [] { return with_fields(usual_pe(), {{0x06, 2}, {0x18, 0x40}}); },
                 [](const std::string &f) {
                     std::string w = window_of(f);
                     return mz_pass(f, HEADER + RELOC_ROW_START + "00 00 \n" + rows(w, 0x20, 0x3F) +
                                           "\n00000040: \n" + reloc_entries(w, 1, 2, 0x40) + pointer_line(0xD0) +
                                           HEADER + rows(w, 0x48, 0x4B) + STUB_CAPTION + HEADER +
                                           rows(w, 0x4C, 0xDB) + signature_part(w, 0xD0) + "\n\n");
                 },
                 gbk("\n\nPE标识：") + std::string("PE\0\0\n", 5) + HEADER + "000000D0: 50 45 00 00 \n\n" + PROMPT},
        // A table that begins before 0x1E is shown from 0x1E on.
        FileCase{"RelocationTableAt0", [] { return with_fields(usual_pe(), {{0x06, 2}, {0x18, 0}}); },
                 two_relocations_from_0x1E},
        FileCase{"RelocationTableAt0x10", [] { return with_fields(usual_pe(), {{0x06, 2}, {0x18, 0x10}}); },
                 two_relocations_from_0x1E},
        // The last entry ends at 0x3A, 0x3B and 0x3C: a gap of one byte, a
        // gap of none (its header and empty row), and no gap.
        FileCase{"RelocationEndingAt0x3A",
                 [] { return with_fields(usual_pe(), {{0x06, 1}, {0x18, 0x37}}); },
                 [](const std::string &f) {
                     std::string w = window_of(f);
                     return mz_pass(f, HEADER + RELOC_ROW_START + "00 00 \n" + rows(w, 0x20, 0x36) + "\n" +
                                           reloc_entries(w, 1, 1, 0x37) + HEADER + rows(w, 0x3B, 0x3B) +
                                           after_gap(w));
                 }},
        FileCase{"RelocationEndingAt0x3B",
                 [] { return with_fields(usual_pe(), {{0x06, 1}, {0x18, 0x38}, {0x38, 0x3938}, {0x3A, 0x3B3A}}); },
                 [](const std::string &f) {
                     std::string w = window_of(f);
                     return mz_pass(f, HEADER + RELOC_ROW_START + "00 00 \n" + rows(w, 0x20, 0x37) + "\n" +
                                           reloc_entries(w, 1, 1, 0x38) + HEADER + no_rows(0x3C) + after_gap(w));
                 },
                 gbk("重定位项1：\n") + "00000030: " + std::string(24, ' ') + "38 39 3A 3B \n" + HEADER +
                     "00000030: " + std::string(36, ' ') + gbk("\n\nPE头指针：")},
        FileCase{"RelocationEndingAt0x3C",
                 [] { return with_fields(usual_pe(), {{0x06, 1}, {0x18, 0x39}, {0x38, 0x3938}, {0x3A, 0x3B3A}}); },
                 [](const std::string &f) {
                     std::string w = window_of(f);
                     return mz_pass(f, HEADER + RELOC_ROW_START + "00 00 \n" + rows(w, 0x20, 0x38) + "\n" +
                                           reloc_entries(w, 1, 1, 0x39) + pointer_line(0xD0) + HEADER +
                                           rows(w, 0x3D, 0x40) + STUB_CAPTION + HEADER + rows(w, 0x41, 0xD0) +
                                           signature_part(w, 0xD0) + "\n\n");
                 }},
        // 65535 entries: captions only while a byte is left to show.
        FileCase{"RelocationCountBeyondTheWindow",
                 [] { return with_fields(usual_pe(), {{0x06, 0xFFFF}, {0x18, 0x1E}}); },
                 [](const std::string &f) {
                     std::string w = window_of(f);
                     std::string walk = entries_to_the_windows_end(w);
                     return mz_pass(f, walk + pointer_line(0xD0) + HEADER + no_rows(0x1F4) + STUB_CAPTION +
                                           HEADER + no_rows(0x1F4) + signature_part(w, 0xD0) + "\n\n");
                 }},
        // The entries take the cursor to 499 and the signature stands in
        // the window's last four positions: it is still judged, there.
        FileCase{"RelocationsToTheWindowsEndWithTheSignatureInIt",
                 [] {
                     std::string f = with_fields(usual_pe(), {{0x06, 0xFFFF}, {0x18, 0x1E}});
                     put32(f, 0x3C, 0x1F0);
                     f.replace(0x1F0, 4, std::string("PE\0\0", 4));
                     return f;
                 },
                 [](const std::string &f) {
                     std::string w = window_of(f);
                     std::string walk = entries_to_the_windows_end(w);
                     return mz_pass(f, walk + pointer_line(0x1F0) + HEADER + no_rows(0x1F4) + STUB_CAPTION +
                                           HEADER + no_rows(0x1F4) + signature_part(w, 0x1F0) + "\n\n");
                 },
                 gbk("PE标识：") + std::string("PE\0\0\n", 5) + HEADER + "000001F0: 50 45 00 00 \n\n" + PROMPT},
        // The relocation table lies past the window: the block runs to its
        // end, and no entry gets a caption.
        FileCase{"RelocationTablePastTheWindow",
                 [] { return with_fields(usual_pe(), {{0x06, 1}, {0x18, 0x300}}); },
                 [](const std::string &f) {
                     std::string w = window_of(f);
                     return mz_pass(f, HEADER + RELOC_ROW_START + "00 00 \n" + rows(w, 0x20, 0x1F3) + "\n" +
                                           pointer_line(0xD0) + HEADER + no_rows(0x1F4) + STUB_CAPTION + HEADER +
                                           no_rows(0x1F4) + signature_part(w, 0xD0) + "\n\n");
                 }},
        // Two bytes: an MZ header whose every other field reads 0.
        FileCase{"OnlyTheSignature", [] { return std::string("MZ"); },
                 [](const std::string &f) {
                     return mz_pass(f, HEADER + rows(window_of(f), 0x1E, 0x3B) + NOT_PE + "\n\n");
                 }},
        FileCase{"ReversedSignature", [] { return std::string("ZM\x90\x00", 4); },
                 [](const std::string &f) { return not_mz_pass(f, "ZM"); }},
        FileCase{"FirstByteZero", [] { return std::string("\0Z", 2); },
                 [](const std::string &f) { return not_mz_pass(f, "  "); }},
        FileCase{"SecondByteZero", [] { return std::string("M\0Z", 3); },
                 [](const std::string &f) { return not_mz_pass(f, " M"); }},
        FileCase{"ControlBytesAtTheStart", [] { return std::string("\x1B[2J"); },
                 [](const std::string &f) { return not_mz_pass(f, ".["); }},
        FileCase{"UnitSeparatorAndSpace", [] { return std::string("\x1F\x20"); },
                 [](const std::string &f) { return not_mz_pass(f, ". "); }},
        FileCase{"DeleteAndTilde", [] { return std::string("\x7F~"); },
                 [](const std::string &f) { return not_mz_pass(f, ".~"); }},
        FileCase{"SpaceAndHighByte", [] { return std::string(" \x80"); },
                 [](const std::string &f) { return not_mz_pass(f, " \x80"); }},
        FileCase{"TextFileWithCrLf", [] { return std::string("hi\r\nthere\x1A more"); },
                 [](const std::string &f) { return not_mz_pass(f, "hi"); }},
        FileCase{"EmptyFile", [] { return std::string(); },
                 [](const std::string &f) { return not_mz_pass(f, "  "); }}),
    [](const testing::TestParamInfo<FileCase> &info) { return std::string(info.param.name); });

// The window holds the file as it is on disk: the stub's CR CR LF, the bytes
// at 459 to 499, and every byte after a CR LF or 0x1A keep their offsets.
TEST_F(Fixtures, WindowHoldsTheBytesOnDisk) {
    std::string file = usual_pe();
    write("a.exe", file);
    std::string out = run("a.exe\n");
    EXPECT_NE(out.find("00000070: 6D 6F 64 65 2E 0D 0D 0A 24 00 00 00 00 00 00 00 \n"), std::string::npos) << out;
    EXPECT_NE(out.find("00000100: 0D 0A 1A 0D 0A "), std::string::npos) << out;
    std::string last_row = "000001F0: " + cell(file, 496) + cell(file, 497) + cell(file, 498) + cell(file, 499);
    EXPECT_NE(out.find(last_row), std::string::npos) << out;
    EXPECT_NE(last_row, "000001F0: 00 00 00 00 ");
}

// ---- Paths as they come ----

// A file that delivers its bytes in parts (a named pipe, a process
// substitution such as <(cat a.exe)) still fills the window.
TEST_F(Fixtures, FileDeliveredInPartsIsReadWhole) {
    if (windows_build())
        GTEST_SKIP() << "no named pipes by path under Wine";
    std::string fifo = dir_ + "/parts.exe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string file = usual_pe();
    pid_t writer = fork();
    if (writer == 0) {
        int out = open(fifo.c_str(), O_WRONLY);
        ssize_t first = ::write(out, file.data(), 2);
        usleep(200000);
        ssize_t rest = ::write(out, file.data() + 2, file.size() - 2);
        _exit(first == 2 && rest == ssize_t(file.size() - 2) ? 0 : 1);
    }
    EXPECT_EQ(run("parts.exe\n"), mz_pass(file, usual_walk(window_of(file))) + END);
    int status = 0;
    waitpid(writer, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Each refused path: the message on standard output, why on standard error,
// and exit status 2 at the end.
TEST_F(Fixtures, PathsThatNameNoReadableFile) {
    ASSERT_EQ(mkdir((dir_ + "/folder").c_str(), 0700), 0);
    write("secret.exe", "MZ");
    ASSERT_EQ(chmod((dir_ + "/secret.exe").c_str(), 0), 0);
    // As root every file can be read, and Windows names a folder's failure
    // as access denied.
    bool root = geteuid() == 0;
    struct Case {
        std::string input, errors;
    } cases[] = {
        {"missing.exe\n", "mzinspect: missing.exe: No such file or directory\n"},
        {"folder\n", windows_build() ? "mzinspect: folder: Permission denied\n" : "mzinspect: folder: Is a directory\n"},
        {"secret.exe\n", root ? "" : "mzinspect: secret.exe: Permission denied\n"},
        {std::string("a\0b\n", 4), "mzinspect: a\\x00b: the path holds a zero byte\n"},
        // A control byte of a path is never written raw.
        {"\"new\x1b[31mname\"\n", windows_build() ? "mzinspect: new\\x1B[31mname: Invalid argument\n"
                                                 : "mzinspect: new\\x1B[31mname: No such file or directory\n"},
    };
    for (const Case &c : cases) {
        if (c.errors.empty())
            continue;
        int status = -1;
        EXPECT_EQ(run(c.input, &status), PROMPT + CANNOT_READ + END) << c.input;
        EXPECT_EQ(errors_, c.errors);
        EXPECT_EQ(status, 2);
    }
    std::string long_word(5000, 'a');
    EXPECT_EQ(run(long_word + "\n"), PROMPT + CANNOT_READ + END);
    EXPECT_EQ(errors_, "mzinspect: " + long_word.substr(0, 4095) + "...: File name too long\n");
    // Standard output first: in one file the reason follows the message.
    EXPECT_EQ(run("missing.exe short.exe\n", nullptr, true),
              PROMPT + CANNOT_READ + "mzinspect: missing.exe: No such file or directory\n" + PROMPT + CANNOT_READ +
                  "mzinspect: short.exe: No such file or directory\n" + END);
    write("short.exe", "ZM");
    int status = -1;
    run("short.exe\n", &status);
    EXPECT_EQ(errors_, "");
    EXPECT_EQ(status, 0);
}

TEST_F(Fixtures, SeveralWordsOnOneLineGiveOnePassEach) {
    EXPECT_EQ(run("a.exe b.exe\n"), PROMPT + CANNOT_READ + PROMPT + CANNOT_READ + END);
    write("my file.exe", "MZ");
    write("my", "ZM");
    write("file.exe", "MZ");
    EXPECT_EQ(run("  my file.exe\t\r\n"), not_mz_pass("ZM", "ZM") + mz_pass("MZ", HEADER + rows(window_of("MZ"), 0x1E, 0x3B) + NOT_PE + "\n\n") + END);
}

// A short file after a long one shows zeros, not the long file's bytes.
TEST_F(Fixtures, EachPassDependsOnItsFileAlone) {
    write("long.exe", usual_pe());
    write("short", "ZM");
    EXPECT_EQ(run("long.exe short\n"), mz_pass(usual_pe(), usual_walk(window_of(usual_pe()))) + not_mz_pass("ZM", "ZM") + END);
}

// A path of 4095 bytes is read whole; one more byte makes the word unusable,
// and it is never cut back to the 4095 bytes that name a file.
TEST_F(Fixtures, LongWordsAreReadWholeOrRefusedWhole) {
    if (windows_build())
        GTEST_SKIP() << "Windows paths are far shorter than 4095 bytes";
    std::string path;
    while (path.size() + 201 < 4095 - 10) {
        path += std::string(200, 'd') + "/";
        ASSERT_EQ(mkdir((dir_ + "/" + path).c_str(), 0700), 0);
    }
    path += std::string(4095 - path.size(), 'f');
    ASSERT_EQ(path.size(), 4095u);
    // Relative to the folder: with the folder's name in front the path
    // would be too long for the system.
    int folder = open(dir_.c_str(), O_RDONLY | O_DIRECTORY);
    int file = openat(folder, path.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(file, 0);
    ASSERT_EQ(::write(file, "ZM", 2), 2);
    close(file);
    close(folder);
    EXPECT_EQ(run(path + "\n"), not_mz_pass("ZM", "ZM") + END);
    EXPECT_EQ(run(path + "X next\n"), PROMPT + CANNOT_READ + PROMPT + CANNOT_READ + END);
    EXPECT_EQ(run("'" + path + "'\n"), not_mz_pass("ZM", "ZM") + END);
    EXPECT_EQ(run("'" + path + "X' next\n"), PROMPT + CANNOT_READ + PROMPT + CANNOT_READ + END);
}

// Drive-letter paths with backslashes; Wine maps the Unix root to Z:.
TEST_F(Fixtures, WindowsPathForms) {
    if (!windows_build())
        GTEST_SKIP() << "for the Windows build";
    std::string windows_dir = "Z:" + dir_;
    for (char &c : windows_dir)
        if (c == '/')
            c = '\\';
    write("short.exe", "ZM");
    ASSERT_EQ(mkdir((dir_ + "/folder").c_str(), 0700), 0);
    EXPECT_EQ(run(windows_dir + "\\short.exe " + windows_dir + "\\folder " + windows_dir + "\\none.exe\n"),
              not_mz_pass("ZM", "ZM") + PROMPT + CANNOT_READ + PROMPT + CANNOT_READ + END);
}

// Each report and prompt reaches the user before the program waits for the
// next path, as a script that writes one path and waits for the report sees.
TEST_F(Fixtures, PromptIsWrittenBeforeEachRead) {
    std::string file = usual_pe();
    write("a.exe", file);
    int to_child[2], from_child[2];
    ASSERT_EQ(pipe2(to_child, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(from_child, O_CLOEXEC), 0);
    pid_t pid = start_program(dir_, to_child[0], from_child[1]);
    close(to_child[0]);
    close(from_child[1]);
    auto read_until = [&](const std::string &expected) {
        std::string want = as_written(expected), seen;
        while (seen.size() < want.size()) {
            pollfd p{from_child[0], POLLIN, 0};
            if (poll(&p, 1, 30000) != 1)
                break;
            char buffer[256];
            ssize_t n = ::read(from_child[0], buffer, sizeof buffer);
            if (n <= 0)
                break;
            seen.append(buffer, size_t(n));
        }
        EXPECT_EQ(seen, want);
    };
    read_until(PROMPT);
    ASSERT_EQ(::write(to_child[1], "missing\n", 8), 8);
    read_until(CANNOT_READ + PROMPT);
    ASSERT_EQ(::write(to_child[1], "a.exe\n", 6), 6);
    read_until(mz_pass(file, usual_walk(window_of(file))).substr(PROMPT.size()) + PROMPT);
    close(to_child[1]);
    read_until("\n");
    close(from_child[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // "missing" could not be read.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2);
}

struct InputCase {
    const char *name;
    std::string input;
    std::string expected;
    // Standard error: why each refused word could not be read, named by
    // its own bytes.
    std::string errors = "";
    Source source = Source::File;
    // The exit status; -1: 2 where a word is refused, else 0.
    int status = -1;
};

void PrintTo(const InputCase &c, std::ostream *os) { *os << c.name; }

class StandardInput : public Fixtures, public testing::WithParamInterface<InputCase> {};

std::string refused(const std::string &shown, const char *reason) {
    return "mzinspect: " + shown + ": " + reason + "\n";
}
const char *const NO_SUCH_FILE = "No such file or directory";
// Windows allows no double quote in a name.
const char *const NO_SUCH_QUOTED = windows_build() ? "Invalid argument" : NO_SUCH_FILE;
const char *const TOO_LONG = "File name too long";
const char *const ZERO_BYTE = "the path holds a zero byte";

// The fixture folder holds "short", a two-byte file beginning Z M, and
// "my short", one beginning Q Z.
TEST_P(StandardInput, GivesOnePassPerWord) {
    const InputCase &c = GetParam();
    if (windows_build() && c.source != Source::File)
        GTEST_SKIP() << "the Windows runtime under Wine has no non-blocking pipes, folders or closed descriptors "
                        "as standard input";
    write("short", "ZM");
    write("my short", "QZ");
    write("it's short", "QZ");
    int status = -1;
    EXPECT_EQ(run(c.input, &status, false, c.source), c.expected + END);
    EXPECT_EQ(status, c.status >= 0 ? c.status : c.expected.find(CANNOT_READ) == std::string::npos ? 0 : 2);
    EXPECT_EQ(errors_, c.errors);
}

const std::string SHORT_PASS = not_mz_pass("ZM", "ZM");
const std::string MY_SHORT_PASS = not_mz_pass("QZ", "QZ");
const std::string REFUSED = PROMPT + CANNOT_READ;

INSTANTIATE_TEST_SUITE_P(
    Streams, StandardInput,
    testing::Values(
        InputCase{"TabsAndCrLfLineEnds", "\tshort\t\tshort\r\n\r\nshort\r\n", SHORT_PASS + SHORT_PASS + SHORT_PASS},
        InputCase{"VerticalTabAndFormFeed", "short\vshort\fshort\n", SHORT_PASS + SHORT_PASS + SHORT_PASS},
        // A word too long to store is named by its first bytes, marked as cut.
        InputCase{"TenMiBWithNoWhiteSpace", std::string(10 << 20, 'a') + "\nshort\n", PROMPT + CANNOT_READ + SHORT_PASS,
                  refused(std::string(4095, 'a') + "...", TOO_LONG)},
        InputCase{"ZeroBytesBetweenWords", std::string("short \0\0 short\n", 15), SHORT_PASS + PROMPT + CANNOT_READ + SHORT_PASS,
                  refused("\\x00\\x00", ZERO_BYTE)},
        // A zero byte cuts no word short: "short" names a file, this word
        // does not, and the message names the whole word.
        InputCase{"WordHoldingAZeroByte", std::string("short\0y\n", 8), PROMPT + CANNOT_READ,
                  refused("short\\x00y", ZERO_BYTE)},
        InputCase{"EndsMidWord", "short\nshort", SHORT_PASS + SHORT_PASS},
        InputCase{"Empty", "", ""},
        // A quote and the same quote later on the line enclose one path.
        InputCase{"DoubleQuotedPathWithASpace", "\"my short\"\n", MY_SHORT_PASS},
        InputCase{"SingleQuotedAsDragAndDropPastesIt", "'my short' \n", MY_SHORT_PASS},
        // As a VTE terminal drops a name holding an apostrophe.
        InputCase{"ApostropheWrittenAsAShellWritesIt", "'it'\\''s short' short\n", MY_SHORT_PASS + SHORT_PASS},
        InputCase{"ApostropheInATooLongPath", "'" + std::string(4094, 'a') + "'\\''b' short\n", REFUSED + SHORT_PASS,
                  refused(std::string(4094, 'a') + "'...", TOO_LONG)},
        InputCase{"ApostropheEscapeOnlyInSingleQuotes", "\"it'\\''s short\"\n", REFUSED,
                  refused("it'\\''s short", NO_SUCH_FILE)},
        InputCase{"ClosingQuoteEndsTheWord", "\"short\"short \"my short\"short\n",
                  SHORT_PASS + SHORT_PASS + MY_SHORT_PASS + SHORT_PASS},
        InputCase{"NoClosingQuoteOnTheLine", "\"my short\nshort\"\n", REFUSED + SHORT_PASS + REFUSED,
                  refused("\"my", NO_SUCH_QUOTED) + refused("short\"", NO_SUCH_QUOTED)},
        InputCase{"OtherQuoteDoesNotClose", "\"my short'\n", REFUSED + REFUSED,
                  refused("\"my", NO_SUCH_QUOTED) + refused("short'", NO_SUCH_FILE)},
        InputCase{"QuoteInsideAWordIsPartOfIt", "sh\"ort\" short\n", REFUSED + SHORT_PASS,
                  refused("sh\"ort\"", NO_SUCH_QUOTED)},
        InputCase{"EmptyQuotes", "\"\" short\n", REFUSED + SHORT_PASS, refused("", NO_SUCH_FILE)},
        InputCase{"QuotedZeroByte", std::string("'my\0short' short\n", 17), REFUSED + SHORT_PASS,
                  refused("my\\x00short", ZERO_BYTE)},
        InputCase{"QuotedPathTooLongToLookAcross", "\"" + std::string(5000, 'a') + " short\" short\n",
                  REFUSED + SHORT_PASS, refused(std::string(4095, 'a') + "...", TOO_LONG)},
        InputCase{"QuotedPathTooLongEndsWithItsLine", "\"" + std::string(5000, 'a') + " short\nshort\n",
                  REFUSED + SHORT_PASS, refused(std::string(4095, 'a') + "...", TOO_LONG)},
        // No message holds bytes of an earlier word, or of memory not written.
        InputCase{"QuotedPathTooLongAfterAnotherWord", "xy \"" + std::string(4096, 'q') + "\"\n", REFUSED + REFUSED,
                  refused("xy", NO_SUCH_FILE) + refused(std::string(4095, 'q') + "...", TOO_LONG)},
        InputCase{"QuotedPathOfQuotesTooLong", "\"" + std::string(4096, '\'') + "\"\n", REFUSED,
                  refused(std::string(4095, '\'') + "...", TOO_LONG)},
        InputCase{"OnlyWhiteSpace", " \t\r\n\n  ", ""},
        // A pipe that has no bytes yet is waited for, never taken for the
        // end: every line is inspected.
        InputCase{"SlowNonBlockingPipe", "short\nshort\n\"my short\"\nnosuch\nshort\n",
                  SHORT_PASS + SHORT_PASS + MY_SHORT_PASS + REFUSED + SHORT_PASS, refused("nosuch", NO_SUCH_FILE),
                  Source::SlowNonBlockingPipe},
        // A standard input that cannot be read is named, as cat names it,
        // and is no clean end: status 1.
        InputCase{"FolderAsStandardInput", "", "", "mzinspect: standard input: Is a directory\n", Source::Folder, 1},
        InputCase{"ClosedStandardInput", "", "", "mzinspect: standard input: Bad file descriptor\n", Source::Closed, 1}),
    [](const testing::TestParamInfo<InputCase> &info) { return std::string(info.param.name); });

// Nobody reads the output any more: the program must stop, even on a stream
// of paths that never ends, and even when a write does not kill it.
TEST_F(Fixtures, StopsWhenStandardOutputIsClosed) {
    write("a.exe", usual_pe());
    signal(SIGPIPE, SIG_IGN);
    for (bool ignore_sigpipe : {false, true}) {
        int to_child[2], from_child[2];
        ASSERT_EQ(pipe2(to_child, O_CLOEXEC), 0);
        ASSERT_EQ(pipe2(from_child, O_CLOEXEC), 0);
        pid_t pid = start_program(dir_, to_child[0], from_child[1], ignore_sigpipe);
        close(to_child[0]);
        close(from_child[1]);
        std::string paths;
        for (int i = 0; i < 100; ++i)
            paths += "a.exe\n";
        ASSERT_EQ(::write(to_child[1], paths.data(), paths.size()), ssize_t(paths.size()));
        // Read the first 100 bytes, as head -c 100 does, and close.
        char first[100];
        size_t got = 0;
        while (got < sizeof first) {
            ssize_t n = ::read(from_child[0], first + got, sizeof first - got);
            if (n <= 0)
                break;
            got += size_t(n);
        }
        EXPECT_EQ(got, sizeof first);
        close(from_child[0]);
        // Paths go on until the program has gone.
        while (::write(to_child[1], paths.data(), paths.size()) > 0) {
        }
        close(to_child[1]);
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status;
    }
    signal(SIGPIPE, SIG_DFL);
}

// A write that really fails is named once, as the standard tools name it,
// and the status is 1.
TEST_F(Fixtures, AFailedWriteIsNamed) {
    write("a.exe", usual_pe());
    write(".input", "a.exe\na.exe\n");
    struct Case {
        const char *output;
        std::string errors;
    } cases[] = {
        {"/dev/full", "mzinspect: write error: No space left on device\n"},
        {nullptr, "mzinspect: write error: Bad file descriptor\n"},
    };
    for (const Case &c : cases) {
        if (windows_build() && c.output == nullptr)
            continue;  // Wine gives a closed standard output a console of its own
        int in = open((dir_ + "/.input").c_str(), O_RDONLY | O_CLOEXEC);
        int out = c.output != nullptr ? open(c.output, O_WRONLY | O_CLOEXEC) : -1;
        std::string errors_path = dir_ + "/.errors";
        int errors = open(errors_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        pid_t pid = start_program(dir_, in, out, false, errors);
        close(in);
        if (out >= 0)
            close(out);
        close(errors);
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << c.errors << "status " << status;
        std::string shown = slurp_file(errors_path);
        EXPECT_EQ(windows_build() ? from_crlf(shown) : shown, c.errors);
    }
}

// Standard output a pipe left non-blocking by a parent (the flag belongs to
// the pipe, so every process that shares it gets it), read late: the writes
// wait for the reader, and nothing is lost.
TEST_F(Fixtures, NonBlockingOutputLosesNothing) {
    if (windows_build())
        GTEST_SKIP() << "no non-blocking pipes in the Windows runtime";
    write("short", "ZM");
    std::string input, expected;
    for (int i = 0; i < 200; ++i) {
        input += i % 7 == 3 ? "missing\n" : "short\n";
        expected += i % 7 == 3 ? PROMPT + CANNOT_READ : not_mz_pass("ZM", "ZM");
    }
    write(".input", input);
    for (int trial = 0; trial < 5; ++trial) {
        int in = open((dir_ + "/.input").c_str(), O_RDONLY | O_CLOEXEC);
        int from_child[2];
        ASSERT_EQ(pipe2(from_child, O_CLOEXEC), 0);
        ASSERT_EQ(fcntl(from_child[1], F_SETFL, O_NONBLOCK), 0);
        int devnull = open("/dev/null", O_WRONLY | O_CLOEXEC);
        pid_t pid = start_program(dir_, in, from_child[1], false, devnull);
        close(in);
        close(devnull);
        close(from_child[1]);
        usleep(50000);
        std::string seen;
        for (;;) {
            pollfd p{from_child[0], POLLIN, 0};
            if (poll(&p, 1, 30000) != 1)
                break;
            char buffer[65536];
            ssize_t n = ::read(from_child[0], buffer, sizeof buffer);
            if (n <= 0)
                break;
            seen.append(buffer, size_t(n));
        }
        close(from_child[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_EQ(seen.size(), (expected + END).size()) << "trial " << trial;
        EXPECT_TRUE(seen == expected + END) << "trial " << trial;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << "trial " << trial << ", status " << status;
    }
}

// A file that holds bytes already, written on at its end (>>) or where an
// earlier command left off ({ echo; mzinspect; } > file): the reports of a
// batch of many buffers, with standard input read in several parts, follow
// those bytes whole, and the bytes before are left as they were.
TEST_F(Fixtures, OutputFileWrittenOnFromWhereItStands) {
    write("a.exe", usual_pe());
    write("short", "ZM");
    // Each path padded with spaces, so that the input outgrows one read
    // (12 KiB) in a few hundred passes.
    std::string input, expected, padding(40, ' ');
    for (int i = 0; i < 400; ++i) {
        input += (i % 3 == 0 ? "short" : "a.exe") + padding + "\n";
        expected += i % 3 == 0 ? not_mz_pass("ZM", "ZM") : mz_pass(usual_pe(), usual_walk(window_of(usual_pe())));
    }
    expected = as_written(expected + END);
    write(".input", input);
    const std::string before(70001, 'x');
    struct Opening {
        const char *name;
        std::string before;
        int flags;
        off_t offset;
    };
    for (const Opening &o : {Opening{"a new file", "", O_TRUNC, 0}, Opening{"appended to", before, O_APPEND, 0},
                             Opening{"at its end", before, 0, off_t(before.size())},
                             Opening{"at 1000 of its bytes", before, 0, 1000}}) {
        std::string out_path = dir_ + "/.output";
        write(".output", o.before);
        int out = open(out_path.c_str(), O_WRONLY | O_CLOEXEC | o.flags);
        ASSERT_GE(out, 0);
        ASSERT_EQ(lseek(out, o.offset, SEEK_SET), o.offset);
        int in = open((dir_ + "/.input").c_str(), O_RDONLY | O_CLOEXEC);
        pid_t pid = start_program(dir_, in, out);
        close(in);
        close(out);
        int status = -1;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << o.name << ": status " << status;
        std::string kept = o.flags == O_APPEND ? o.before : o.before.substr(0, size_t(o.offset));
        std::string file = slurp_file(out_path);
        EXPECT_EQ(file.size(), kept.size() + expected.size()) << o.name;
        EXPECT_TRUE(file == kept + expected) << o.name;
    }
}

}  // namespace
