#include "line_editor.h"

#include <dlfcn.h>
#include <editline/readline.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "inspector.h"

namespace {

// libedit is loaded only when a terminal is there to edit on, so that a run
// on pipes and files pays nothing for it; these are the parts used.
char *(*edit_readline)(const char *);
int (*edit_add_history)(const char *);
char **(*edit_completion_matches)(const char *, rl_compentry_func_t *);
rl_compentry_func_t *edit_filename_completion;
char **edit_line_buffer;
rl_completion_func_t **edit_attempted_completion;
const char **edit_word_breaks;
int *edit_append_character;
int *edit_completion_over;
FILE **edit_outstream;

template <class T>
bool find(void *library, const char *name, T *part) {
    *part = reinterpret_cast<T>(dlsym(library, name));
    return *part != nullptr;
}

bool load_libedit() {
    void *library = dlopen("libedit.so.2", RTLD_NOW | RTLD_LOCAL);
    return library != nullptr && find(library, "readline", &edit_readline) &&
           find(library, "add_history", &edit_add_history) &&
           find(library, "rl_completion_matches", &edit_completion_matches) &&
           find(library, "rl_filename_completion_function", &edit_filename_completion) &&
           find(library, "rl_line_buffer", &edit_line_buffer) &&
           find(library, "rl_attempted_completion_function", &edit_attempted_completion) &&
           find(library, "rl_basic_word_break_characters", &edit_word_breaks) &&
           find(library, "rl_completion_append_character", &edit_append_character) &&
           find(library, "rl_attempted_completion_over", &edit_completion_over) &&
           find(library, "rl_outstream", &edit_outstream);
}

// The line being handed on, as the editor allocated it, and how far.
char *line = nullptr;
std::size_t line_taken = 0;

// Where the word that ends at the cursor (end) begins, and its opening
// quote (0 for none), as the words of a line are split when it is read.
int word_at_cursor(const char *text, int end, char *quote) {
    *quote = 0;
    int at = 0;
    while (at < end) {
        if (is_white_space((unsigned char)text[at])) {
            ++at;
            continue;
        }
        int start = at;
        if (is_quote(text[at])) {
            const void *closing = std::memchr(text + at + 1, text[at], std::size_t(end - at - 1));
            if (closing == nullptr) {
                *quote = text[at];
                return start;
            }
            at = int(static_cast<const char *>(closing) - text) + 1;
        } else {
            while (at < end && !is_white_space((unsigned char)text[at]))
                ++at;
            if (at == end)
                return start;
        }
    }
    return end;
}

bool has_white_space(const char *name) {
    for (; *name != '\0'; ++name)
        if (is_white_space((unsigned char)*name))
            return true;
    return false;
}

bool is_folder(const char *name) {
    struct stat status;
    return stat(name, &status) == 0 && S_ISDIR(status.st_mode);
}

// The editor's own completion breaks words at white space only; this one
// completes the whole path under the cursor, quotes included, and writes a
// name that holds white space in quotes, so that it reads back as one path.
// A folder is completed with '/', a file with its closing quote and a space.
char **complete_path(const char *, int start, int end) {
    *edit_completion_over = 1;
    const char *typed_line = *edit_line_buffer;
    char quote = 0;
    int word = word_at_cursor(typed_line, end, &quote);
    if (word > start)
        return nullptr;
    int typed = word + (quote != 0 ? 1 : 0);
    char prefix[PATH_BUFFER_SIZE];
    if (end - typed >= int(sizeof prefix))
        return nullptr;
    std::memcpy(prefix, typed_line + typed, std::size_t(end - typed));
    prefix[end - typed] = '\0';
    char **matches = edit_completion_matches(prefix, edit_filename_completion);
    if (matches == nullptr)
        return nullptr;
    const char *name = matches[0];
    bool single = matches[1] == nullptr || matches[2] == nullptr;
    if (quote == 0 && has_white_space(name))
        quote = std::strchr(name, '\'') != nullptr ? '"' : '\'';
    bool folder = single && is_folder(name);
    // The whole word as it is to stand, then only the part from where the
    // editor's word begins, which is what the editor replaces.
    static char completed[PATH_BUFFER_SIZE + 3];
    std::size_t length = std::strlen(name);
    if (length + 3 > sizeof completed)
        length = sizeof completed - 3;
    std::size_t at = 0;
    if (quote != 0)
        completed[at++] = quote;
    std::memcpy(completed + at, name, length);
    at += length;
    if (folder)
        completed[at++] = '/';
    else if (single && quote != 0)
        completed[at++] = quote;
    completed[at] = '\0';
    *edit_append_character = single && !folder ? ' ' : '\0';
    int kept = start - word;
    if (std::strncmp(completed, typed_line + word, std::size_t(kept)) != 0)
        return matches;
    std::free(matches[0]);
    matches[0] = strdup(completed + kept);
    return matches;
}

}  // namespace

bool start_line_editor() {
    if (!load_libedit())
        return false;
    *edit_word_breaks = " \t\n\v\f\r";
    *edit_attempted_completion = complete_path;
    return true;
}

std::size_t read_edited_line(const char *prompt, char *buffer, std::size_t size) {
    if (line == nullptr) {
        line = edit_readline(prompt);
        if (line == nullptr) {
            // The editor shows the Ctrl-D that ended the input as "^D";
            // the screen reads as before without it.
            FILE *screen = *edit_outstream != nullptr ? *edit_outstream : stdout;
            std::fputs("\b\b  \b\b", screen);
            std::fflush(screen);
            return 0;
        }
        if (line[0] != '\0')
            edit_add_history(line);
        line_taken = 0;
    }
    std::size_t rest = std::strlen(line + line_taken);
    std::size_t part = rest < size - 1 ? rest : size - 1;
    std::memcpy(buffer, line + line_taken, part);
    line_taken += part;
    if (line[line_taken] == '\0') {
        buffer[part++] = '\n';
        std::free(line);
        line = nullptr;
    }
    return part;
}
