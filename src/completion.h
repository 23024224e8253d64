// Completion of a path being typed, apart from any terminal: given the line,
// the cursor and the names that a folder holds, it says which word is being
// completed, what its choices have in common, and the new line and cursor.
// The Linux line editor and the Windows console both use it; each lists the
// folder itself (how names are found on disk is the platform's), and shows
// the choices its own way.
#ifndef MZINSPECT_COMPLETION_H
#define MZINSPECT_COMPLETION_H

#include <cstddef>

// The word that ends at the cursor, split by the rules of words.h, its
// parts at '/' (the Linux line editor's; the Windows console reads words as
// cmd.exe does, below).
struct CompletionWord {
    std::size_t start;   // where the word begins, its opening quote included
    char quote;          // that quote, or 0
    bool closed;         // the word's closing quote stands after the cursor
    std::size_t folder;  // where the typed folder part begins (after the quote)
    std::size_t name;    // where the typed name begins (after the last separator)
};

// Where a path's parts are split: '/' everywhere, '\' too on Windows.
inline bool is_separator(char c, bool backslash) {
    return c == '/' || (backslash && c == '\\');
}

CompletionWord word_to_complete(const char *line, std::size_t length, std::size_t cursor);

// A name that completes the word, as it is typed (a GBK name already in the
// terminal's set), and whether it is a folder.
struct Choice {
    const char *name;
    std::size_t length;
    bool folder;
};

// The names of a folder that complete a word, every one of them, however
// many the folder holds (on the heap: a fixed list would cut the count and
// the common start), each with its zero. Gathered with add_match, which is
// false where memory has run out; the list points into the names once
// sort_matches, the last step, has run; free_matches gives the memory back.
struct Matches {
    char *names = nullptr;  // one after another, in the list's first order
    std::size_t names_length = 0, names_room = 0;
    Choice *list = nullptr;
    std::size_t count = 0, room = 0;
};
bool add_match(Matches &matches, const char *name, std::size_t length, bool folder);
void free_matches(Matches &matches);
// In byte order; or, where `without_case`, with ASCII letters compared as
// capitals, the order in which cmd.exe cycles an NTFS folder's names
// (Abc0.txt, ABC1.exe, abc2.exe, _x, then names beyond ASCII).
void sort_matches(Matches &matches, bool without_case);
// In the order `before` gives (true where name a, zero-ended, goes first):
// the platform's own, such as the file system's comparison of names.
using NameOrder = bool (*)(const char *a, const char *b);
void sort_matches_by(Matches &matches, NameOrder before);

// The length of the character at text (left bytes) as the line being typed
// has it: 1 for a byte that begins none.
using CharacterLength = std::size_t (*)(const char *text, std::size_t left);

// By its lead byte: the Windows console's lines are UTF-8.
std::size_t utf8_character_length(const char *text, std::size_t left);

// How many bytes all the choices begin with, in whole characters.
std::size_t common_start(const Choice *choices, int count, CharacterLength character_length);

// The line with the typed name of `word` replaced by `text` (length bytes)
// into out (size bytes): quoted where the word now needs it (white space in
// the folder or in text), with the word's own quote where it has one, or
// else ' (" for a name holding '). Where `whole`, text is all of one
// choice: a folder gets its '/', a file its closing quote and a space after
// it, unless the closing quote is there already or the cursor stands inside
// a word, where the rest of the word is left as it is. The new cursor
// follows what was put in. False, and out untouched, where nothing changes
// or it does not fit.
bool completed_line(const char *line, std::size_t length, std::size_t cursor, const CompletionWord &word,
                    const char *text, std::size_t text_length, bool whole, bool folder, char *out,
                    std::size_t size, std::size_t *out_length, std::size_t *out_cursor);

// ---- Tab at the Windows console, as cmd.exe reads and completes a word.

// The characters for which cmd.exe puts a completed path in quotes: white
// space and &()[]{}^=;!'+,`~ (cmd /?).
bool needs_cmd_quotes(const char *text, std::size_t length);

// The word before the cursor as cmd.exe reads it for Tab: it starts after
// the last white space outside quotes, and its quotes only hide white
// space: "my files"\a is the path my files\a. The path, without its
// quotes, goes into path (size bytes); returns where the word starts, and
// in *name where the path's last part begins (after its last \ or /).
// False where the path does not fit.
bool cmd_word(const char *line, std::size_t cursor, char *path, std::size_t size, std::size_t *path_length,
              std::size_t *start, std::size_t *name);

// The line as cmd.exe completes it: line's first `start` bytes, then the
// folder typed (folder_length bytes of the path) and the name chosen, in
// quotes where the whole needs them, and nothing after it: no separator,
// no space, the text after the cursor dropped. False where it does not fit.
bool cmd_completed_line(const char *line, std::size_t start, const char *folder, std::size_t folder_length,
                        const char *name, std::size_t name_length, char *out, std::size_t size,
                        std::size_t *out_length);

#endif
