// The colours of a console coloured through its attributes; see
// console_colours.h.
#include "console_colours.h"

#include <cmath>

const ConsoleRgb LEGACY_TABLE[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                     0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                     0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
const ConsoleRgb CAMPBELL_TABLE[16] = {0x0C0C0C, 0xDA3700, 0x0EA113, 0xDD963A, 0x1F0FC5, 0x981788,
                                       0x009CC1, 0xCCCCCC, 0x767676, 0xFF783B, 0x0CC616, 0xD6D661,
                                       0x5648E7, 0x9E00B4, 0xA5F1F9, 0xF2F2F2};

const Region IMPORTANCE[STYLE_COUNT - 1] = {INVALID,     UNCHECKED,     MZ_SIGNATURE, PE_SIGNATURE, PE_POINTER,
                                            RELOCATIONS, HEADER_FIELDS, DOS_STUB,     LABEL,        VALID};

namespace {

// Each style's colours, nearest its colour in the other palettes first
// (styles.cpp): its own on a black background, then its other brightness,
// then the hues beside it. PLAIN's is never used.
constexpr int PREFERRED = 4;
constexpr int PREFERENCES[STYLE_COUNT][PREFERRED] = {
    {7, 7, 7, 7},            // PLAIN
    {0x8, 0x7, 0x0, 0xF},    // LABEL: gray
    {0xB, 0x3, 0x9, 0x1},    // MZ_SIGNATURE: bright cyan
    {0x3, 0xB, 0x1, 0x9},    // HEADER_FIELDS: cyan
    {0xE, 0x6, 0xD, 0x5},    // PE_POINTER: bright yellow
    {0x9, 0x1, 0xD, 0x5},    // DOS_STUB: bright blue
    {0x5, 0xD, 0x4, 0xC},    // RELOCATIONS: magenta
    {0xA, 0x2, 0xB, 0x3},    // PE_SIGNATURE: bright green
    {0x2, 0xA, 0x3, 0xB},    // VALID: green
    {0xC, 0x4, 0xD, 0x5},    // INVALID: bright red
    {0x6, 0xE, 0xC, 0x4},    // UNCHECKED: yellow
};

double luminance(ConsoleRgb colour) {
    const double weights[3] = {0.2126, 0.7152, 0.0722};  // red, green, blue
    double value = 0;
    for (int channel = 0; channel < 3; ++channel) {
        double c = ((colour >> (8 * channel)) & 0xFF) / 255.0;
        c = c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        value += weights[channel] * c;
    }
    return value;
}

// What the choice works with: the table, the background and text found,
// and the colours given out so far.
struct Choosing {
    const ConsoleRgb *table;
    int background, text;
    bool taken[16];
};

// A colour of its own for text on the background found: it reads there,
// and it is neither the background's colour nor the plain text's.
bool free_to_read(const Choosing &choosing, int colour) {
    return colour != choosing.background && colour != choosing.text && !choosing.taken[colour] &&
           contrast_ratio(choosing.table[colour], choosing.table[choosing.background]) >= 3.0;
}

// The first `count` styles of IMPORTANCE in colours of their own on the
// background found: round by round each takes its next preference where it
// is still free, so that one style's third choice does not take another's
// first; a style whose preferences are all gone takes the free colour that
// reads best.
void give_colours(Choosing &choosing, int count, int colours[STYLE_COUNT]) {
    for (int round = 0; round < PREFERRED; ++round)
        for (int i = 0; i < count; ++i) {
            int style = IMPORTANCE[i], colour = PREFERENCES[style][round];
            if (colours[style] < 0 && free_to_read(choosing, colour)) {
                colours[style] = colour;
                choosing.taken[colour] = true;
            }
        }
    ConsoleRgb background = choosing.table[choosing.background];
    for (int i = 0; i < count; ++i) {
        int style = IMPORTANCE[i], best = -1;
        for (int colour = 0; colours[style] < 0 && colour < 16; ++colour)
            if (free_to_read(choosing, colour) &&
                (best < 0 || contrast_ratio(choosing.table[colour], background) >
                                 contrast_ratio(choosing.table[best], background)))
                best = colour;
        if (best >= 0) {
            colours[style] = best;
            choosing.taken[best] = true;
        }
    }
}

// A background of its own, its preferences first, and on it black or
// bright white, whichever reads better (one of the two reaches 4.5:1 on any
// colour). No two styles share a background, and none has the one found.
std::uint16_t own_background(const Choosing &choosing, int style, bool backgrounds_taken[16]) {
    int background = -1;
    for (int i = 0; i < PREFERRED + 16 && background < 0; ++i) {
        int colour = i < PREFERRED ? PREFERENCES[style][i] : i - PREFERRED;
        if (colour != choosing.background && !backgrounds_taken[colour])
            background = colour;
    }
    backgrounds_taken[background] = true;
    ConsoleRgb cell = choosing.table[background];
    int text = contrast_ratio(choosing.table[0], cell) >= contrast_ratio(choosing.table[15], cell) ? 0 : 15;
    return std::uint16_t(background << 4 | text);
}

}  // namespace

void judged_table(const ConsoleRgb reported[16], ConsoleRgb table[16]) {
    bool all_alike = true;
    for (int i = 1; i < 16; ++i)
        all_alike = all_alike && reported[i] == reported[0];
    for (int i = 0; i < 16; ++i)
        table[i] = all_alike ? LEGACY_TABLE[i] : reported[i];
}

double contrast_ratio(ConsoleRgb a, ConsoleRgb b) {
    double x = luminance(a), y = luminance(b);
    return x > y ? (x + 0.05) / (y + 0.05) : (y + 0.05) / (x + 0.05);
}

void choose_attributes(const ConsoleRgb table[16], std::uint16_t found, std::uint16_t chosen[STYLE_COUNT]) {
    Choosing choosing{table, (found >> 4) & 0x0F, found & 0x0F, {}};
    int readable = 0;
    for (int colour = 0; colour < 16; ++colour)
        readable += free_to_read(choosing, colour) ? 1 : 0;
    int with_colours = readable < STYLE_COUNT - 1 ? readable : STYLE_COUNT - 1;
    int colours[STYLE_COUNT];
    for (int &colour : colours)
        colour = -1;
    give_colours(choosing, with_colours, colours);
    bool backgrounds_taken[16] = {};
    std::uint16_t kept = std::uint16_t(found & 0xFF00);
    chosen[PLAIN] = found;
    for (int i = 0; i < STYLE_COUNT - 1; ++i) {
        int style = IMPORTANCE[i];
        std::uint16_t colour = colours[style] >= 0 ? std::uint16_t(choosing.background << 4 | colours[style])
                                                   : own_background(choosing, style, backgrounds_taken);
        chosen[style] = std::uint16_t(kept | colour);
    }
}
