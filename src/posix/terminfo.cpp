// The compiled terminfo entry, read as term(5) gives its format: a header of
// six little-endian 16-bit numbers (the magic, the sizes of the names, the
// booleans, the numbers and the strings), the names, the booleans, a pad to
// an even offset, then the numbers, of 16 bits (magic 0432) or 32 bits
// (magic 01036). max_colors is the number at index 13. An entry is outside
// input: every size is checked against the bytes there are.
#include "terminfo.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

constexpr int LEGACY_MAGIC = 0432;
constexpr int WIDE_MAGIC = 01036;
constexpr int MAX_COLORS = 13;

int read_short(const unsigned char *at) {
    int value = at[0] | at[1] << 8;
    return value >= 0x8000 ? value - 0x10000 : value;
}

// A name that stays in its folder: no '/', and not "." or "..".
bool is_safe_name(const char *term) {
    std::size_t length = std::strlen(term);
    return length > 0 && length < 256 && std::strchr(term, '/') == nullptr && term[0] != '.';
}

// The entry's colours in folder, or -1.
int colours_in(const char *folder, std::size_t folder_length, const char *term) {
    if (folder_length == 0 || folder_length > 1024)
        return -1;
    char path[1024 + 300];
    std::snprintf(path, sizeof path, "%.*s/%c/%s", int(folder_length), folder, term[0], term);
    int file = open(path, O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return -1;
    // Entries are a few KiB; a longer file is read as far as this.
    static unsigned char entry[32768];
    std::size_t size = 0;
    for (ssize_t got; size < sizeof entry && (got = read(file, entry + size, sizeof entry - size)) > 0;)
        size += std::size_t(got);
    close(file);
    return entry_colours(entry, size);
}

}  // namespace

int entry_colours(const unsigned char *bytes, std::size_t size) {
    if (size < 12)
        return -1;
    int magic = read_short(bytes);
    if (magic != LEGACY_MAGIC && magic != WIDE_MAGIC)
        return -1;
    int names = read_short(bytes + 2), booleans = read_short(bytes + 4), numbers = read_short(bytes + 6);
    if (names < 0 || booleans < 0 || numbers < 0)
        return -1;
    std::size_t at = 12 + std::size_t(names) + std::size_t(booleans);
    at += at % 2;
    if (numbers <= MAX_COLORS)
        return 0;
    std::size_t width = magic == WIDE_MAGIC ? 4 : 2;
    std::size_t place = at + MAX_COLORS * width;
    if (place + width > size)
        return -1;
    long value;
    if (width == 2) {
        value = read_short(bytes + place);
    } else {
        unsigned long raw = bytes[place] | bytes[place + 1] << 8 | bytes[place + 2] << 16 |
                            (unsigned long)bytes[place + 3] << 24;
        value = raw >= 0x80000000ul ? long(raw) - 0x100000000l : long(raw);
    }
    // -1: absent, -2: cancelled; a direct-colour terminal counts as 256.
    if (value < 0)
        return 0;
    return value > 256 ? 256 : int(value);
}

int terminfo_colours(const char *term) {
    if (term == nullptr || !is_safe_name(term))
        return -1;
    const char *own = std::getenv("TERMINFO");
    if (own != nullptr) {
        int found = colours_in(own, std::strlen(own), term);
        if (found >= 0)
            return found;
    }
    const char *home = std::getenv("HOME");
    if (home != nullptr) {
        char folder[1024];
        int length = std::snprintf(folder, sizeof folder, "%s/.terminfo", home);
        if (length > 0 && std::size_t(length) < sizeof folder) {
            int found = colours_in(folder, std::size_t(length), term);
            if (found >= 0)
                return found;
        }
    }
    const char *dirs = std::getenv("TERMINFO_DIRS");
    for (const char *at = dirs; at != nullptr && *at != '\0';) {
        const char *end = std::strchr(at, ':');
        std::size_t length = end != nullptr ? std::size_t(end - at) : std::strlen(at);
        int found = colours_in(at, length, term);
        if (found >= 0)
            return found;
        at = end != nullptr ? end + 1 : nullptr;
    }
    for (const char *folder : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}) {
        int found = colours_in(folder, std::strlen(folder), term);
        if (found >= 0)
            return found;
    }
    return -1;
}
