// A helper of the Windows console tests: runs a command in this console, as
// cmd.exe runs one, outlives the Ctrl-C or Ctrl-Break that ends it, and then
// prints the console's text attributes before and after, so that a test can
// see what the command left the console with.
//
// Usage: console_attributes_probe [--attributes HEX] [--cells FILE] COMMAND-LINE
// (standard input goes to the command; --attributes sets the console's
// text attributes first, as `color 1E` does in cmd.exe; --cells writes the
// console's buffer, as the command left it, to FILE: a line a row, each
// cell's attributes in four hexadecimal digits, a tab, and the row's
// characters a cell each, in UTF-8)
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

// The buffer's cells, read back from the console itself: what a terminal
// draws of them is the terminal's palette, not the console's attributes.
bool write_cells(HANDLE output, const wchar_t *path) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    FILE *file = _wfopen(path, L"wb");
    if (file == nullptr || !GetConsoleScreenBufferInfo(output, &info))
        return false;
    SHORT width = info.dwSize.X;
    static CHAR_INFO row[1024];
    static char text[4 * 1024];
    if (width > 1024)
        width = 1024;
    for (SHORT y = 0; y < info.dwSize.Y; ++y) {
        SMALL_RECT area{0, y, SHORT(width - 1), y};
        if (!ReadConsoleOutputW(output, row, COORD{width, 1}, COORD{0, 0}, &area))
            return false;
        for (SHORT x = 0; x < width; ++x)
            std::fprintf(file, "%04X", unsigned(row[x].Attributes));
        std::fputc('\t', file);
        for (SHORT x = 0; x < width; ++x) {
            wchar_t cell = row[x].Char.UnicodeChar == 0 ? L' ' : row[x].Char.UnicodeChar;
            int length = WideCharToMultiByte(CP_UTF8, 0, &cell, 1, text, sizeof text, nullptr, nullptr);
            std::fwrite(text, 1, std::size_t(length > 0 ? length : 0), file);
        }
        std::fputc('\n', file);
    }
    return std::fclose(file) == 0;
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
    // The file's name, as one word of the command line (no quotes).
    static wchar_t cells[1024];
    if (std::wcsncmp(command, L"--cells ", 8) == 0) {
        const wchar_t *name = command + 8, *end = after_word(command + 8);
        std::size_t length = std::size_t(end - name);
        while (length > 0 && (name[length - 1] == L' ' || name[length - 1] == L'\t'))
            --length;
        if (length >= 1024)
            length = 1023;
        std::wmemcpy(cells, name, length);
        cells[length] = L'\0';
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
    if (cells[0] != L'\0' && !write_cells(output, cells)) {
        std::fprintf(stderr, "console_attributes_probe: cannot write the cells (error %lu)\n", GetLastError());
        return 2;
    }
    std::printf("\nattributes before %04X after %04X, status %08lX\n", unsigned(before.wAttributes),
                unsigned(after.wAttributes), status);
    return 0;
}
