// The platform's output where a pass outgrows its buffer: everything
// arrives, in order, and at a terminal a GBK character that the buffer's end
// cuts in two still converts whole.
#include <gtest/gtest.h>

#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "captured_output.h"
#include "output.h"
#include "platform.h"

namespace {

constexpr size_t BUFFER_SIZE = 1 << 16;

TEST(Output, TextsBeyondTheBufferArriveInOrder) {
    std::string out = captured([] {
        // Six bytes that fill the buffer exactly, then more after it.
        print_bytes(std::string(BUFFER_SIZE - 6, 'a').data(), BUFFER_SIZE - 6);
        print_hex(0xABCD, 4);
        print_text("|\n");
        print_hex(0x1234ABCD, 8);
        print_text("|");
        print_decimal(65535);
        print_text("\n");
        print_bytes(std::string(BUFFER_SIZE + 10, 'b').data(), BUFFER_SIZE + 10);
        print_text("last\n");
    });
    EXPECT_EQ(out, std::string(BUFFER_SIZE - 6, 'a') + "ABCD|\n1234ABCD|65535\n" + std::string(BUFFER_SIZE + 10, 'b') +
                       "last\n");
}

TEST(Output, DecimalNumbersAtEachNumberOfDigits) {
    const unsigned values[] = {0, 7, 10, 99, 100, 999, 1000, 65535, 100000, 4294967295u};
    std::string expected;
    for (unsigned value : values)
        expected += std::to_string(value) + "|";
    std::string out = captured([&] {
        for (unsigned value : values) {
            print_decimal(value);
            print_text("|");
        }
    });
    EXPECT_EQ(out, expected);
}

// In a child with a pseudo-terminal as standard output and the locale
// given, so that the conversion it sets up stays there.
std::string shown_on_a_terminal(void (*print)(), const char *locale = "C.UTF-8") {
    int master = -1;
    pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
        setenv("LC_ALL", locale, 1);
        setenv("TERM", "dumb", 1);
        use_console(start_console());
        print();
        flush_output();
        _exit(0);
    }
    std::string shown;
    char block[4096];
    for (ssize_t n; (n = read(master, block, sizeof block)) > 0;)
        shown.append(block, size_t(n));
    close(master);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    return shown;
}

TEST(TerminalOutput, CharacterCutByTheBuffersEndConvertsWhole) {
    // "地", B5 D8 in GBK, with its first byte the buffer's last.
    std::string shown = shown_on_a_terminal([] {
        print_bytes(std::string(BUFFER_SIZE - 1, 'a').data(), BUFFER_SIZE - 1);
        print_text("\xB5\xD8\n");
    });
    EXPECT_EQ(shown, std::string(BUFFER_SIZE - 1, 'a') + "\xE5\x9C\xB0\r\n");
}

TEST(TerminalOutput, BytesThatAreNotGbkShowAsDots) {
    // 0xFF is never GBK; 0x81 needs a second byte of 0x40 to 0xFE.
    std::string shown = shown_on_a_terminal([] { print_text("\xFF|\x81 |\xB5\xD8\n"); });
    EXPECT_EQ(shown, ".|. |\xE5\x9C\xB0\r\n");
}

TEST(TerminalOutput, CharactersTheTerminalLacksShowAQuestionMarkAColumn) {
    // "地址：" in a terminal without a locale (ASCII): two columns each.
    std::string shown = shown_on_a_terminal([] { print_text("\xB5\xD8\xD6\xB7\xA3\xBA|\xFF\n"); }, "C");
    EXPECT_EQ(shown, "??????|.\r\n");
}

}  // namespace
