// What each part of a report looks like at a terminal with colours: the
// regions of a DOS header, the verdicts and the labels, each mapped here,
// in one place, to a style (a terminal sequence, output.h). Two palettes:
// one of the 256 colours, every colour at a contrast of 3:1 or more on a
// black and on a white background alike, and one of the basic colours for
// terminals with 8 or 16.
#ifndef MZINSPECT_STYLES_H
#define MZINSPECT_STYLES_H

#include <string_view>

#include "output.h"

enum Region : unsigned char {
    PLAIN,
    LABEL,  // row labels and column headers
    // The regions of a DOS header, in the dump, the table and the walk.
    MZ_SIGNATURE,
    HEADER_FIELDS,
    PE_POINTER,
    DOS_STUB,
    RELOCATIONS,
    PE_SIGNATURE,
    // Verdicts.
    VALID,
    INVALID,
    UNCHECKED,
};

// The sequence that starts a region's style in the terminal's palette;
// PLAIN's ends any. Each begins with a reset, so that nothing of the style
// before it carries over.
std::string_view region_style(Region region);

inline void print_region(Region region) {
    if (colours)
        print_text(region_style(region));
}

// A text with its part between the leading line ends and tabs and the
// trailing line end in the region's style; without colours the text as it
// is, in one go (inline, so that a caption of fixed length is copied as
// one).
void print_styled_text(Region region, std::string_view text);
inline void print_text_in(Region region, std::string_view text) {
    if (colours)
        print_styled_text(region, text);
    else
        print_text(text);
}

#endif
