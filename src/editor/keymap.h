// readline's keymaps: its functions by name, and the tables from typed key
// sequences to them (or to a macro, text that is typed again), one for each
// of readline's keymaps: emacs, emacs-meta (after Esc) and emacs-ctlx
// (after Ctrl-X), and vi's vi-insert and vi-command. The defaults are
// readline's bindings as `bind -p` (`bind -m KEYMAP -p`) prints them; the
// inputrc may bind others at start. The table is
// the one place where a key meets its function; the functions themselves
// are the edit state's (edit_state.h).
#ifndef MZINSPECT_KEYMAP_H
#define MZINSPECT_KEYMAP_H

#include <cstddef>

// readline's functions that the tool has, by their names in the comments.
enum class Command : unsigned char {
    UNBOUND,  // a key bound to nothing: the bell
    ABORT,                    // abort
    ACCEPT_LINE,              // accept-line
    BACKWARD_BYTE,            // backward-byte
    BACKWARD_CHAR,            // backward-char
    BACKWARD_DELETE_CHAR,     // backward-delete-char
    BACKWARD_KILL_LINE,       // backward-kill-line
    BACKWARD_KILL_WORD,       // backward-kill-word
    BACKWARD_WORD,            // backward-word
    BEGINNING_OF_HISTORY,     // beginning-of-history
    BEGINNING_OF_LINE,        // beginning-of-line
    BRACKETED_PASTE_BEGIN,    // bracketed-paste-begin
    CALL_LAST_KBD_MACRO,      // call-last-kbd-macro
    CAPITALIZE_WORD,          // capitalize-word
    CHARACTER_SEARCH,         // character-search
    CHARACTER_SEARCH_BACKWARD,  // character-search-backward
    CLEAR_DISPLAY,            // clear-display
    CLEAR_SCREEN,             // clear-screen
    COMPLETE,                 // complete
    COMPLETE_FILENAME,        // complete-filename
    COPY_BACKWARD_WORD,       // copy-backward-word
    COPY_FORWARD_WORD,        // copy-forward-word
    COPY_REGION_AS_KILL,      // copy-region-as-kill
    DELETE_CHAR,              // delete-char
    DELETE_CHAR_OR_LIST,      // delete-char-or-list
    DELETE_HORIZONTAL_SPACE,  // delete-horizontal-space
    DIGIT_ARGUMENT,           // digit-argument
    DO_LOWERCASE_VERSION,     // do-lowercase-version
    DOWNCASE_WORD,            // downcase-word
    END_KBD_MACRO,            // end-kbd-macro
    END_OF_HISTORY,           // end-of-history
    END_OF_LINE,              // end-of-line
    EXCHANGE_POINT_AND_MARK,  // exchange-point-and-mark
    FORWARD_BACKWARD_DELETE_CHAR,  // forward-backward-delete-char
    FORWARD_BYTE,             // forward-byte
    FORWARD_CHAR,             // forward-char
    FORWARD_SEARCH_HISTORY,   // forward-search-history
    FORWARD_WORD,             // forward-word
    HISTORY_SEARCH_BACKWARD,  // history-search-backward
    HISTORY_SEARCH_FORWARD,   // history-search-forward
    INSERT_COMMENT,           // insert-comment
    INSERT_COMPLETIONS,       // insert-completions
    KILL_LINE,                // kill-line
    KILL_REGION,              // kill-region
    KILL_WHOLE_LINE,          // kill-whole-line
    KILL_WORD,                // kill-word
    NEXT_HISTORY,             // next-history
    NON_INCREMENTAL_FORWARD_SEARCH_HISTORY,  // non-incremental-forward-search-history
    NON_INCREMENTAL_REVERSE_SEARCH_HISTORY,  // non-incremental-reverse-search-history
    OPERATE_AND_GET_NEXT,     // operate-and-get-next
    OVERWRITE_MODE,           // overwrite-mode
    POSSIBLE_COMPLETIONS,     // possible-completions
    POSSIBLE_FILENAME_COMPLETIONS,  // possible-filename-completions
    PREVIOUS_HISTORY,         // previous-history
    QUOTED_INSERT,            // quoted-insert
    RE_READ_INIT_FILE,        // re-read-init-file
    REDRAW_CURRENT_LINE,      // redraw-current-line
    REVERSE_SEARCH_HISTORY,   // reverse-search-history
    REVERT_LINE,              // revert-line
    SELF_INSERT,              // self-insert
    SET_MARK,                 // set-mark
    START_KBD_MACRO,          // start-kbd-macro
    TAB_INSERT,               // tab-insert
    TILDE_EXPAND,             // tilde-expand
    TRANSPOSE_CHARS,          // transpose-chars
    TRANSPOSE_WORDS,          // transpose-words
    UNDO,                     // undo
    UNIX_FILENAME_RUBOUT,     // unix-filename-rubout
    UNIX_LINE_DISCARD,        // unix-line-discard
    UNIX_WORD_RUBOUT,         // unix-word-rubout
    UPCASE_WORD,              // upcase-word
    YANK,                     // yank
    YANK_LAST_ARG,            // yank-last-arg
    YANK_NTH_ARG,             // yank-nth-arg
    YANK_POP,                 // yank-pop
    // Unbound in readline's emacs map, and bound by users most.
    HISTORY_SUBSTRING_SEARCH_BACKWARD,  // history-substring-search-backward
    HISTORY_SUBSTRING_SEARCH_FORWARD,   // history-substring-search-forward
    MENU_COMPLETE,            // menu-complete
    MENU_COMPLETE_BACKWARD,   // menu-complete-backward
    DUMP_FUNCTIONS,           // dump-functions
    // The switch between readline's editing modes.
    VI_EDITING_MODE,          // vi-editing-mode
    EMACS_EDITING_MODE,       // emacs-editing-mode
    // vi's functions, in its two keymaps (vi.h).
    VI_APPEND_EOL,            // vi-append-eol
    VI_APPEND_MODE,           // vi-append-mode
    VI_ARG_DIGIT,             // vi-arg-digit
    VI_BACK_TO_INDENT,        // vi-back-to-indent
    VI_BACKWARD_BIGWORD,      // vi-backward-bigword
    VI_BACKWARD_WORD,         // vi-backward-word
    VI_BWORD,                 // vi-bword
    VI_B_BIG_WORD,            // vi-bWord
    VI_CHANGE_CASE,           // vi-change-case
    VI_CHANGE_CHAR,           // vi-change-char
    VI_CHANGE_TO,             // vi-change-to
    VI_CHAR_SEARCH,           // vi-char-search
    VI_COLUMN,                // vi-column
    VI_COMPLETE,              // vi-complete
    VI_DELETE,                // vi-delete
    VI_DELETE_TO,             // vi-delete-to
    VI_END_BIGWORD,           // vi-end-bigword
    VI_END_WORD,              // vi-end-word
    VI_EOF_MAYBE,             // vi-eof-maybe
    VI_EWORD,                 // vi-eword
    VI_E_BIG_WORD,            // vi-eWord
    VI_FETCH_HISTORY,         // vi-fetch-history
    VI_FIRST_PRINT,           // vi-first-print
    VI_FORWARD_BIGWORD,       // vi-forward-bigword
    VI_FORWARD_WORD,          // vi-forward-word
    VI_FWORD,                 // vi-fword
    VI_F_BIG_WORD,            // vi-fWord
    VI_GOTO_MARK,             // vi-goto-mark
    VI_INSERT_BEG,            // vi-insert-beg
    VI_INSERTION_MODE,        // vi-insertion-mode
    VI_MATCH,                 // vi-match
    VI_MOVEMENT_MODE,         // vi-movement-mode
    VI_NEXT_WORD,             // vi-next-word
    VI_OVERSTRIKE,            // vi-overstrike
    VI_OVERSTRIKE_DELETE,     // vi-overstrike-delete
    VI_PREV_WORD,             // vi-prev-word
    VI_PUT,                   // vi-put
    VI_REDO,                  // vi-redo
    VI_REPLACE,               // vi-replace
    VI_RUBOUT,                // vi-rubout
    VI_SEARCH,                // vi-search
    VI_SEARCH_AGAIN,          // vi-search-again
    VI_SET_MARK,              // vi-set-mark
    VI_SUBST,                 // vi-subst
    VI_TILDE_EXPAND,          // vi-tilde-expand
    VI_UNDO,                  // vi-undo
    VI_UNIX_WORD_RUBOUT,      // vi-unix-word-rubout
    VI_YANK_ARG,              // vi-yank-arg
    VI_YANK_POP,              // vi-yank-pop
    VI_YANK_TO,               // vi-yank-to
    COUNT
};

// A function by its readline name (length bytes), Command::UNBOUND where
// readline has none of that name here; and a function's name.
Command command_named(const char *name, std::size_t length);
const char *command_name(Command command);

// readline's keymaps by their inputrc names ("emacs" is also
// "emacs-standard", "vi" and "vi-move" are vi-command): the sequences bound
// in emacs-meta follow an Esc, those in emacs-ctlx a Ctrl-X; vi's two are
// keymaps of their own, vi-insert for insert mode and vi-command for
// command mode.
enum class Keymap { EMACS, EMACS_META, EMACS_CTLX, VI_INSERT, VI_COMMAND };

// The key sequence (length bytes, within its keymap) bound to a function,
// or to a macro: text typed again when the sequence is. False where the
// sequence is empty or too long, or the room for bindings runs out.
constexpr std::size_t SEQUENCE_SIZE = 16;
bool bind_command(Keymap keymap, const char *sequence, std::size_t length, Command command);
bool bind_macro(Keymap keymap, const char *sequence, std::size_t length, const char *text, std::size_t text_length);
// readline's bindings again, every other binding gone.
void reset_keymaps();

// What a whole sequence of typed bytes (from the emacs keymap, an Esc or a
// Ctrl-X taking the rest to their keymaps) is bound to: nothing; only the
// start of longer sequences; a function or macro; or both (a sequence that
// is bound and goes on in another, which readline settles by waiting).
enum class Match { NONE, PREFIX, BOUND, BOUND_AND_PREFIX };
struct Binding {
    Command command = Command::UNBOUND;
    // A macro's text where not null.
    const char *macro = nullptr;
    std::size_t macro_length = 0;
};
Match look_up(const char *sequence, std::size_t length, Binding *binding);
// The same from the top of another keymap: vi-insert or vi-command (or
// emacs-meta and emacs-ctlx, without their Esc or Ctrl-X).
Match look_up_in(Keymap keymap, const char *sequence, std::size_t length, Binding *binding);

// A byte's function in vi-command as readline binds it, whatever the
// inputrc bound there since: for '.', which plays vi's own keys again.
Command vi_command_default(char byte);

// Every binding, for a listing: the index-th (false past the last), with
// the keymap it is in (EMACS, VI_INSERT or VI_COMMAND) and its sequence as
// typed from there (an emacs one with its Esc or Ctrl-X).
bool binding_at(std::size_t index, Keymap *keymap, char *sequence, std::size_t *length, Binding *binding);

// dump-functions: each of the tool's functions with the keys bound to it in
// `keymap` (EMACS, VI_INSERT or VI_COMMAND: the one in force), as readline
// lists them ("NAME can be found on "\C-a", ...", five keys at
// most, or "NAME is not bound to any keys"), or, where `as_inputrc`, in the
// inputrc's own form ("\C-a": NAME, "# NAME (not bound)"); each line to
// `write` with its line end.
void dump_functions(Keymap keymap, bool as_inputrc, void (*write)(const char *text, std::size_t length));

// A key sequence as readline writes it in an inputrc (\C-a, \e, \C-?, \C-\\, \\,
// \", octal beyond ASCII), into out (5 bytes a byte of room); its length.
std::size_t written_sequence(const char *sequence, std::size_t length, char *out);

#endif
