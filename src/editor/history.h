// This run's lines: kept at Enter, recalled with Up and Down (an edit to a
// recalled line kept until Enter), and searched with Ctrl-R and Ctrl-S as
// readline searches them. Over the edit line (line.h); no descriptor, no
// global.
#ifndef MZINSPECT_HISTORY_H
#define MZINSPECT_HISTORY_H

#include <cstddef>
#include <cstdint>

#include "line.h"

// This run's lines back to back, each with its zero, and where each begins;
// the oldest go when the room runs out. Edits to a recalled line are kept
// apart, until Enter.
struct History {
    static constexpr std::size_t ROOM = 1 << 16;
    char lines[ROOM];
    // Each line at least one byte and its zero: at most ROOM / 2 of them.
    std::uint32_t starts[ROOM / 2];
    std::size_t used = 0;
    int count = 0;
    // The line shown: count for the one being typed.
    int recalled = 0;
    // Edited lines: which line each is, and its text.
    static constexpr int EDITS = 32;
    int edited[EDITS];
    char edits[EDITS][LINE_SIZE];
    std::size_t edit_length[EDITS] = {};
    int edit_count = 0;
    // Alt-.: how far back the last word came from, and where it stands.
    int last_word_from = 0;
    std::size_t last_word_start = 0, last_word_end = 0;
    // The argument the first Alt-. of the run was given, where it was: the
    // word of that count taken, not the last.
    bool last_word_given = false;
    int last_word_count = 0;
};

// Ctrl-R back and Ctrl-S on through this run's lines: the text typed so far
// looked for, the line found shown with the cursor on it.
struct Search {
    bool on = false;
    char text[256];
    std::size_t length = 0;
    bool backwards = true;
    bool failed = false;
    int found = 0;
    // Whether anything was found since the search began.
    bool matched = false;
    // Where readline's look stands: at the match shown, or, where the text
    // was not found, where the look stopped (going on, on the last line it
    // looked over, which may be past the line shown). Backspace, and a
    // byte typed while nothing is found, look on from there.
    int look_line = 0;
    std::size_t look_at = 0;
    // The line as it was, edits and all, for Ctrl-G, and as the first line
    // searched (at `start`, the line recalled when the search began).
    char saved[LINE_SIZE];
    std::size_t saved_length = 0, saved_cursor = 0;
    int start = 0;
    // The text of the last search, which Ctrl-R or Ctrl-S on an empty one
    // searches for again.
    char last[256];
    std::size_t last_length = 0;
    // The prompt shown while the search is on.
    char prompt[512];
};

// The line at index (0 the oldest): its text and length.
const char *history_line(const History &history, int index);
std::size_t history_length(const History &history, int index);

// The line at index as Up shows it: its edit where it has one.
const char *line_as_shown(const History &history, int index, std::size_t *length);

// After Enter: the line kept (not an empty one, nor the one before it
// again; the oldest lines go when the room runs out), and the edits to
// recalled lines dropped.
void remember_line(History &history, const Line &line);

// The line as it is now kept as the edit of the line recalled (not over
// the line being typed while that is held); and the line at index shown
// (its edit, where it has one), count being the line typed.
void keep_edit(History &history, const Line &line);
void recall(History &history, Line &line, int index);


// Ctrl-R (backwards) or Ctrl-S: the search begun from the line as it is.
void start_search(Search &search, History &history, Line &line, bool backwards);
// A key while searching: true where the search took it (with *not_found
// where it found nothing), false where it ends the search and is to be
// taken as an editing key after it.
// Ctrl-W adds the rest of the word at the match, and Ctrl-Y the rest of
// the line after it, to the text searched for.
bool search_key(Search &search, History &history, Line &line, int key, bool *not_found);
// Text pasted while searching: added to the text searched for whole, and
// looked for once, as readline looks for a paste.
void search_paste(Search &search, History &history, Line &line, const char *text, std::size_t length,
                  bool *not_found);
// Ctrl-V's next byte while searching, whatever it is (a control byte too):
// added to the text searched for, as readline 8.3 has it (readline 8.2
// ended the search and put the byte in the line).
void search_literal(Search &search, History &history, Line &line, int byte, bool *not_found);

// ---- What readline's emacs map leaves unbound and users bind most in
// their inputrc, and the inputrc's history settings.

// history-substring-search-backward (direction -1) and -forward (1): the
// line before (after) the one shown that holds the text from the line's
// start to the cursor, the cursor at where it stands in it; again at once,
// the same text. False (for the bell) where none holds it.
bool history_substring_search(History &history, Line &line, int direction);

// revert-all-at-newline off: the line entered kept as remember_line keeps
// it, and the edits to the other recalled lines kept with it, as readline
// keeps them (the line entered, itself a recalled line, as it was).
void remember_keeping_edits(History &history, const Line &line);

// history-size: the newest `keep` lines kept, the older ones gone (keep
// below 0: all that the history's room holds).
void keep_newest(History &history, int keep);

#endif
