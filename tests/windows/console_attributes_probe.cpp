// A helper of the Windows console tests: runs a command in this console, as
// cmd.exe runs one, outlives the Ctrl-C or Ctrl-Break that ends it, and then
// prints the console's text attributes before and after, so that a test can
// see what the command left the console with.
//
// Usage: console_attributes_probe [--attributes HEX] COMMAND-LINE
// (standard input goes to the command; --attributes sets the console's
// text attributes first, as `color 1E` does in cmd.exe)
#include <windows.h>

#include <cstdio>
#include <cwchar>

namespace {

BOOL WINAPI outlive(DWORD) {
    return TRUE;  // the command gets the event too, and ends by it
}

// The command line after its first word, as cmd.exe splits words.
wchar_t *after_word(wchar_t *line) {
    bool quoted = false;
    for (; *line != L'\0' && (quoted || (*line != L' ' && *line != L'\t')); ++line)
        if (*line == L'"')
            quoted = !quoted;
    while (*line == L' ' || *line == L'\t')
        ++line;
    return line;
}

}  // namespace

int main() {
    SetConsoleCtrlHandler(outlive, TRUE);
    HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    wchar_t *command = after_word(GetCommandLineW());
    if (std::wcsncmp(command, L"--attributes ", 13) == 0) {
        SetConsoleTextAttribute(output, WORD(std::wcstoul(command + 13, nullptr, 16)));
        command = after_word(after_word(command));
    }
    CONSOLE_SCREEN_BUFFER_INFO before{}, after{};
    if (!GetConsoleScreenBufferInfo(output, &before)) {
        std::fprintf(stderr, "console_attributes_probe: standard output is no console\n");
        return 2;
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = output;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &process)) {
        std::fprintf(stderr, "console_attributes_probe: cannot start the command (error %lu)\n", GetLastError());
        return 2;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(process.hProcess, &status);
    GetConsoleScreenBufferInfo(output, &after);
    std::printf("\nattributes before %04X after %04X, status %08lX\n", unsigned(before.wAttributes),
                unsigned(after.wAttributes), status);
    return 0;
}
