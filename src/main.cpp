// The program's entry: the console layer set up, the loop run, the
// terminal left as it was found, and the loop's status.
#include "inspector.h"
#include "platform.h"

int main() {
    start_console();
    int status = run_inspector();
    stop_console();
    return status;
}
