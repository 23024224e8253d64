// The program's entry: the platform set up, the loop run, the
// terminal left as it was found, and the loop's status.
#include "inspector.h"
#include "output.h"

int main() {
    use_console(start_console());
    int status = run_inspector();
    stop_console();
    return status;
}
