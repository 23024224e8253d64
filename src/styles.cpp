// The palettes: see styles.h. The contrasts are WCAG's, of the colours'
// standard values (the 256-colour cube and xterm's basic colours).
#include "styles.h"

namespace {

// All above 3:1 on black and on white: 244 gray 3.95/5.32, 26 blue
// 5.80/3.62, 30 teal 4.36/4.82, 164 magenta 4.31/4.87, 97 lavender
// 4.90/4.29, 94 brown 5.73/3.67, 28 green 4.70/4.47, 160 red 5.40/3.89,
// 166 orange 3.80/5.53 (on white/on black).
constexpr std::string_view PALETTE_256[] = {
    "\x1b[m",               // PLAIN
    "\x1b[0;38;5;244m",     // LABEL: gray
    "\x1b[0;1;38;5;26m",    // MZ_SIGNATURE: bold blue
    "\x1b[0;38;5;30m",      // HEADER_FIELDS: teal
    "\x1b[0;1;38;5;164m",   // PE_POINTER: bold magenta
    "\x1b[0;38;5;97m",      // DOS_STUB: lavender
    "\x1b[0;38;5;94m",      // RELOCATIONS: brown
    "\x1b[0;1;38;5;28m",    // PE_SIGNATURE: bold green
    "\x1b[0;38;5;28m",      // VALID: green
    "\x1b[0;38;5;160m",     // INVALID: red
    "\x1b[0;38;5;166m",     // UNCHECKED: amber
};

// Of the eight basic colours only magenta (4.69/4.48) and red (5.84/3.60)
// read on both backgrounds, and blue on white (9.40, 2.23 on black), bold
// blue where bold is drawn bright (4.74/4.43): the header's regions in
// those, told apart by bold and underline; the verdicts keep their colours
// (green 2.16 and yellow 1.70 on white are the weakest); labels dim.
constexpr std::string_view PALETTE_BASIC[] = {
    "\x1b[m",         // PLAIN
    "\x1b[0;2m",      // LABEL: dim
    "\x1b[0;1;35m",   // MZ_SIGNATURE: bold magenta
    "\x1b[0;35m",     // HEADER_FIELDS: magenta
    "\x1b[0;1;34m",   // PE_POINTER: bold blue
    "\x1b[0;34m",     // DOS_STUB: blue
    "\x1b[0;4;35m",   // RELOCATIONS: magenta, underlined
    "\x1b[0;1;4;34m", // PE_SIGNATURE: bold blue, underlined
    "\x1b[0;32m",     // VALID: green
    "\x1b[0;31m",     // INVALID: red
    "\x1b[0;33m",     // UNCHECKED: yellow
};

// On a background known to be black (the Linux console, a Windows console
// coloured through its attributes) the bright colours read best: cyan,
// yellow and green there, blue only bright.
constexpr std::string_view PALETTE_DARK[] = {
    "\x1b[m",         // PLAIN
    "\x1b[0;2m",      // LABEL: dim
    "\x1b[0;1;36m",   // MZ_SIGNATURE: bright cyan
    "\x1b[0;36m",     // HEADER_FIELDS: cyan
    "\x1b[0;1;33m",   // PE_POINTER: bright yellow
    "\x1b[0;1;34m",   // DOS_STUB: bright blue
    "\x1b[0;35m",     // RELOCATIONS: magenta
    "\x1b[0;1;32m",   // PE_SIGNATURE: bright green
    "\x1b[0;32m",     // VALID: green
    "\x1b[0;1;31m",   // INVALID: bright red
    "\x1b[0;33m",     // UNCHECKED: yellow
};

// Colours only, each region its own of the sixteen (bright as 90 to 97):
// the console's attributes show no bold, dim or underline, and its layer
// changes a colour that does not read on the background it found.
constexpr std::string_view PALETTE_COLOURS_ONLY[] = {
    "\x1b[m",    // PLAIN
    "\x1b[0;90m", // LABEL: gray
    "\x1b[0;95m", // MZ_SIGNATURE: bright magenta
    "\x1b[0;35m", // HEADER_FIELDS: magenta
    "\x1b[0;96m", // PE_POINTER: bright cyan
    "\x1b[0;36m", // DOS_STUB: cyan
    "\x1b[0;92m", // RELOCATIONS: bright green
    "\x1b[0;93m", // PE_SIGNATURE: bright yellow
    "\x1b[0;32m", // VALID: green
    "\x1b[0;91m", // INVALID: bright red
    "\x1b[0;33m", // UNCHECKED: yellow
};

}  // namespace

std::string_view region_style(Region region) {
    return (terminal_colours >= 256 ? PALETTE_256
            : colours_only         ? PALETTE_COLOURS_ONLY
            : dark_background      ? PALETTE_DARK
                                   : PALETTE_BASIC)[region];
}

void print_styled_text(Region region, std::string_view text) {
    std::size_t start = 0, end = text.size();
    while (start < end && (text[start] == '\n' || text[start] == '\t'))
        ++start;
    if (end > start && text[end - 1] == '\n')
        --end;
    print_bytes(text.data(), start);
    print_text(region_style(region));
    print_bytes(text.data() + start, end - start);
    print_text(region_style(PLAIN));
    print_bytes(text.data() + end, text.size() - end);
}
