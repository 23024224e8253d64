// The platform on Windows. At a console (GetConsoleMode succeeds) the output
// is converted from GBK to UTF-16 and written with WriteConsoleW, and lines
// are read with ReadConsoleW (tab_completion.h) and handed on as UTF-8, so
// that any character shows and can be typed whatever the code pages.
// Redirected streams keep plain byte I/O in the runtime's text mode.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <iterator>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "console_text.h"
#include "disguising.h"
#include "gbk.h"
#include "output.h"
#include "platform.h"
#include "tab_completion.h"

namespace {

// The column the console's cursor is at, for expanding tabs.
int console_column = 0;

// A console that takes no terminal sequences (Windows 7 and 8.1, the
// legacy console of Windows 10) is coloured through its text attributes:
// the styles' sequences are turned into them as they are written. The
// attributes found at start come back on every way out.
bool styles_by_attributes = false;
WORD found_attributes = 0;

// What start_console learnt, kept here for the writes, and handed to the
// core.
ConsoleTraits console;

// Where the background found is not black (colours_only): for each of the
// console's sixteen colours, the one written for it: itself where it reads
// on that background (a contrast of 3:1 or more, as WCAG reckons it, in
// the console's own colour table) and is not the colour of the text found,
// else one of those that the palette of colours only leaves free (white,
// bright white, bright blue, blue, red, black) that reads and stands for no
// other, else its other brightness.
WORD shown_colour[16];

double luminance(COLORREF colour) {
    double value = 0;
    const double weights[3] = {0.2126, 0.7152, 0.0722};
    for (int channel = 0; channel < 3; ++channel) {
        double c = ((colour >> (8 * channel)) & 0xFF) / 255.0;
        c = c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        value += weights[channel] * c;
    }
    return value;
}

double contrast(COLORREF a, COLORREF b) {
    double x = luminance(a), y = luminance(b);
    return x > y ? (x + 0.05) / (y + 0.05) : (y + 0.05) / (x + 0.05);
}

void choose_shown_colours(HANDLE console) {
    // Windows' own table, where the console does not say.
    COLORREF table[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
                          0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    CONSOLE_SCREEN_BUFFER_INFOEX info{};
    info.cbSize = sizeof info;
    // (Wine's console says, but with every colour black.)
    if (GetConsoleScreenBufferInfoEx(console, &info) && info.ColorTable[0] != info.ColorTable[15])
        std::memcpy(table, info.ColorTable, sizeof table);
    COLORREF background = table[(found_attributes >> 4) & 0x0F];
    // The text's own colour is taken too: a region in it would not show.
    int text_colour = found_attributes & 0x0F;
    auto reads = [&](int colour) { return colour != text_colour && contrast(table[colour], background) >= 3.0; };
    const int free_colours[] = {7, 15, 9, 1, 4, 0};
    bool taken[16] = {};
    for (int colour = 0; colour < 16; ++colour) {
        shown_colour[colour] = WORD(colour);
        // The free ones stand for themselves; no style asks for them.
        if (std::find(std::begin(free_colours), std::end(free_colours), colour) != std::end(free_colours))
            continue;
        int chosen = reads(colour) ? colour : -1;
        for (int free : free_colours)
            if (chosen < 0 && reads(free) && !taken[free])
                chosen = free;
        if (chosen < 0)
            chosen = colour ^ 8;
        shown_colour[colour] = WORD(chosen);
        if (chosen != colour)
            taken[chosen] = true;
    }
}

// The attributes of an SGR sequence's parameters (ESC [ ... m), from the
// attributes found: 0 (or none) resets, 1 makes the colour bright, 2 takes
// the light away, 30 to 37 are the eight colours and 90 to 97 the bright
// ones (in the ANSI order: red is 1, blue 4; the console's bits run the
// other way).
WORD attributes_of(const char *parameters, std::size_t length) {
    WORD attributes = found_attributes;
    bool coloured = false;
    int number = 0;
    for (std::size_t i = 0; i <= length; ++i) {
        if (i < length && parameters[i] >= '0' && parameters[i] <= '9') {
            number = number * 10 + (parameters[i] - '0');
            continue;
        }
        if (number == 0) {
            attributes = found_attributes;
        } else if (number == 1) {
            attributes |= FOREGROUND_INTENSITY;
        } else if (number == 2) {
            attributes = WORD((attributes & ~0x0F) | FOREGROUND_INTENSITY);
        } else if ((number >= 30 && number <= 37) || (number >= 90 && number <= 97)) {
            int ansi = number % 10;
            WORD colour = WORD((ansi & 1 ? FOREGROUND_RED : 0) | (ansi & 2 ? FOREGROUND_GREEN : 0) |
                               (ansi & 4 ? FOREGROUND_BLUE : 0) | (number >= 90 ? FOREGROUND_INTENSITY : 0));
            // (With colours only, 30 to 37 are the dark ones, whatever the
            // brightness of the text found.)
            WORD kept = number >= 90 || console.colours_only
                            ? WORD(~0x0F)
                            : WORD(~(FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE));
            attributes = WORD((attributes & kept) | colour);
            coloured = true;
        }
        number = 0;
    }
    if (coloured && console.colours_only)
        attributes = WORD((attributes & ~0x0F) | shown_colour[attributes & 0x0F]);
    return attributes;
}

// The console's events (Ctrl-C, Ctrl-Break, its closing) are handled in a
// thread of their own while the program may still be writing a pass, and
// the program goes on writing until the console ends it. So a pass's text
// and its styles go out under this lock; the handler says that the event
// came, which stops the writing at its next change of style, and takes the
// lock before it ends the colour (the found attributes put back, or the
// sequence cut short ended with CAN and SGR 0), so that the next program's
// text is in the console's own colours. It waits half a second at most,
// for a write that the console holds (while text is selected, say) must
// not keep Ctrl-C from ending the program. Ctrl-C and Ctrl-Break then end
// it as they end any program, with STATUS_CONTROL_C_EXIT (0xC000013A),
// which cmd and scripts test for; the closing of the console as the
// console ends it.
CRITICAL_SECTION writing;
// The attributes of the style written last, for the text after it.
WORD wanted_attributes = 0;
// The console's buffer at the start, for how many rows a write may take.
int console_width = 80, console_height = 25;
std::atomic<bool> console_event_came{false};

BOOL WINAPI on_console_event(DWORD event) {
    console_event_came = true;
    for (int waited = 0; !TryEnterCriticalSection(&writing) && waited < 500; waited += 10)
        Sleep(10);
    if (styles_by_attributes)
        SetConsoleTextAttribute(console_output, found_attributes);
    else if (console.colours)
        write_wide(console_output, L"\x18\x1b[0m", 5);
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT)
        ExitProcess(STATUS_CONTROL_C_EXIT);
    return FALSE;
}

// The bytes as they are: the runtime's text mode makes each line end CR LF.
bool write_raw(int fd, const char *bytes, std::size_t length) {
    while (length > 0) {
        int written = _write(fd, bytes, unsigned(length));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = EIO;
            return false;
        }
        bytes += written;
        length -= std::size_t(written);
    }
    return true;
}

// Where the console is coloured through its attributes, a run of text in
// each style would be a write and a change of attributes, each a call that
// the console answers, and slow (under Wine 150 reports took some hundred
// times as long as with sequences). So the text goes out in one write in
// the attributes found, and the attributes of its cells are painted over it
// in one call: the cells laid out as the console lays them out (a line end
// goes to the next row, a full row wraps, a wide character takes the cells
// that the console gives it, one or two, learnt from where its cursor
// ends), moved up as far as the write scrolled the buffer. Where no layout
// ends where the cursor did, the text keeps the attributes found.
constexpr std::size_t MOST_SHOWN = 4096;
constexpr std::size_t MOST_CELLS = 1 << 17;
WORD unit_attributes[MOST_SHOWN + 16];
bool unit_wide[MOST_SHOWN + 16];
WORD cell_attributes[MOST_CELLS];
// The cells a wide character takes here, 0 until a write has shown it.
int wide_cells = 0;
// The console as the last painted write left it, while nothing else has
// moved its cursor: one call less a write.
CONSOLE_SCREEN_BUFFER_INFO last_written;
bool cursor_known = false;
// Where a write ended is asked of the console (a call that takes as long as
// the write, under Wine) until a write's layout has matched where the
// console put its cursor, and then only every CHECK_EVERY writes, should the
// buffer have been resized; between, the layout's own end stands for it.
constexpr int CHECK_EVERY = 8;
bool layout_matched = false;
int writes_unchecked = 0;

// Where text (count units from the cell `start` of a row, width columns)
// ends, as rows down and a column, its wide units taking `wide` cells; with
// cells, the attribute of each cell from `start` on, found ones between.
void lay_out(const wchar_t *text, const WORD *attributes, const bool *wides, std::size_t count, int start, int width,
             int wide, int *rows, int *column, WORD *cells) {
    int x = start, y = 0;
    std::size_t filled = 0;
    auto fill_to = [&](std::size_t end, WORD attributes) {
        for (; cells != nullptr && filled < end; ++filled)
            cells[filled] = attributes;
    };
    for (std::size_t i = 0; i < count; ++i) {
        if (text[i] == L'\r') {
            x = 0;
            continue;
        }
        if (text[i] == L'\n') {
            ++y;
            continue;
        }
        int taken = wides[i] ? wide : 1;
        if (x + taken > width) {
            x = 0;
            ++y;
        }
        std::size_t at = std::size_t(y) * std::size_t(width) + std::size_t(x) - std::size_t(start);
        fill_to(at, found_attributes);
        fill_to(at + std::size_t(taken), attributes[i]);
        x += taken;
        if (x >= width) {
            x = 0;
            ++y;
        }
    }
    *rows = y;
    *column = x;
}

bool write_painted(const wchar_t *text, const WORD *attributes, const bool *wides, std::size_t count) {
    // Until a write has shown how many cells a wide character takes, the
    // text up to the first one goes out on its own, for its cursor says.
    const bool *first_wide = std::find(wides, wides + count, true);
    std::size_t split = std::size_t(first_wide - wides) + 1;
    if (wide_cells == 0 && split < count)
        return write_painted(text, attributes, wides, split) &&
               write_painted(text + split, attributes + split, wides + split, count - split);
    // Where the cursor is: where the last write left it, unless something
    // else has written or been typed since (cursor_known is then false).
    CONSOLE_SCREEN_BUFFER_INFO before = last_written, after;
    bool placed = cursor_known || GetConsoleScreenBufferInfo(console_output, &before) != 0;
    cursor_known = false;
    if (!write_wide(console_output, text, count))
        return false;
    if (!placed)
        return true;
    int width = before.dwSize.X, height = before.dwSize.Y;
    COORD start = before.dwCursorPosition;
    bool has_wide = first_wide != wides + count;
    // The console is asked where the write ended, or its layout stands for
    // the answer (layout_matched, CHECK_EVERY).
    bool asked = !layout_matched || (has_wide && wide_cells == 0) || writes_unchecked >= CHECK_EVERY;
    int chosen = has_wide ? wide_cells : 1;
    if (asked) {
        writes_unchecked = 0;
        layout_matched = false;
        if (!GetConsoleScreenBufferInfo(console_output, &after))
            return true;
        last_written = after;
        cursor_known = true;
        COORD ended = after.dwCursorPosition;
        int matches = 0;
        for (int wide = 1; wide <= 2; ++wide) {
            if (wide_cells != 0 && wide != wide_cells)
                continue;
            int rows = 0, column = 0;
            lay_out(text, attributes, wides, count, start.X, width, wide, &rows, &column, nullptr);
            // A write that ends on the last row may have scrolled the buffer.
            int last_row = start.Y + rows;
            if (column == ended.X && (last_row == ended.Y || (ended.Y == height - 1 && last_row > ended.Y))) {
                chosen = wide;
                ++matches;
            }
        }
        // Where both would end there, the wide characters' rows are not known.
        if (matches == 0 || (matches == 2 && has_wide))
            return true;
        layout_matched = true;
        if (has_wide)
            wide_cells = chosen;
    } else {
        ++writes_unchecked;
    }
    int rows = 0, column = 0;
    lay_out(text, attributes, wides, count, start.X, width, chosen, &rows, &column, cell_attributes);
    if (!asked) {
        // The layout's end stands for the console's: the rows past the
        // last one have scrolled the buffer.
        after = before;
        after.dwCursorPosition = COORD{SHORT(column), SHORT(start.Y + rows < height ? start.Y + rows : height - 1)};
        last_written = after;
        cursor_known = true;
    }
    COORD end = after.dwCursorPosition;
    std::size_t cells = std::size_t(rows) * std::size_t(width) + std::size_t(column) - std::size_t(start.X);
    if (cells > MOST_CELLS)
        return true;
    int scrolled = start.Y + rows - end.Y;
    // The cells of the rows scrolled out of the buffer are gone.
    long first = long(start.Y - scrolled) * width + start.X;
    std::size_t skipped = first < 0 ? std::size_t(-first) : 0;
    first += long(skipped);
    DWORD painted = 0;
    if (skipped < cells)
        WriteConsoleOutputAttribute(console_output, cell_attributes + skipped, DWORD(cells - skipped),
                                    COORD{SHORT(first % width), SHORT(first / width)}, &painted);
    return true;
}

// The layout counts a tab to the next multiple of eight columns with a
// Chinese character two columns wide; not every console does (Wine's counts
// it one), so tabs go out as the spaces they stand for. A zero byte shows
// as the blank that a real console makes of it. A byte that is not GBK
// becomes '.'; a character cut off at the end waits for the next flush.
bool write_to_console(const char *text, std::size_t length, std::size_t *taken) {
    EnterCriticalSection(&writing);
    if (console_event_came) {
        // The program is about to end: nothing more goes out.
        LeaveCriticalSection(&writing);
        Sleep(INFINITE);
    }
    static wchar_t shown[MOST_SHOWN + 16];
    std::size_t count = 0, p = 0, line_ends = 0;
    // At most as many rows a write as the painting has cells for, and as
    // the buffer holds: rows that scroll out of it before they are painted
    // keep the attributes found (Wine's console has only its window's).
    std::size_t width = std::size_t(console_width), most_rows = std::size_t(console_height) - 2;
    if (most_rows > (MOST_CELLS - MOST_SHOWN) / width)
        most_rows = (MOST_CELLS - MOST_SHOWN) / width;
    bool written = true;
    auto flush = [&]() {
        written = written &&
                  (styles_by_attributes ? write_painted(shown, unit_attributes, unit_wide, count)
                                        : write_wide(console_output, shown, count));
        count = line_ends = 0;
        // Ctrl-C waits for no more than the write under way.
        if (console_event_came) {
            LeaveCriticalSection(&writing);
            Sleep(INFINITE);
        }
    };
    while (p < length) {
        unsigned char byte = (unsigned char)text[p];
        std::size_t first_unit = count;
        bool wide = false;
        if (byte == 0x1B) {
            // A colour sequence, ESC [ ... m: no column of the screen.
            std::size_t end = p + 1;
            while (end < length && !(text[end] >= 0x40 && text[end] <= 0x7E && end > p + 1))
                ++end;
            if (end == length)
                break;
            if (styles_by_attributes) {
                if (console_event_came)
                    break;
                wanted_attributes = attributes_of(text + p + 2, end - p - 2);
                p = end + 1;
            } else {
                for (; p <= end; ++p)
                    shown[count++] = wchar_t(text[p]);
            }
        } else if (byte == '\t') {
            do
                shown[count++] = L' ';
            while (++console_column % 8 != 0);
            p += 1;
        } else if (byte < 0x80) {
            if (byte == '\n') {
                shown[count++] = L'\r';
                console_column = -1;
                ++line_ends;
            }
            shown[count++] = byte == 0 ? L' ' : wchar_t(byte);
            console_column += 1;
            p += 1;
        } else if (p + 1 == length && is_gbk_lead(byte)) {
            break;
        } else if (MultiByteToWideChar(936, MB_ERR_INVALID_CHARS, text + p, 2, shown + count, 1) == 1) {
            count += 1;
            console_column += 2;
            p += 2;
            wide = true;
        } else {
            shown[count++] = L'.';
            console_column += 1;
            p += 1;
        }
        for (std::size_t unit = first_unit; styles_by_attributes && unit < count; ++unit) {
            unit_attributes[unit] = wanted_attributes;
            unit_wide[unit] = wide;
        }
        if (count >= MOST_SHOWN || (styles_by_attributes && line_ends + count / width >= most_rows))
            flush();
    }
    flush();
    *taken = p;
    LeaveCriticalSection(&writing);
    return written;
}

}  // namespace

ConsoleTraits start_console() {
    DWORD mode = 0;
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (GetConsoleMode(out, &mode)) {
        console_output = out;
        // Colours where the console takes the terminal's sequences (Windows
        // 10 and later), else through its attributes. MZINSPECT_LEGACY_CONSOLE
        // makes a console that takes them be taken for one that refuses
        // them, so that the tests can show the older consoles' way.
        const char *legacy = std::getenv("MZINSPECT_LEGACY_CONSOLE");
        CONSOLE_SCREEN_BUFFER_INFO info;
        console.colours = !colour_refused();
        if (console.colours &&
            (legacy != nullptr && legacy[0] == '1' ? false
                                                   : SetConsoleMode(out, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) ==
                FALSE) {
            console.colours = GetConsoleScreenBufferInfo(out, &info) != 0;
            styles_by_attributes = console.colours;
            found_attributes = console.colours ? info.wAttributes : 0;
            wanted_attributes = found_attributes;
            console_width = info.dwSize.X > 0 ? info.dwSize.X : 80;
            console_height = info.dwSize.Y > 2 ? info.dwSize.Y : 25;
            // The console's own colours are chosen for its black background;
            // on another, each region has a colour of its own that reads there.
            console.dark_background = (found_attributes & 0xF0) == 0;
            console.colours_only = console.colours && !console.dark_background;
            if (console.colours_only)
                choose_shown_colours(out);
        }
    }
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    if (GetConsoleMode(in, &mode))
        console_input = in;
    HANDLE errors = GetStdHandle(STD_ERROR_HANDLE);
    if (GetConsoleMode(errors, &mode))
        console_errors = errors;
    InitializeCriticalSection(&writing);
    if (console_output != nullptr || console_input != nullptr)
        SetConsoleCtrlHandler(on_console_event, TRUE);
    return console;
}

void stop_console() {
    if (styles_by_attributes)
        SetConsoleTextAttribute(console_output, found_attributes);
}

bool write_pass(const char *text, std::size_t length, std::size_t *taken) {
    if (console_output != nullptr)
        return write_to_console(text, length, taken);
    *taken = length;
    return write_raw(1, text, length);
}

// The console's own line editing shows the prompt where it was written.
bool input_shows_prompt() {
    return false;
}

// A console line is read as UTF-16, whatever the code pages, and handed on
// as UTF-8; the word splitting sees the same ASCII white space and quotes.
std::size_t read_typed(std::string_view, char *buffer, std::size_t size) {
    if (console_input == nullptr) {
        int got = _read(0, buffer, unsigned(size));
        if (got < 0)
            note_read_failure(errno);
        return got > 0 ? std::size_t(got) : 0;
    }
    static wchar_t typed[MOST_TYPED + 1];
    static bool at_line_start = true;
    // A high surrogate at the end of one read waits for its pair.
    static wchar_t carried = 0;
    DWORD most = DWORD(size / 3 < MOST_TYPED ? size / 3 : MOST_TYPED);
    DWORD count = 0;
    if (!read_console(typed + (carried != 0 ? 1 : 0), most - 1, &count)) {
        // A read that Ctrl-C or Ctrl-Break cut short: the handler, in its
        // own thread, ends the program; this one must not end it first.
        if (console_event_came || GetLastError() == ERROR_OPERATION_ABORTED)
            Sleep(INFINITE);
        return 0;
    }
    if (carried != 0) {
        typed[0] = carried;
        ++count;
        carried = 0;
    }
    // Ctrl-Z at the start of a line ends the input, as at any console.
    if (at_line_start && typed[0] == 0x1A)
        return 0;
    at_line_start = typed[count - 1] == L'\n';
    // What is typed at the console starts a line of its own.
    console_column = 0;
    cursor_known = false;
    if (count > 1 && typed[count - 1] >= 0xD800 && typed[count - 1] <= 0xDBFF)
        carried = typed[--count];
    int length = WideCharToMultiByte(CP_UTF8, 0, typed, int(count), buffer, int(size), nullptr, nullptr);
    return length > 0 ? std::size_t(length) : 0;
}

// What a console typed is opened by its UTF-16 name, so that no ANSI code
// page stands between the name and the file.
int open_path(const char *path) {
    if (console_input == nullptr)
        return _open(path, _O_RDONLY | _O_BINARY);
    static wchar_t wide[4096];
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, wide, 4096) == 0)
        return -1;
    return _wopen(wide, _O_RDONLY | _O_BINARY);
}

long read_file(int file, void *bytes, std::size_t size) {
    return _read(file, bytes, unsigned(size));
}

void close_file(int file) {
    _close(file);
}

// A path typed at a console is UTF-8, else it is bytes of the ANSI code
// page: a character of that code page is shown as it is, up to four bytes;
// a control byte, or one that begins no character, is escaped.
std::size_t shown_in_errors(const char *text, std::size_t left) {
    if ((unsigned char)*text < 0x20 || *text == 0x7F)
        return 0;
    UINT code_page = console_input != nullptr ? CP_UTF8 : CP_ACP;
    wchar_t wide[2];
    for (int n = 1; n <= 4 && std::size_t(n) <= left; ++n) {
        int count = MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, text, n, wide, 2);
        if (count <= 0)
            continue;
        std::uint32_t code = wide[0];
        if (count == 2 && code >= 0xD800 && code <= 0xDBFF)
            code = 0x10000 + ((code - 0xD800) << 10) + (std::uint32_t(wide[1]) - 0xDC00);
        return is_disguising(code) ? 0 : std::size_t(n);
    }
    return 0;
}

// At a console as UTF-16 with CR LF line ends; redirected, as its bytes, in
// the runtime's text mode. Nowhere is left to say that standard error failed.
void write_errors(const char *text, std::size_t length) {
    if (console_errors == nullptr) {
        (void)write_raw(2, text, length);
        return;
    }
    cursor_known = false;
    UINT code_page = console_input != nullptr ? CP_UTF8 : CP_ACP;
    static wchar_t converted[4 * 4096 + 256], shown[2 * (4 * 4096 + 256)];
    int count = MultiByteToWideChar(code_page, 0, text, int(length), converted, int(sizeof converted / sizeof *converted));
    std::size_t used = 0;
    for (int i = 0; i < count; ++i) {
        if (converted[i] == L'\n')
            shown[used++] = L'\r';
        shown[used++] = converted[i];
    }
    (void)write_wide(console_errors, shown, used);
}
