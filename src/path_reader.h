// The reading of paths from standard input, one word at a time, by the
// rules of words.h: a word that begins with a quote runs to the same quote
// later on its line, so that a path can hold white space.
#ifndef MZINSPECT_PATH_READER_H
#define MZINSPECT_PATH_READER_H

#include <cstddef>

#include "words.h"

// Reads the next path into buffer (size bytes) and returns its full length,
// or -1 once standard input has ended. A path is a white-space-delimited
// word, or what stands between a quote (" or ') and the same quote later on
// its line. A path of size bytes or more is taken whole, its start stored.
long read_word(char *buffer, std::size_t size);

// Before the first word of a run: nothing of an earlier run's input is left.
void start_reading();

#endif
