// readline's keymaps; see keymap.h.
#include "keymap.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "key.h"

namespace {

// The names, in the enum's order after UNBOUND.
const char *const NAMES[] = {
    "abort",
    "accept-line",
    "backward-byte",
    "backward-char",
    "backward-delete-char",
    "backward-kill-line",
    "backward-kill-word",
    "backward-word",
    "beginning-of-history",
    "beginning-of-line",
    "bracketed-paste-begin",
    "call-last-kbd-macro",
    "capitalize-word",
    "character-search",
    "character-search-backward",
    "clear-display",
    "clear-screen",
    "complete",
    "complete-filename",
    "copy-backward-word",
    "copy-forward-word",
    "copy-region-as-kill",
    "delete-char",
    "delete-char-or-list",
    "delete-horizontal-space",
    "digit-argument",
    "do-lowercase-version",
    "downcase-word",
    "end-kbd-macro",
    "end-of-history",
    "end-of-line",
    "exchange-point-and-mark",
    "forward-backward-delete-char",
    "forward-byte",
    "forward-char",
    "forward-search-history",
    "forward-word",
    "history-search-backward",
    "history-search-forward",
    "insert-comment",
    "insert-completions",
    "kill-line",
    "kill-region",
    "kill-whole-line",
    "kill-word",
    "next-history",
    "non-incremental-forward-search-history",
    "non-incremental-reverse-search-history",
    "operate-and-get-next",
    "overwrite-mode",
    "possible-completions",
    "possible-filename-completions",
    "previous-history",
    "quoted-insert",
    "re-read-init-file",
    "redraw-current-line",
    "reverse-search-history",
    "revert-line",
    "self-insert",
    "set-mark",
    "start-kbd-macro",
    "tab-insert",
    "tilde-expand",
    "transpose-chars",
    "transpose-words",
    "undo",
    "unix-filename-rubout",
    "unix-line-discard",
    "unix-word-rubout",
    "upcase-word",
    "yank",
    "yank-last-arg",
    "yank-nth-arg",
    "yank-pop",
    "history-substring-search-backward",
    "history-substring-search-forward",
    "menu-complete",
    "menu-complete-backward",
    "dump-functions",
    "vi-editing-mode",
    "emacs-editing-mode",
    "vi-append-eol",
    "vi-append-mode",
    "vi-arg-digit",
    "vi-back-to-indent",
    "vi-backward-bigword",
    "vi-backward-word",
    "vi-bword",
    "vi-bWord",
    "vi-change-case",
    "vi-change-char",
    "vi-change-to",
    "vi-char-search",
    "vi-column",
    "vi-complete",
    "vi-delete",
    "vi-delete-to",
    "vi-end-bigword",
    "vi-end-word",
    "vi-eof-maybe",
    "vi-eword",
    "vi-eWord",
    "vi-fetch-history",
    "vi-first-print",
    "vi-forward-bigword",
    "vi-forward-word",
    "vi-fword",
    "vi-fWord",
    "vi-goto-mark",
    "vi-insert-beg",
    "vi-insertion-mode",
    "vi-match",
    "vi-movement-mode",
    "vi-next-word",
    "vi-overstrike",
    "vi-overstrike-delete",
    "vi-prev-word",
    "vi-put",
    "vi-redo",
    "vi-replace",
    "vi-rubout",
    "vi-search",
    "vi-search-again",
    "vi-set-mark",
    "vi-subst",
    "vi-tilde-expand",
    "vi-undo",
    "vi-unix-word-rubout",
    "vi-yank-arg",
    "vi-yank-pop",
    "vi-yank-to",
};
// This checks only the number of names, not their order. command_name reads entry value - 1 and
// command_named turns entry i back into Command(i + 1), so a new function must go in the same
// place here and in the enum, or the functions after it take one another's names.
static_assert(sizeof NAMES / sizeof NAMES[0] == std::size_t(Command::COUNT) - 1, "a name for each function");

// readline's emacs bindings but self-insert and do-lowercase-version, which
// are bound over ranges: the whole sequences, as bind -p lists them.
struct Default {
    // Ends at its first zero byte, so it carries no length; bind_defaults handles the one sequence
    // that is itself a zero byte.
    const char *sequence;
    Command command;
};
// Some literals are split, as in "\x1B" "b", because a hex escape in C++ takes in all the hex
// digits that follow it: "\x1Bb" would be read as one number. Letters past f, as in "\x1Bl", need
// no split.
const Default DEFAULTS[] = {
    {"\x07", Command::ABORT},
    {"\x18\x07", Command::ABORT},
    {"\x1B\x07", Command::ABORT},
    {"\x0A", Command::ACCEPT_LINE},
    {"\x0D", Command::ACCEPT_LINE},
    {"\x02", Command::BACKWARD_CHAR},
    {"\x1BOD", Command::BACKWARD_CHAR},
    {"\x1B[D", Command::BACKWARD_CHAR},
    {"\x08", Command::BACKWARD_DELETE_CHAR},
    {"\x7F", Command::BACKWARD_DELETE_CHAR},
    {"\x18\x7F", Command::BACKWARD_KILL_LINE},
    {"\x1B\x08", Command::BACKWARD_KILL_WORD},
    {"\x1B\x7F", Command::BACKWARD_KILL_WORD},
    {"\x1B[1;3D", Command::BACKWARD_WORD},
    {"\x1B[1;5D", Command::BACKWARD_WORD},
    {"\x1B" "b", Command::BACKWARD_WORD},
    {"\x1B<", Command::BEGINNING_OF_HISTORY},
    {"\x01", Command::BEGINNING_OF_LINE},
    {"\x1BOH", Command::BEGINNING_OF_LINE},
    {"\x1B[H", Command::BEGINNING_OF_LINE},
    {"\x1B[200~", Command::BRACKETED_PASTE_BEGIN},
    {"\x18" "e", Command::CALL_LAST_KBD_MACRO},
    {"\x1B" "c", Command::CAPITALIZE_WORD},
    {"\x1D", Command::CHARACTER_SEARCH},
    {"\x1B\x1D", Command::CHARACTER_SEARCH_BACKWARD},
    {"\x1B\x0C", Command::CLEAR_DISPLAY},
    {"\x0C", Command::CLEAR_SCREEN},
    {"\x09", Command::COMPLETE},
    {"\x1B\x1B", Command::COMPLETE},
    {"\x1B/", Command::COMPLETE_FILENAME},
    {"\x04", Command::DELETE_CHAR},
    {"\x1B[3~", Command::DELETE_CHAR},
    {"\x1B\x5C", Command::DELETE_HORIZONTAL_SPACE},
    {"\x1B-", Command::DIGIT_ARGUMENT},
    {"\x1B" "0", Command::DIGIT_ARGUMENT},
    {"\x1B" "1", Command::DIGIT_ARGUMENT},
    {"\x1B" "2", Command::DIGIT_ARGUMENT},
    {"\x1B" "3", Command::DIGIT_ARGUMENT},
    {"\x1B" "4", Command::DIGIT_ARGUMENT},
    {"\x1B" "5", Command::DIGIT_ARGUMENT},
    {"\x1B" "6", Command::DIGIT_ARGUMENT},
    {"\x1B" "7", Command::DIGIT_ARGUMENT},
    {"\x1B" "8", Command::DIGIT_ARGUMENT},
    {"\x1B" "9", Command::DIGIT_ARGUMENT},
    {"\x1Bl", Command::DOWNCASE_WORD},
    {"\x18)", Command::END_KBD_MACRO},
    {"\x1B>", Command::END_OF_HISTORY},
    {"\x05", Command::END_OF_LINE},
    {"\x1BOF", Command::END_OF_LINE},
    {"\x1B[F", Command::END_OF_LINE},
    {"\x18\x18", Command::EXCHANGE_POINT_AND_MARK},
    {"\x06", Command::FORWARD_CHAR},
    {"\x1BOC", Command::FORWARD_CHAR},
    {"\x1B[C", Command::FORWARD_CHAR},
    {"\x13", Command::FORWARD_SEARCH_HISTORY},
    {"\x1B[1;3C", Command::FORWARD_WORD},
    {"\x1B[1;5C", Command::FORWARD_WORD},
    {"\x1B" "f", Command::FORWARD_WORD},
    {"\x1B[5~", Command::HISTORY_SEARCH_BACKWARD},
    {"\x1B[6~", Command::HISTORY_SEARCH_FORWARD},
    {"\x1B#", Command::INSERT_COMMENT},
    {"\x1B*", Command::INSERT_COMPLETIONS},
    {"\x0B", Command::KILL_LINE},
    {"\x1B[3;5~", Command::KILL_WORD},
    {"\x1B" "d", Command::KILL_WORD},
    {"\x0E", Command::NEXT_HISTORY},
    {"\x1BOB", Command::NEXT_HISTORY},
    {"\x1B[B", Command::NEXT_HISTORY},
    {"\x1Bn", Command::NON_INCREMENTAL_FORWARD_SEARCH_HISTORY},
    {"\x1Bp", Command::NON_INCREMENTAL_REVERSE_SEARCH_HISTORY},
    {"\x0F", Command::OPERATE_AND_GET_NEXT},
    {"\x1B[2~", Command::OVERWRITE_MODE},
    {"\x1B=", Command::POSSIBLE_COMPLETIONS},
    {"\x1B?", Command::POSSIBLE_COMPLETIONS},
    {"\x18/", Command::POSSIBLE_FILENAME_COMPLETIONS},
    {"\x10", Command::PREVIOUS_HISTORY},
    {"\x1BOA", Command::PREVIOUS_HISTORY},
    {"\x1B[A", Command::PREVIOUS_HISTORY},
    {"\x11", Command::QUOTED_INSERT},
    {"\x16", Command::QUOTED_INSERT},
    {"\x18\x12", Command::RE_READ_INIT_FILE},
    {"\x12", Command::REVERSE_SEARCH_HISTORY},
    {"\x1B\x12", Command::REVERT_LINE},
    {"\x1Br", Command::REVERT_LINE},
    {"\x00", Command::SET_MARK},
    {"\x1B ", Command::SET_MARK},
    {"\x18(", Command::START_KBD_MACRO},
    {"\x1B&", Command::TILDE_EXPAND},
    {"\x14", Command::TRANSPOSE_CHARS},
    {"\x1Bt", Command::TRANSPOSE_WORDS},
    {"\x18\x15", Command::UNDO},
    {"\x1F", Command::UNDO},
    {"\x15", Command::UNIX_LINE_DISCARD},
    {"\x17", Command::UNIX_WORD_RUBOUT},
    {"\x1Bu", Command::UPCASE_WORD},
    {"\x19", Command::YANK},
    {"\x1B.", Command::YANK_LAST_ARG},
    {"\x1B_", Command::YANK_LAST_ARG},
    {"\x1B\x19", Command::YANK_NTH_ARG},
    {"\x1By", Command::YANK_POP},
};

// readline's vi-insert bindings but self-insert (bound over ranges), as
// `bind -m vi-insert -p` lists them; Esc alone ("\e\000" there, as bash
// writes the key that also begins longer sequences) ends the insert.
const Default VI_INSERT_DEFAULTS[] = {
    {"\x0A", Command::ACCEPT_LINE},
    {"\x0D", Command::ACCEPT_LINE},
    {"\x1BOD", Command::BACKWARD_CHAR},
    {"\x1B[D", Command::BACKWARD_CHAR},
    {"\x08", Command::BACKWARD_DELETE_CHAR},
    {"\x7F", Command::BACKWARD_DELETE_CHAR},
    {"\x1B[1;3D", Command::BACKWARD_WORD},
    {"\x1B[1;5D", Command::BACKWARD_WORD},
    {"\x1BOH", Command::BEGINNING_OF_LINE},
    {"\x1B[H", Command::BEGINNING_OF_LINE},
    {"\x1B[200~", Command::BRACKETED_PASTE_BEGIN},
    {"\x09", Command::COMPLETE},
    {"\x1B[3~", Command::DELETE_CHAR},
    {"\x1BOF", Command::END_OF_LINE},
    {"\x1B[F", Command::END_OF_LINE},
    {"\x1BOC", Command::FORWARD_CHAR},
    {"\x1B[C", Command::FORWARD_CHAR},
    {"\x13", Command::FORWARD_SEARCH_HISTORY},
    {"\x1B[1;3C", Command::FORWARD_WORD},
    {"\x1B[1;5C", Command::FORWARD_WORD},
    {"\x1B[5~", Command::HISTORY_SEARCH_BACKWARD},
    {"\x1B[6~", Command::HISTORY_SEARCH_FORWARD},
    {"\x1B[3;5~", Command::KILL_WORD},
    {"\x0E", Command::MENU_COMPLETE},
    {"\x10", Command::MENU_COMPLETE_BACKWARD},
    {"\x1BOB", Command::NEXT_HISTORY},
    {"\x1B[B", Command::NEXT_HISTORY},
    {"\x1B[2~", Command::OVERWRITE_MODE},
    {"\x1BOA", Command::PREVIOUS_HISTORY},
    {"\x1B[A", Command::PREVIOUS_HISTORY},
    {"\x16", Command::QUOTED_INSERT},
    {"\x12", Command::REVERSE_SEARCH_HISTORY},
    {"\x14", Command::TRANSPOSE_CHARS},
    {"\x15", Command::UNIX_LINE_DISCARD},
    {"\x04", Command::VI_EOF_MAYBE},
    {"\x1B", Command::VI_MOVEMENT_MODE},
    {"\x1F", Command::VI_UNDO},
    {"\x17", Command::VI_UNIX_WORD_RUBOUT},
    {"\x19", Command::YANK},
};

// readline's vi-command bindings, as `bind -m vi-command -p` lists them
// (bash's vi-edit-and-execute-command on v left out), and C-e: readline's
// own map switches to emacs mode with it, which bash's read -e leaves
// unbound.
const Default VI_COMMAND_DEFAULTS[] = {
    {"\x07", Command::ABORT},
    {"\x0A", Command::ACCEPT_LINE},
    {"\x0D", Command::ACCEPT_LINE},
    {"\x08", Command::BACKWARD_CHAR},
    {"\x1BOD", Command::BACKWARD_CHAR},
    {"\x1B[D", Command::BACKWARD_CHAR},
    {"h", Command::BACKWARD_CHAR},
    {"\x1B[1;3D", Command::BACKWARD_WORD},
    {"\x1B[1;5D", Command::BACKWARD_WORD},
    {"\x1BOH", Command::BEGINNING_OF_LINE},
    {"\x1B[H", Command::BEGINNING_OF_LINE},
    {"0", Command::BEGINNING_OF_LINE},
    {"\x0C", Command::CLEAR_SCREEN},
    {"\x1B[3~", Command::DELETE_CHAR},
    {"\x1BOF", Command::END_OF_LINE},
    {"\x1B[F", Command::END_OF_LINE},
    {"$", Command::END_OF_LINE},
    {"\x1BOC", Command::FORWARD_CHAR},
    {"\x1B[C", Command::FORWARD_CHAR},
    {" ", Command::FORWARD_CHAR},
    {"l", Command::FORWARD_CHAR},
    {"\x13", Command::FORWARD_SEARCH_HISTORY},
    {"\x1B[1;3C", Command::FORWARD_WORD},
    {"\x1B[1;5C", Command::FORWARD_WORD},
    {"\x1B[5~", Command::HISTORY_SEARCH_BACKWARD},
    {"\x1B[6~", Command::HISTORY_SEARCH_FORWARD},
    {"#", Command::INSERT_COMMENT},
    {"\x0B", Command::KILL_LINE},
    {"\x1B[3;5~", Command::KILL_WORD},
    {"\x0E", Command::NEXT_HISTORY},
    {"\x1BOB", Command::NEXT_HISTORY},
    {"\x1B[B", Command::NEXT_HISTORY},
    {"+", Command::NEXT_HISTORY},
    {"j", Command::NEXT_HISTORY},
    {"\x1B[2~", Command::OVERWRITE_MODE},
    {"\x10", Command::PREVIOUS_HISTORY},
    {"\x1BOA", Command::PREVIOUS_HISTORY},
    {"\x1B[A", Command::PREVIOUS_HISTORY},
    {"-", Command::PREVIOUS_HISTORY},
    {"k", Command::PREVIOUS_HISTORY},
    {"\x11", Command::QUOTED_INSERT},
    {"\x16", Command::QUOTED_INSERT},
    {"\x12", Command::REVERSE_SEARCH_HISTORY},
    {"U", Command::REVERT_LINE},
    {"\x14", Command::TRANSPOSE_CHARS},
    {"\x15", Command::UNIX_LINE_DISCARD},
    {"A", Command::VI_APPEND_EOL},
    {"a", Command::VI_APPEND_MODE},
    {"1", Command::VI_ARG_DIGIT},
    {"2", Command::VI_ARG_DIGIT},
    {"3", Command::VI_ARG_DIGIT},
    {"4", Command::VI_ARG_DIGIT},
    {"5", Command::VI_ARG_DIGIT},
    {"6", Command::VI_ARG_DIGIT},
    {"7", Command::VI_ARG_DIGIT},
    {"8", Command::VI_ARG_DIGIT},
    {"9", Command::VI_ARG_DIGIT},
    {"~", Command::VI_CHANGE_CASE},
    {"r", Command::VI_CHANGE_CHAR},
    {"C", Command::VI_CHANGE_TO},
    {"c", Command::VI_CHANGE_TO},
    {",", Command::VI_CHAR_SEARCH},
    {";", Command::VI_CHAR_SEARCH},
    {"F", Command::VI_CHAR_SEARCH},
    {"T", Command::VI_CHAR_SEARCH},
    {"f", Command::VI_CHAR_SEARCH},
    {"t", Command::VI_CHAR_SEARCH},
    {"|", Command::VI_COLUMN},
    {"x", Command::VI_DELETE},
    {"D", Command::VI_DELETE_TO},
    {"d", Command::VI_DELETE_TO},
    {"E", Command::VI_END_WORD},
    {"e", Command::VI_END_WORD},
    {"\x04", Command::VI_EOF_MAYBE},
    {"G", Command::VI_FETCH_HISTORY},
    {"^", Command::VI_FIRST_PRINT},
    {"`", Command::VI_GOTO_MARK},
    {"I", Command::VI_INSERT_BEG},
    {"i", Command::VI_INSERTION_MODE},
    {"%", Command::VI_MATCH},
    {"W", Command::VI_NEXT_WORD},
    {"w", Command::VI_NEXT_WORD},
    {"B", Command::VI_PREV_WORD},
    {"b", Command::VI_PREV_WORD},
    {"P", Command::VI_PUT},
    {"p", Command::VI_PUT},
    {".", Command::VI_REDO},
    {"R", Command::VI_REPLACE},
    {"X", Command::VI_RUBOUT},
    {"/", Command::VI_SEARCH},
    {"?", Command::VI_SEARCH},
    {"N", Command::VI_SEARCH_AGAIN},
    {"n", Command::VI_SEARCH_AGAIN},
    {"m", Command::VI_SET_MARK},
    {"S", Command::VI_SUBST},
    {"s", Command::VI_SUBST},
    {"&", Command::VI_TILDE_EXPAND},
    {"\x1F", Command::VI_UNDO},
    {"u", Command::VI_UNDO},
    {"\x17", Command::VI_UNIX_WORD_RUBOUT},
    {"_", Command::VI_YANK_ARG},
    {"Y", Command::VI_YANK_TO},
    {"y", Command::VI_YANK_TO},
    {"\x19", Command::YANK},
    {"\x05", Command::EMACS_EDITING_MODE},
};

// One binding as it is stored. An entry whose binding is cleared keeps its place in the list and
// counts as not bound, so the entries' indexes hold until reset_keymaps. The array of these is
// grown with realloc, so the type must stay one that can be moved byte by byte.
struct Bound {
    // EMACS (its sequence whole, Esc or Ctrl-X first for the others),
    // VI_INSERT or VI_COMMAND.
    Keymap keymap = Keymap::EMACS;
    // Only the first `length` bytes mean anything. There is no terminator, and a zero byte may be
    // part of the sequence, as in Ctrl-@ for set-mark.
    char sequence[SEQUENCE_SIZE];
    std::size_t length = 0;
    Binding binding;
};

// Every binding, with its whole sequence, in the order bound (the order
// dump-functions lists them in).
struct Keymaps {
    // A heap array of `room` entries with the first `count` in use. Growing it may move it, so a
    // reference to an entry must not be kept over a new binding.
    Bound *bound = nullptr;
    std::size_t count = 0;
    std::size_t room = 0;
    // Set by make_defaults, so that made() fills the keymaps only once.
    bool made = false;
};
Keymaps keymaps;

// Two tables of open addressing over the bindings, so that a key costs the
// same to bind and to look up however many are bound (an inputrc may bind
// hundreds of thousands): each binding's place in `keymaps` by its
// sequence, and each sequence that bound ones (bound to something) go on
// from, the empty one too, with their number. Each table's room is a power
// of two, at most half of it taken.
struct Place {
    // An index and not a pointer, because keymaps.bound moves when it grows. The plus one lets
    // memory from calloc stand for a table of free slots.
    std::size_t index = 0;  // in keymaps.bound, plus one; 0: free
};
// One slot of the prefix table, with its own copy of the bytes. The key is keymap, length and
// sequence together; the sequence has no terminator. The empty prefix of a keymap has length 0, so
// `taken` is what tells it from a free slot.
struct Prefix {
    Keymap keymap = Keymap::EMACS;
    std::size_t length = 0;
    char sequence[SEQUENCE_SIZE];
    std::size_t count = 0;  // the bindings that go on from it
    bool taken = false;     // a prefix counted down to 0 stays taken until the table grows
};
// Both rooms start at 0 and are first given memory by make_room. `prefixes_taken` counts the taken
// slots, those counted down to 0 included, since these too lengthen the search for a free one.
struct Tables {
    Place *places = nullptr;
    std::size_t place_room = 0;
    Prefix *prefixes = nullptr;
    std::size_t prefix_room = 0, prefixes_taken = 0;
};
Tables tables;

// The FNV-1a hash, with the keymap mixed into its starting value so that the same bytes in two
// keymaps hash apart. The multiplication is meant to wrap around. The callers mask the result down
// to their table's room.
std::size_t hash_of(Keymap keymap, const char *sequence, std::size_t length) {
    std::size_t hash = 14695981039346656037ull ^ std::size_t(keymap);
    // The cast to unsigned char keeps a byte from 0x80 up from being sign-extended over the upper
    // bits of the hash.
    for (std::size_t i = 0; i < length; ++i)
        hash = (hash ^ (unsigned char)sequence[i]) * 1099511628211ull;
    return hash;
}

// The lengths are compared before the bytes, so memcmp reads no further than the stored part of
// either sequence.
bool same(const Bound &bound, Keymap keymap, const char *sequence, std::size_t length) {
    return bound.keymap == keymap && bound.length == length && std::memcmp(bound.sequence, sequence, length) == 0;
}

// The slot of the binding of this sequence, or the free slot where it would go.
Place &place_of(Keymap keymap, const char *sequence, std::size_t length) {
    // With a room that is a power of two, room - 1 is a mask that does the work of a modulo: for
    // 2048 slots it keeps the low 11 bits.
    std::size_t mask = tables.place_room - 1;
    // Linear probing, going round from the last slot to the first. The loop has no other end than
    // a match or a free slot, so it relies on make_room keeping at least half the table free.
    for (std::size_t at = hash_of(keymap, sequence, length) & mask;; at = (at + 1) & mask) {
        Place &place = tables.places[at];
        if (place.index == 0 || same(keymaps.bound[place.index - 1], keymap, sequence, length))
            return place;
    }
}

// The slot of this prefix, or the free slot where it would go, found as place_of does it. A caller
// that only looks gets a count of 0 from a free slot; one that adds must fill in the key and set
// `taken` itself.
Prefix &prefix_of(Keymap keymap, const char *sequence, std::size_t length) {
    std::size_t mask = tables.prefix_room - 1;
    for (std::size_t at = hash_of(keymap, sequence, length) & mask;; at = (at + 1) & mask) {
        Prefix &prefix = tables.prefixes[at];
        // A prefix counted down to 0 still matches here, so it is used again when a binding goes
        // on from it once more. Freeing its slot instead would cut the search short for prefixes
        // that were placed further on.
        if (!prefix.taken ||
            (prefix.keymap == keymap && prefix.length == length && std::memcmp(prefix.sequence, sequence, length) == 0))
            return prefix;
    }
}

// Room for one more binding in the places, and for its prefixes.
bool make_room() {
    // Keeps the places at most half full. With 2048 slots the 1024th binding still fits (2 * 1024
    // is not above 2048), and the next one doubles the room to 4096. The check is made before it
    // is known whether the sequence is new, so binding an old one again can also grow the table.
    if (2 * (keymaps.count + 1) > tables.place_room) {
        std::size_t room = tables.place_room == 0 ? 2048 : tables.place_room * 2;
        auto *places = static_cast<Place *>(std::calloc(room, sizeof(Place)));
        if (places == nullptr)
            return false;
        // The old table is freed only once the new one is there, so a failed calloc leaves the old
        // one in use. Nothing needs copying from it: the loop below finds a slot for each binding
        // in the list by its sequence.
        std::free(tables.places);
        tables.places = places;
        tables.place_room = room;
        for (std::size_t i = 0; i < keymaps.count; ++i) {
            const Bound &b = keymaps.bound[i];
            place_of(b.keymap, b.sequence, b.length).index = i + 1;
        }
    }
    // A sequence of SEQUENCE_SIZE bytes has that many prefixes, from the empty one to the one a
    // byte shorter. Room for all of them is made here, as if none were in the table yet, so that
    // count_prefixes has no failure to report halfway through its work.
    if (2 * (tables.prefixes_taken + SEQUENCE_SIZE) > tables.prefix_room) {
        std::size_t room = tables.prefix_room == 0 ? 1024 : tables.prefix_room * 2;
        auto *prefixes = static_cast<Prefix *>(std::calloc(room, sizeof(Prefix)));
        if (prefixes == nullptr)
            return false;
        // The new table has to be in place before the loop, because prefix_of searches whatever
        // tables.prefixes points to; the old one is kept aside to be read from.
        Prefix *old = tables.prefixes;
        std::size_t old_room = tables.prefix_room;
        tables.prefixes = prefixes;
        tables.prefix_room = room;
        // Counted afresh, since the loop moves only the prefixes with a count above 0. Those
        // counted down to 0 are dropped here, which nothing can notice: an absent prefix reads as
        // 0 too.
        tables.prefixes_taken = 0;
        for (std::size_t i = 0; i < old_room; ++i)
            if (old[i].count > 0) {
                prefix_of(old[i].keymap, old[i].sequence, old[i].length) = old[i];
                ++tables.prefixes_taken;
            }
        std::free(old);
    }
    return true;
}

// A binding is a function or a macro. A macro is known by its pointer and not by its length, so an
// empty one still counts as bound.
bool bound_to_something(const Binding &binding) {
    return binding.command != Command::UNBOUND || binding.macro != nullptr;
}

// Each sequence that this one goes on from (the empty one first) counted
// once more, or once less.
void count_prefixes(const Bound &bound, bool more) {
    // The sequence itself is not counted, only what comes before its last byte. Esc [ D adds one
    // to the empty sequence, to Esc and to Esc [, and that is why looking up Esc [ answers that
    // more is to come.
    for (std::size_t length = 0; length < bound.length; ++length) {
        Prefix &prefix = prefix_of(bound.keymap, bound.sequence, length);
        // A free slot is claimed on first use. When counting down, the prefix is already in the
        // table, as the same binding was counted up when it was made.
        if (!prefix.taken) {
            prefix.taken = true;
            prefix.keymap = bound.keymap;
            prefix.length = length;
            std::memcpy(prefix.sequence, bound.sequence, length);
            ++tables.prefixes_taken;
        }
        if (more)
            ++prefix.count;
        else
            --prefix.count;
    }
}

// Frees the macro's text, which the keymaps own (free does nothing on null), and leaves the entry
// bound to nothing. The prefix counts are left alone: the caller must count them down first, as
// bind_whole does, or empty the table, as reset_keymaps does.
void forget(Bound &bound) {
    std::free(const_cast<char *>(bound.binding.macro));
    bound.binding = Binding{};
}

// Binds the whole sequence: in place of a binding of the same sequence.
bool bind_whole(Keymap keymap, const char *sequence, std::size_t length, const Binding &binding) {
    // make_room has to come before place_of: growing the table frees the old slots, and a
    // reference into them would dangle. If this function returns true, the keymaps own
    // binding.macro; if false, it stays the caller's to free.
    if (length == 0 || length > SEQUENCE_SIZE || !make_room())
        return false;
    Place &place = place_of(keymap, sequence, length);
    if (place.index > 0) {
        Bound &bound = keymaps.bound[place.index - 1];
        // The old binding is counted out of the prefixes before forget clears it, since the test
        // needs its command and macro. Going from bound to bound leaves the counts as they were;
        // going to nothing lowers them, and coming back raises them again.
        if (bound_to_something(bound.binding))
            count_prefixes(bound, false);
        forget(bound);
        // The entry stays where it is in the list, so a sequence bound again is still listed at
        // its first position.
        bound.binding = binding;
        if (bound_to_something(binding))
            count_prefixes(bound, true);
        return true;
    }
    // Grown by doubling, from 512 entries. If realloc fails, the old array is still valid and the
    // place found above is still free, so the keymaps hold the same bindings as before.
    if (keymaps.count == keymaps.room) {
        std::size_t room = keymaps.room == 0 ? 512 : keymaps.room * 2;
        auto *grown = static_cast<Bound *>(std::realloc(keymaps.bound, room * sizeof(Bound)));
        if (grown == nullptr)
            return false;
        keymaps.bound = grown;
        keymaps.room = room;
    }
    // This is raw memory from realloc, in which the member initializers of Bound have not run, so
    // each field is set by hand. A field added to Bound has to be set here too.
    Bound &bound = keymaps.bound[keymaps.count++];
    bound.keymap = keymap;
    std::memcpy(bound.sequence, sequence, length);
    bound.length = length;
    bound.binding = binding;
    // `count` was raised just above, so it is already the entry's index plus one, as Place wants
    // it. The slot is still valid here: only the list may have moved since it was found, not the
    // table.
    place.index = keymaps.count;
    if (bound_to_something(binding))
        count_prefixes(bound, true);
    return true;
}

// Takes a whole sequence with its Esc or Ctrl-X, unlike bind_command, and does not call made(), as
// it runs while the defaults are being made.
void bind_default(Keymap keymap, const char *sequence, std::size_t length, Command command) {
    Binding binding;
    binding.command = command;
    bind_whole(keymap, sequence, length, binding);
}

void bind_defaults(Keymap keymap, const Default *defaults, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const char *sequence = defaults[i].sequence;
        // strlen would give 0 for "\x00", and bind_whole refuses an empty sequence. A first byte
        // of zero is therefore taken as the one-byte sequence Ctrl-@.
        bind_default(keymap, sequence, sequence[0] == '\0' ? 1 : std::strlen(sequence), defaults[i].command);
    }
}

// vi-insert types what emacs types, and the control keys that it binds to
// nothing else.
void make_vi_insert_defaults() {
    // The counter is an int so that it can reach 0x100 and end the loop after byte 0xFF. Rubout is
    // skipped as VI_INSERT_DEFAULTS gives it a function of its own.
    for (int byte = 0x20; byte < 0x100; ++byte) {
        char c = char(byte);
        if (byte != RUBOUT)
            bind_default(Keymap::VI_INSERT, &c, 1, Command::SELF_INSERT);
    }
    // These are the control bytes from 0x01 to 0x1F that VI_INSERT_DEFAULTS has no one-byte entry
    // for; a control key added to that table should leave this string. The zero byte ends the
    // string, so Ctrl-@ stays unbound in vi-insert.
    for (const char *c = "\x01\x02\x03\x05\x06\x07\x0B\x0C\x0F\x11\x18\x1A\x1C\x1D\x1E"; *c != '\0'; ++c)
        bind_default(Keymap::VI_INSERT, c, 1, Command::SELF_INSERT);
    bind_defaults(Keymap::VI_INSERT, VI_INSERT_DEFAULTS, sizeof VI_INSERT_DEFAULTS / sizeof VI_INSERT_DEFAULTS[0]);
}

// Fills all three stored keymaps: emacs, vi-insert, vi-command. The order of the steps is the
// order in which binding_at lists the bindings. A later step would also replace a binding of the
// same sequence made by an earlier one.
void make_defaults() {
    keymaps.made = true;
    for (int byte = 0x20; byte < 0x100; ++byte) {
        char c = char(byte);
        if (byte != RUBOUT)
            bind_default(Keymap::EMACS, &c, 1, Command::SELF_INSERT);
    }
    // Alt and Ctrl-X with a capital letter act as with the small one, as
    // readline binds them (not Esc O, which begins a key's sequence).
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        // Each array holds two bytes and no terminator, so the length 2 is passed along. For the
        // letter B they are Esc B and Ctrl-X B.
        const char meta[] = {char(ESC), letter}, ctlx[] = {char(CTRL_X), letter};
        if (letter != 'O')
            bind_default(Keymap::EMACS, meta, 2, Command::DO_LOWERCASE_VERSION);
        bind_default(Keymap::EMACS, ctlx, 2, Command::DO_LOWERCASE_VERSION);
    }
    bind_defaults(Keymap::EMACS, DEFAULTS, sizeof DEFAULTS / sizeof DEFAULTS[0]);
    make_vi_insert_defaults();
    bind_defaults(Keymap::VI_COMMAND, VI_COMMAND_DEFAULTS, sizeof VI_COMMAND_DEFAULTS / sizeof VI_COMMAND_DEFAULTS[0]);
}

// Makes the defaults on first use. The functions that bind, look up or list call it before they
// touch the list or the tables, so a user's binding lands on top of the defaults and is not
// overwritten by them later.
void made() {
    if (!keymaps.made)
        make_defaults();
}

// The keymap's sequence as a whole one, from the top of its keymap (emacs
// for emacs-meta and emacs-ctlx).
Keymap top(Keymap keymap) {
    // Only EMACS, VI_INSERT and VI_COMMAND are stored in a binding. The other two are ways of
    // writing emacs sequences, so a key bound in emacs-meta is found from emacs with Esc before
    // it.
    return keymap == Keymap::EMACS_META || keymap == Keymap::EMACS_CTLX ? Keymap::EMACS : keymap;
}

// Writes the sequence with its keymap's first key into `whole`, which must hold SEQUENCE_SIZE
// bytes, and gives its length. In EMACS_META, "b" becomes 0x1B 0x62 with length 2. The result is 0
// if the sequence is empty or too long with that key; `whole` may then already hold the first key.
std::size_t whole_sequence(Keymap keymap, const char *sequence, std::size_t length, char *whole) {
    std::size_t start = 0;
    if (keymap == Keymap::EMACS_META)
        whole[start++] = char(ESC);
    else if (keymap == Keymap::EMACS_CTLX)
        whole[start++] = char(CTRL_X);
    if (length == 0 || start + length > SEQUENCE_SIZE)
        return 0;
    std::memcpy(whole + start, sequence, length);
    return start + length;
}

}  // namespace

// The name needs no terminator: the length is compared first, and then just that many bytes. The
// match is exact, capitals included, so vi-bword and vi-bWord are two functions. An unknown name
// gives UNBOUND.
Command command_named(const char *name, std::size_t length) {
    for (std::size_t i = 0; i < sizeof NAMES / sizeof NAMES[0]; ++i)
        if (std::strlen(NAMES[i]) == length && std::memcmp(NAMES[i], name, length) == 0)
            return Command(i + 1);
    return Command::UNBOUND;
}

// Gives an empty string, not null, for UNBOUND and for values from COUNT up, so the result can be
// printed as it is.
const char *command_name(Command command) {
    if (command == Command::UNBOUND || command >= Command::COUNT)
        return "";
    return NAMES[std::size_t(command) - 1];
}

// Binding to UNBOUND is how a key is unbound: the entry stays in the list, but look_up_in no
// longer reports it and its prefixes are counted down. Returns false for a sequence that is empty
// or too long, or when memory runs out.
bool bind_command(Keymap keymap, const char *sequence, std::size_t length, Command command) {
    made();
    char whole[SEQUENCE_SIZE];
    std::size_t whole_length = whole_sequence(keymap, sequence, length, whole);
    Binding binding;
    binding.command = command;
    return whole_length > 0 && bind_whole(top(keymap), whole, whole_length, binding);
}

// Binds the sequence to a copy of the text, so the caller may reuse its own buffer. The sequence
// is checked before anything is allocated.
bool bind_macro(Keymap keymap, const char *sequence, std::size_t length, const char *text, std::size_t text_length) {
    made();
    char whole[SEQUENCE_SIZE];
    std::size_t whole_length = whole_sequence(keymap, sequence, length, whole);
    if (whole_length == 0)
        return false;
    // The extra byte keeps the request above zero: malloc(0) may return null, which would look
    // like a failure for an empty macro. No terminator is written, so the text is to be read by
    // macro_length.
    char *copy = static_cast<char *>(std::malloc(text_length + 1));
    if (copy == nullptr)
        return false;
    std::memcpy(copy, text, text_length);
    Binding binding;
    binding.macro = copy;
    binding.macro_length = text_length;
    if (bind_whole(top(keymap), whole, whole_length, binding))
        return true;
    // bind_whole took nothing over when it failed, so the copy is still owned here.
    std::free(copy);
    return false;
}

// Drops the user's bindings in all the keymaps and makes the defaults again. The list and both
// tables keep their memory; only their contents are cleared. Both tables have to be emptied before
// make_defaults, or their slots would point at entries that are gone and the prefixes would be
// counted twice.
void reset_keymaps() {
    for (std::size_t i = 0; i < keymaps.count; ++i)
        forget(keymaps.bound[i]);
    keymaps.count = 0;
    for (std::size_t i = 0; i < tables.place_room; ++i)
        tables.places[i] = Place{};
    for (std::size_t i = 0; i < tables.prefix_room; ++i)
        tables.prefixes[i] = Prefix{};
    tables.prefixes_taken = 0;
    make_defaults();
}

// Looks up a sequence typed from the start in emacs mode, so Esc or Ctrl-X is part of it.
Match look_up(const char *sequence, std::size_t length, Binding *binding) {
    return look_up_in(Keymap::EMACS, sequence, length, binding);
}

Match look_up_in(Keymap keymap, const char *sequence, std::size_t length, Binding *binding) {
    made();
    char whole[SEQUENCE_SIZE];
    // whole_sequence gives 0 both for an empty sequence and for one that is too long. The typed
    // length tells them apart: too long can match nothing, while empty goes on and asks whether
    // the keymap has anything bound at all.
    std::size_t typed = length;
    length = whole_sequence(keymap, sequence, length, whole);
    if (typed > 0 && length == 0)
        return Match::NONE;
    keymap = top(keymap);
    // Bound to nothing is no binding.
    bool bound = false;
    // *binding is written only when something is bound; otherwise it keeps what the caller had in
    // it. A macro's text is not copied: the pointer belongs to the keymaps and holds until that
    // sequence is bound again or the keymaps are reset.
    if (length > 0) {
        const Place &place = place_of(keymap, whole, length);
        if (place.index > 0 && bound_to_something(keymaps.bound[place.index - 1].binding)) {
            bound = true;
            *binding = keymaps.bound[place.index - 1].binding;
        }
    }
    bool prefix = prefix_of(keymap, whole, length).count > 0;
    return bound && prefix ? Match::BOUND_AND_PREFIX : bound ? Match::BOUND : prefix ? Match::PREFIX : Match::NONE;
}

// Searches the built-in table and not the keymaps, so what the user has bound makes no difference.
// Only one-byte sequences match: x gives VI_DELETE, while Esc gives UNBOUND, as the table has it
// only at the start of longer ones.
Command vi_command_default(char byte) {
    for (const Default &d : VI_COMMAND_DEFAULTS)
        if (byte != '\0' && d.sequence[0] == byte && d.sequence[1] == '\0')
            return d.command;
    return Command::UNBOUND;
}

// Lists the bindings one by one: call it with 0, 1, 2 and so on until it returns false. All
// keymaps come mixed in one list, along with entries now bound to nothing, so the caller has to
// filter. `sequence` needs room for SEQUENCE_SIZE bytes and gets no terminator.
bool binding_at(std::size_t index, Keymap *keymap, char *sequence, std::size_t *length, Binding *binding) {
    made();
    if (index >= keymaps.count)
        return false;
    const Bound &b = keymaps.bound[index];
    *keymap = b.keymap;
    std::memcpy(sequence, b.sequence, b.length);
    *length = b.length;
    *binding = b.binding;
    return true;
}

namespace {

// A function beside its name, so that sorting by name keeps the two together.
struct Named {
    const char *name;
    Command command;
};

// strcmp orders by byte value, so capitals come before small letters: vi-bWord is listed before
// vi-bword.
int by_name(const void *a, const void *b) {
    return std::strcmp(static_cast<const Named *>(a)->name, static_cast<const Named *>(b)->name);
}

int by_sequence(const void *a, const void *b) {
    const char *x = static_cast<const char *>(a), *y = static_cast<const char *>(b);
    // Each entry: its length in the first byte, then the bytes.
    std::size_t lx = (unsigned char)x[0], ly = (unsigned char)y[0];
    // memcmp compares bytes as unsigned, so those from 0x80 up sort after ASCII. Where one
    // sequence begins the other, the shorter one comes first: Ctrl-X before Ctrl-X Ctrl-G.
    int order = std::memcmp(x + 1, y + 1, lx < ly ? lx : ly);
    return order != 0 ? order : lx < ly ? -1 : lx > ly ? 1 : 0;
}

}  // namespace

std::size_t written_sequence(const char *sequence, std::size_t length, char *out) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < length; ++i) {
        unsigned char c = (unsigned char)sequence[i];
        // Esc has to be tested before the other control bytes, or it would come out as \C-[ and
        // not as \e.
        if (c == 0x1B) {
            out[n++] = '\\';
            out[n++] = 'e';
        } else if (c < 0x20 || c == 0x7F) {
            out[n++] = '\\';
            out[n++] = 'C';
            out[n++] = '-';
            // Ctrl with a letter is written small: 0x01 + 0x60 is a, giving \C-a. The control
            // bytes after Ctrl-Z take the character 0x40 above them: 0x1D gives \C-] and 0x1F
            // gives \C-_.
            out[n++] = c == 0x7F ? '?' : c == 0 ? '@' : c <= 26 ? char(c + 0x60) : char(c + 0x40);
            // C-\ as readline writes it, its backslash escaped.
            if (c == 0x1C)
                out[n++] = '\\';
        } else if (c == '"' || c == '\\') {
            out[n++] = '\\';
            out[n++] = char(c);
        } else if (c >= 0x80) {
            // The size 5 is for the backslash, three octal digits and the terminator: 0xE9 is
            // written \351. `n` moves on by 4, so the next character overwrites the terminator.
            std::snprintf(out + n, 5, "\\%03o", c);
            n += 4;
        } else {
            out[n++] = char(c);
        }
    }
    return n;
}

namespace {

// A listed key as readline writes it: one that also begins longer
// sequences (Esc in vi-insert) with \000 after it.
std::size_t written_key(Keymap keymap, const char *entry, char *out) {
    // An entry is laid out as dump_functions makes it: the length in the first byte, then the
    // whole sequence.
    std::size_t length = (unsigned char)entry[0];
    std::size_t n = written_sequence(entry + 1, length, out);
    Binding binding;
    // The binding itself is not used; the look-up is made for its answer, whether longer sequences
    // go on from this one. Esc in vi-insert is therefore written \e\000.
    if (look_up_in(keymap, entry + 1, length, &binding) == Match::BOUND_AND_PREFIX) {
        std::memcpy(out + n, "\\000", 4);
        n += 4;
    }
    return n;
}

}  // namespace

// Lists each named function, sorted by name, with the keys bound to it in this keymap, either as
// inputrc lines or as sentences. For each function it goes through the whole list of bindings
// again. `write` is called once per line, with a buffer that is reused for the next, so it must
// use or copy the text before it returns.
void dump_functions(Keymap keymap, bool as_inputrc, void (*write)(const char *text, std::size_t length)) {
    Named named[std::size_t(Command::COUNT)];
    std::size_t count = 0;
    // Starts at 1 to leave out UNBOUND, which has no name.
    for (int c = 1; c < int(Command::COUNT); ++c)
        named[count++] = Named{command_name(Command(c)), Command(c)};
    std::qsort(named, count, sizeof named[0], by_name);
    // The sequences of one function, sorted as readline walks its keymaps
    // (byte by byte); on the heap, as many as are bound.
    constexpr std::size_t ENTRY = SEQUENCE_SIZE + 1;
    // The array is kept from one function to the next and only grows; `found` starts again at 0
    // and the old entries are overwritten.
    std::size_t room = 0;
    char *entries = nullptr;
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t found = 0;
        char sequence[SEQUENCE_SIZE];
        std::size_t length;
        Binding binding;
        Keymap in;
        for (std::size_t index = 0; binding_at(index, &in, sequence, &length, &binding); ++index) {
            // Macros are skipped, as they run no named function. Entries that have been unbound
            // drop out as well, since their command is UNBOUND and no name in the list stands for
            // it.
            if (in != keymap || binding.macro != nullptr || binding.command != named[i].command)
                continue;
            // If the array cannot grow, the search for this function stops and the keys gathered
            // so far are listed. `entries` is assigned only on success, so the old block is kept
            // and is still freed at the end.
            if (found == room) {
                std::size_t grown = room == 0 ? 64 : room * 2;
                char *more = static_cast<char *>(std::realloc(entries, grown * ENTRY));
                if (more == nullptr)
                    break;
                entries = more;
                room = grown;
            }
            entries[found * ENTRY] = char(length);
            std::memcpy(entries + found * ENTRY + 1, sequence, length);
            ++found;
        }
        // Besides saving work, the test keeps a null `entries` away from qsort when nothing has
        // been found yet.
        if (found > 1)
            std::qsort(entries, found, ENTRY, by_sequence);
        char text[512];
        std::size_t n = 0;
        // An unbound function is listed too. For an inputrc its line begins with #, which makes it
        // a comment, so the output can be read back in.
        if (found == 0) {
            n = std::size_t(std::snprintf(text, sizeof text, as_inputrc ? "# %s (not bound)\n" : "%s is not bound to any keys\n",
                                          named[i].name));
            write(text, n);
            continue;
        }
        // One line for each key, with no limit on their number, as in "\C-a": beginning-of-line.
        if (as_inputrc) {
            for (std::size_t k = 0; k < found; ++k) {
                n = 0;
                text[n++] = '"';
                n += written_key(keymap, entries + k * ENTRY, text + n);
                n += std::size_t(std::snprintf(text + n, sizeof text - n, "\": %s\n", named[i].name));
                write(text, n);
            }
            continue;
        }
        n = std::size_t(std::snprintf(text, sizeof text, "%s can be found on ", named[i].name));
        // A sentence names at most five keys, as in: accept-line can be found on "\C-j", "\C-m".
        for (std::size_t k = 0; k < found && k < 5; ++k) {
            text[n++] = '"';
            n += written_key(keymap, entries + k * ENTRY, text + n);
            text[n++] = '"';
            // The test for the last key comes first: with exactly five keys the fifth is followed
            // by a full stop, and with six or more by the dots that stand for the rest.
            const char *after = k + 1 == found ? ".\n" : k == 4 ? ", ...\n" : ", ";
            std::memcpy(text + n, after, std::strlen(after));
            n += std::strlen(after);
        }
        write(text, n);
    }
    std::free(entries);
}
