// Standard output of code run in-process, as a file would take it.
#ifndef MZINSPECT_CAPTURED_OUTPUT_H
#define MZINSPECT_CAPTURED_OUTPUT_H

#include <unistd.h>

#include <cstdio>
#include <string>

#include "output.h"

// Runs fn with standard output sent to a temporary file, flushes what it
// printed, and returns the file's bytes.
template <class F>
std::string captured(F fn) {
    std::FILE *sink = std::tmpfile();
    int saved = dup(1);
    dup2(fileno(sink), 1);
    fn();
    flush_output();
    dup2(saved, 1);
    close(saved);
    std::string bytes;
    std::rewind(sink);
    for (int c; (c = std::fgetc(sink)) != EOF;)
        bytes += char(c);
    std::fclose(sink);
    return bytes;
}

#endif
