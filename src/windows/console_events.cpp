// The console's events; see console_events.h.
//
// A pass's text and its styles go out under the lock; the handler says
// that the event came, which stops the writing at its next change of
// style, and takes the lock before it ends the colour (the found
// attributes put back, or the sequence cut short ended with CAN and SGR
// 0), so that the next program's text is in the console's own colours. It
// waits half a second at most, for a write that the console holds (while
// text is selected, say) must not keep Ctrl-C from ending the program.
// Ctrl-C and Ctrl-Break then end it as they end any program, with
// STATUS_CONTROL_C_EXIT (0xC000013A), which cmd and scripts test for; the
// closing of the console as the console ends it.
#include "console_events.h"

#include <windows.h>

#include <atomic>

namespace {

CRITICAL_SECTION writing;
std::atomic<bool> event_came{false};

BOOL WINAPI on_console_event(DWORD event) {
    event_came = true;
    for (int waited = 0; !TryEnterCriticalSection(&writing) && waited < 500; waited += 10)
        Sleep(10);
    end_colour_for_event();
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT)
        ExitProcess(STATUS_CONTROL_C_EXIT);
    return FALSE;
}

}  // namespace

void start_console_events(bool at_console) {
    InitializeCriticalSection(&writing);
    if (at_console)
        SetConsoleCtrlHandler(on_console_event, TRUE);
}

void enter_writing() {
    EnterCriticalSection(&writing);
    stop_if_ending();
}

void leave_writing() {
    LeaveCriticalSection(&writing);
}

void stop_if_ending() {
    if (event_came) {
        LeaveCriticalSection(&writing);
        Sleep(INFINITE);
    }
}

bool console_ending() {
    return event_came;
}
