// The platform on Windows. At a console (GetConsoleMode succeeds) the output
// is converted from GBK to UTF-16 and written with WriteConsoleW
// (console_painting.h), and lines are read with ReadConsoleW
// (console_input.cpp, tab_completion.h) and handed on as UTF-8, so that any
// character shows and can be typed whatever the code pages. Redirected
// streams keep plain byte I/O in the runtime's text mode
// (console_files.cpp). Here: what the console is found to be at start, and
// the way it is left.
#include <windows.h>

#include <cstdlib>

#include "console_colours.h"
#include "console_events.h"
#include "console_painting.h"
#include "console_text.h"
#include "platform.h"

namespace {

// What start_console learnt, handed to the core.
ConsoleTraits console;

// Each style's attributes on the console found: contrast judged in the
// console's own colour table as it reports it.
void choose_console_colours(HANDLE out, WORD found, WORD chosen[STYLE_COUNT]) {
    ConsoleRgb reported[16] = {}, table[16];
    CONSOLE_SCREEN_BUFFER_INFOEX info{};
    info.cbSize = sizeof info;
    if (GetConsoleScreenBufferInfoEx(out, &info))
        for (int i = 0; i < 16; ++i)
            reported[i] = ConsoleRgb(info.ColorTable[i]);
    judged_table(reported, table);
    std::uint16_t attributes[STYLE_COUNT];
    choose_attributes(table, found, attributes);
    for (int i = 0; i < STYLE_COUNT; ++i)
        chosen[i] = attributes[i];
}

// Colours where the console takes the terminal's sequences (Windows 10 and
// later), else through its attributes. MZINSPECT_LEGACY_CONSOLE makes a
// console that takes them be taken for one that refuses them, so that the
// tests can show the older consoles' way.
void start_colours(HANDLE out, DWORD mode) {
    console.colours = !colour_refused();
    if (!console.colours)
        return;
    const char *legacy = std::getenv("MZINSPECT_LEGACY_CONSOLE");
    bool refused = legacy != nullptr && legacy[0] == '1';
    if (!refused && SetConsoleMode(out, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) {
        start_sequences();
        return;
    }
    CONSOLE_SCREEN_BUFFER_INFO info;
    console.colours = GetConsoleScreenBufferInfo(out, &info) != 0;
    if (!console.colours)
        return;
    WORD found = info.wAttributes, chosen[STYLE_COUNT];
    choose_console_colours(out, found, chosen);
    start_painting(found, info.dwSize.X > 0 ? info.dwSize.X : 80, info.dwSize.Y > 2 ? info.dwSize.Y : 25, chosen);
    // The core's sequences only name the styles here, each its own; the
    // attributes are the painting's.
    console.dark_background = (found & 0xF0) == 0;
    console.colours_only = !console.dark_background;
}

}  // namespace

ConsoleTraits start_console() {
    DWORD mode = 0;
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (GetConsoleMode(out, &mode)) {
        console_output = out;
        start_colours(out, mode);
    }
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    if (GetConsoleMode(in, &mode))
        console_input = in;
    HANDLE errors = GetStdHandle(STD_ERROR_HANDLE);
    if (GetConsoleMode(errors, &mode))
        console_errors = errors;
    start_console_events(console_output != nullptr || console_input != nullptr);
    return console;
}

void stop_console() {
    if (painting())
        SetConsoleTextAttribute(console_output, attributes_found());
}

bool write_pass(const char *text, std::size_t length, std::size_t *taken) {
    if (console_output != nullptr)
        return write_to_console(text, length, taken);
    *taken = length;
    return write_raw(1, text, length);
}
