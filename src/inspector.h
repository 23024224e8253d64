// The inspection loop: one pass per path read from standard input. A pass
// opens the file, loads the byte window (window.h), dumps it (hexview.h) and
// runs the header report (report.h); all output goes through output.h, and
// files are opened through the platform (platform.h).
#ifndef MZINSPECT_INSPECTOR_H
#define MZINSPECT_INSPECTOR_H

// One pass over the file named by path: the dump of its window and the report.
void inspect_path(const char *path);

// Prompts for paths and inspects each one until standard input ends (exit
// status 0 when every path was read, 2 when one could not be) or standard
// output can no longer be written (status 1). Each call is a run of its own.
int run_inspector();

#endif
