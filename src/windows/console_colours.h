// The colours of a console coloured through its text attributes: for each
// style (styles.h's regions), the attributes its text is written in, chosen
// from the console's sixteen colours for the background the console had at
// start. Plain integers only, no <windows.h>, so that the choice is tested
// on every platform, over every background and both colour tables.
#ifndef MZINSPECT_CONSOLE_COLOURS_H
#define MZINSPECT_CONSOLE_COLOURS_H

#include <cstdint>

#include "styles.h"

// A colour as Windows' COLORREF holds it: 0x00BBGGRR.
using ConsoleRgb = std::uint32_t;

// The table of the consoles before Windows 10's (and of Windows 10's
// legacy console), and Campbell, the table of Windows 10 and 11, each in
// the attributes' order (1 blue, 2 green, 4 red, 8 bright).
extern const ConsoleRgb LEGACY_TABLE[16];
extern const ConsoleRgb CAMPBELL_TABLE[16];

// The table that contrast is judged in: the console's own, or the legacy
// one where the console reports sixteen times the same colour (Wine's
// console reports sixteen blacks) and so says nothing.
void judged_table(const ConsoleRgb reported[16], ConsoleRgb table[16]);

// WCAG's contrast ratio of two colours, 1 to 21.
double contrast_ratio(ConsoleRgb a, ConsoleRgb b);

// Every style has attributes, PLAIN's the ones found.
constexpr int STYLE_COUNT = UNCHECKED + 1;

// The attributes of each style on the console found with `found`
// attributes, contrast judged in `table`. PLAIN keeps the attributes
// found, the user's colours. Every other style's text reads at 3:1 or more
// against its own cell's background and is never in that background's
// colour; each has attributes of its own: a colour of its own on the
// background found while such colours last, given in the order of
// importance (IMPORTANCE), the rest a background of their own. The bits
// above the colours (0xFF00) are kept as found.
void choose_attributes(const ConsoleRgb table[16], std::uint16_t found, std::uint16_t chosen[STYLE_COUNT]);

// The order of importance: the styles that get a colour of their own on
// the background found first, the verdicts and messages before all.
extern const Region IMPORTANCE[STYLE_COUNT - 1];

#endif
