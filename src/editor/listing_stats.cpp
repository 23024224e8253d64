// See listing_stats.h.
#include "listing_stats.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "editor_terminal.h"

namespace {

// GNU ls's colours for the types LS_COLORS leaves out, as readline takes
// them.
struct Default {
    const char *key;
    const char *colour;
};
// There is no entry for "fi", so a plain file that LS_COLORS says nothing of ends with length 0
// and is written without colour.
const Default DEFAULTS[] = {{"di", "01;34"}, {"ln", "01;36"}, {"pi", "33"},    {"so", "01;35"},
                            {"bd", "01;33"}, {"cd", "01;33"}, {"or", "01;31"}, {"ex", "01;32"}};

// The value LS_COLORS gives `key` (a type's two letters, or "*SUFFIX"
// matched against the name's end), into out; -1 where it gives none. Of
// two entries that match, the later counts, as in readline.
long lookup(const char *key, std::size_t key_length, const char *name, std::size_t name_length, char *out,
            std::size_t size) {
    const char *all = std::getenv("LS_COLORS");
    // Not set at all counts as no entry given, so the callers go on to their defaults.
    if (all == nullptr)
        return -1;
    long found = -1;
    // The walk goes on past a match to the last entry, which is how a later one overwrites what an
    // earlier one left in out.
    for (const char *entry = all; *entry != '\0';) {
        const char *end = std::strchr(entry, ':');
        std::size_t length = end != nullptr ? std::size_t(end - entry) : std::strlen(entry);
        const char *equals = static_cast<const char *>(std::memchr(entry, '=', length));
        if (equals != nullptr) {
            std::size_t k = std::size_t(equals - entry);
            // With a name, the entry's key is "*" and a suffix: for "*.gz=01;31" k is 4, and the
            // name's last 3 bytes are compared with ".gz". A bare "*" (k of 1) matches nothing.
            // Without a name the key must be equal as a whole.
            bool matched;
            if (name != nullptr)
                matched = k > 1 && entry[0] == '*' && k - 1 <= name_length &&
                          std::memcmp(entry + 1, name + name_length - (k - 1), k - 1) == 0;
            else
                matched = k == key_length && std::memcmp(entry, key, k) == 0;
            // For "di=01;34" the length is 8 and k is 2, which leaves 5 bytes of value. A value
            // without room for its zero byte is passed over, and an earlier match stays in force.
            std::size_t value = length - k - 1;
            if (matched && value < size) {
                std::memcpy(out, equals + 1, value);
                out[value] = '\0';
                // An entry such as "di=" gives 0, not -1: it counts as given, and keeps the
                // default from being used.
                found = long(value);
            }
        }
        if (end == nullptr)
            break;
        entry = end + 1;
    }
    return found;
}

std::size_t colour_of(const char *key, char *out, std::size_t size) {
    long found = lookup(key, std::strlen(key), nullptr, 0, out, size);
    if (found >= 0)
        return std::size_t(found);
    for (const Default &d : DEFAULTS)
        if (std::strcmp(d.key, key) == 0 && std::strlen(d.colour) < size) {
            std::strcpy(out, d.colour);
            return std::strlen(d.colour);
        }
    return 0;
}

}  // namespace

NameType name_type(const char *folder_typed, const char *name, std::size_t length) {
    NameType type;
    char typed[8192];
    int n = std::snprintf(typed, sizeof typed, "%s%.*s", folder_typed, int(length), name);
    // A path cut short would name another file, so the type stays unknown instead.
    if (n <= 0 || std::size_t(n) >= sizeof typed)
        return type;
    const char *path = find_typed_path(typed);
    struct stat status;
    if (path == nullptr || lstat(path, &status) != 0)
        return type;
    type.known = true;
    // A link's target tells only whether it dangles or is a folder. The other marks stay false, so
    // a link to a program is not executable here.
    if (S_ISLNK(status.st_mode)) {
        type.link = true;
        struct stat target;
        type.dangling = stat(path, &target) != 0;
        type.folder = !type.dangling && S_ISDIR(target.st_mode);
        return type;
    }
    type.folder = S_ISDIR(status.st_mode);
    type.fifo = S_ISFIFO(status.st_mode);
    type.socket = S_ISSOCK(status.st_mode);
    type.block = S_ISBLK(status.st_mode);
    type.character = S_ISCHR(status.st_mode);
    // Any one of the three execute bits is enough, but only for a regular file; a folder's search
    // bits do not count.
    type.executable = S_ISREG(status.st_mode) && (status.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
    return type;
}

// The link is asked first because a link to a folder has both flags set and must show '@'. An
// unknown type has no flag set and gives 0.
char type_mark(const NameType &type) {
    if (type.link)
        return '@';
    if (type.folder)
        return '/';
    if (type.executable)
        return '*';
    if (type.fifo)
        return '|';
    if (type.socket)
        return '=';
    if (type.character)
        return '%';
    if (type.block)
        return '#';
    return 0;
}

std::size_t type_colour(const NameType &type, const char *name, std::size_t length, char *out, std::size_t size) {
    if (!type.known)
        return 0;
    // A dangling link takes the colour of "or" only where LS_COLORS gives one itself, and that of
    // "ln" otherwise. What the test writes into out is overwritten by colour_of.
    if (type.link)
        return colour_of(type.dangling && lookup("or", 2, nullptr, 0, out, size) >= 0 ? "or" : "ln", out, size);
    if (type.folder)
        return colour_of("di", out, size);
    if (type.fifo)
        return colour_of("pi", out, size);
    if (type.socket)
        return colour_of("so", out, size);
    if (type.block)
        return colour_of("bd", out, size);
    if (type.character)
        return colour_of("cd", out, size);
    if (type.executable)
        return colour_of("ex", out, size);
    // Suffixes are tried only here, after every special type, so an executable "a.gz" keeps the
    // colour of "ex".
    long suffix = lookup("", 0, name, length, out, size);
    if (suffix >= 0)
        return std::size_t(suffix);
    return colour_of("fi", out, size);
}

std::size_t common_start_colour(char *out, std::size_t size) {
    // The "*" is part of the key and is compared as it stands, since no name is given.
    static const char KEY[] = "*readline-colored-completion-prefix";
    long found = lookup(KEY, sizeof KEY - 1, nullptr, 0, out, size);
    return found >= 0 ? std::size_t(found) : colour_of("so", out, size);
}

bool listing_colours_allowed() {
    const char *no_colour = std::getenv("NO_COLOR");
    return no_colour == nullptr || no_colour[0] == '\0';
}
