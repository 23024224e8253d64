// The console's events (Ctrl-C, Ctrl-Break, its closing), which the console
// handles in a thread of its own while the program may still be writing a
// pass, and the lock that the writes to the console go out under.
#ifndef MZINSPECT_CONSOLE_EVENTS_H
#define MZINSPECT_CONSOLE_EVENTS_H

// Once at start: the lock, and the handler where a standard stream is the
// console.
void start_console_events(bool at_console);

// The writing of a pass or a message to the console: enter_writing takes
// the lock, leave_writing gives it back. stop_if_ending, called at a point
// where the writing may stop, never returns once an event came (the
// handler then ends the program).
void enter_writing();
void leave_writing();
void stop_if_ending();

// An event came: the program is about to end.
bool console_ending();

// Defined by the painted writes: the colour ended as the console was
// found, from the handler's thread, under the lock.
void end_colour_for_event();

#endif
