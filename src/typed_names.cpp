#include "typed_names.h"

#include <iconv.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <cwchar>

#include "words.h"

namespace {

// (iconv_t)-1 where the terminal's set is GBK (or GB18030) itself, or where
// iconv cannot convert between the two.
iconv_t from_gbk = iconv_t(-1);
iconv_t to_gbk = iconv_t(-1);

// The whole of text converted, strictly: no character may be lost or
// replaced, or the name would not lead back to its file.
bool convert(iconv_t conversion, const char *text, std::size_t length, char *out, std::size_t size) {
    if (conversion == iconv_t(-1) || size == 0)
        return false;
    iconv(conversion, nullptr, nullptr, nullptr, nullptr);
    char *in = const_cast<char *>(text);
    char *at = out;
    std::size_t left = size - 1;
    if (iconv(conversion, &in, &length, &at, &left) == std::size_t(-1) ||
        iconv(conversion, nullptr, nullptr, &at, &left) == std::size_t(-1))
        return false;
    *at = '\0';
    return true;
}

// Text of the terminal's set, with nothing in it that a terminal acts on.
bool is_shown_as_is(const char *name) {
    std::mbstate_t state{};
    std::size_t left = std::strlen(name);
    while (left > 0) {
        if ((unsigned char)*name < 0x20 || *name == 0x7F)
            return false;
        wchar_t character;
        std::size_t length = std::mbrtowc(&character, name, left, &state);
        if (length == std::size_t(-1) || length == std::size_t(-2) || length == 0)
            return false;
        name += length;
        left -= length;
    }
    return true;
}

bool exists(const char *path) {
    struct stat status;
    return lstat(path, &status) == 0;
}

}  // namespace

bool is_gbk(const char *charset) {
    return std::strcmp(charset, "GBK") == 0 || std::strcmp(charset, "GB18030") == 0;
}

void start_typed_names(const char *charset) {
    if (is_gbk(charset))
        return;
    from_gbk = iconv_open(charset, "GBK");
    to_gbk = iconv_open("GBK", charset);
}

bool shown_name(const char *name, char *shown, std::size_t size) {
    std::size_t length = std::strlen(name);
    if (is_shown_as_is(name)) {
        if (length >= size)
            return false;
        std::memcpy(shown, name, length + 1);
        return true;
    }
    return convert(from_gbk, name, length, shown, size) && is_shown_as_is(shown);
}

const char *find_typed_path(const char *typed) {
    if (to_gbk == iconv_t(-1) || exists(typed))
        return typed;
    static char found[PATH_BUFFER_SIZE];
    std::size_t length = 0;
    for (const char *part = typed; *part != '\0';) {
        const char *end = std::strchr(part, '/');
        std::size_t part_length = end != nullptr ? std::size_t(end - part) + 1 : std::strlen(part);
        if (length + part_length >= sizeof found)
            return typed;
        // The part as typed, its '/' included, then converted to GBK.
        std::memcpy(found + length, part, part_length);
        found[length + part_length] = '\0';
        char converted[PATH_BUFFER_SIZE];
        if (!exists(found) && convert(to_gbk, part, part_length, converted, sizeof converted)) {
            std::size_t converted_length = std::strlen(converted);
            if (length + converted_length < sizeof found) {
                std::memcpy(found + length, converted, converted_length + 1);
                if (exists(found))
                    part_length = converted_length;
                else
                    std::memcpy(found + length, part, part_length + 1);
            }
        }
        length += part_length;
        part += end != nullptr ? std::size_t(end - part) + 1 : std::strlen(part);
    }
    return found;
}
