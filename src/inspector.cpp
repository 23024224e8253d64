// The inspection loop: a prompt, a path, a pass; and the program's status.
#include "inspector.h"

#include <cerrno>
#include <cstring>

#include "hexview.h"
#include "output.h"
#include "path_reader.h"
#include "platform.h"
#include "report.h"
#include "window.h"

namespace {

bool some_path_unreadable = false;

// The message of the pass on standard output, and why on standard error.
void refuse(const char *path, std::size_t length, bool cut, const char *reason) {
    print_text("Can not read the file!\n");
    some_path_unreadable = true;
    report_unreadable(path, length, cut, reason);
}

}  // namespace

void inspect_path(const char *path) {
    cursor = -1;
    address = 0;
    int file = open_path(path);
    if (file < 0) {
        refuse(path, std::strlen(path), false, std::strerror(errno));
        return;
    }
    // A directory opens on some systems and only its first read fails.
    if (!load_window(file)) {
        refuse(path, std::strlen(path), false, std::strerror(errno));
    } else {
        DosHeader header = read_dos_header();
        if (colours)
            colour_regions(header);
        show_column_header();
        dump_bytes(WINDOW_SIZE);
        report_dos_header(header);
    }
    close_file(file);
}

int run_inspector() {
    char path[PATH_BUFFER_SIZE];
    start_output();
    start_reading();
    some_path_unreadable = false;
    for (;;) {
        print_text("Please input the file's path:");
        long length = read_word(path, sizeof path);
        // Once nobody reads the output (a closed pipe, a full disk), going on
        // through the input would only waste it, or never end on an endless
        // stream; what failed has been said.
        if (output_failed())
            return 1;
        if (length < 0) {
            print_text("\n");
            flush_output();
            if (output_failed() || read_failed)
                return 1;
            return some_path_unreadable ? 2 : 0;
        }
        // A word stored cut short, or one holding a zero byte, would name
        // another file than the one typed; either way it is named whole, or
        // by as much as was stored.
        if (length >= long(sizeof path))
            refuse(path, sizeof path - 1, true, std::strerror(ENAMETOOLONG));
        else if (std::strlen(path) != std::size_t(length))
            refuse(path, std::size_t(length), false, "the path holds a zero byte");
        else
            inspect_path(path);
    }
}
