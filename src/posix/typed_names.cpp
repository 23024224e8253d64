// Names at a terminal: the one rule for showing a name there, and GBK
// names shown in the terminal's set and found again from what was typed.
// Apart from the line editor, since standard error and the opening of a
// typed path use them too.
#include "typed_names.h"

#include <iconv.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <cwctype>

#include "disguising.h"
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

// Characters of the terminal's set throughout, controls included: such a
// name is never taken for GBK.
bool is_text_of_locale(const char *name, std::size_t length) {
    std::mbstate_t state{};
    for (std::size_t at = 0, step; at < length; at += step) {
        wchar_t character;
        step = std::mbrtowc(&character, name + at, length - at, &state);
        if (step == std::size_t(-1) || step == std::size_t(-2) || step == 0)
            return false;
    }
    return true;
}

// Text of the terminal's set, with nothing in it that a terminal acts on.
bool is_shown_as_is(const char *name, std::size_t length) {
    for (std::size_t at = 0, step; at < length; at += step)
        if ((step = shown_character(name + at, length - at)) == 0)
            return false;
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

std::size_t shown_character(const char *text, std::size_t left) {
    std::mbstate_t state{};
    wchar_t character;
    std::size_t length = std::mbrtowc(&character, text, left, &state);
    if (length == std::size_t(-1) || length == std::size_t(-2) || length == 0)
        return 0;
    auto code = std::uint32_t(character);
    if (code < 0x20 || (code >= 0x7F && code <= 0x9F) || is_disguising(code) || !std::iswprint(wint_t(character)))
        return 0;
    return length;
}

std::size_t escape_name(const char *name, std::size_t length, char *shown, std::size_t size) {
    std::size_t used = 0;
    for (std::size_t at = 0, step; at < length; at += step) {
        step = shown_character(name + at, length - at);
        std::size_t needed = step == 0 ? 4 : step;
        if (used + needed >= size)
            break;
        if (step == 0) {
            std::snprintf(shown + used, size - used, "\\x%02X", (unsigned char)name[at]);
            step = 1;
        } else {
            std::memcpy(shown + used, name + at, step);
        }
        used += needed;
    }
    if (size > 0)
        shown[used] = '\0';
    return used;
}

bool typed_name(const char *name, char *typed, std::size_t size) {
    std::size_t length = std::strlen(name);
    if (!is_text_of_locale(name, length) && convert(from_gbk, name, length, typed, size) &&
        is_shown_as_is(typed, std::strlen(typed)))
        return true;
    if (length >= size)
        return false;
    std::memcpy(typed, name, length + 1);
    return true;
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
