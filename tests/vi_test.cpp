// vi mode without a terminal: keys as a terminal sends them, in vi mode
// from the line's start (in insert mode), against the line, the cursor and
// the lines entered that readline leaves, as bash's read -e gives them with
// `set editing-mode vi` (the lines before, where a row has some, in the
// history as `history -s` puts them).
#include <gtest/gtest.h>

#include <clocale>
#include <memory>
#include <string>
#include <vector>

#include "drawing.h"
#include "edit_state.h"
#include "keymap.h"
#include "outcome_actions.h"
#include "vi.h"

namespace {

// What a run leaves behind, copied out of the editing state so that a row can be compared after
// the state is replaced. The entered lines and the line still being edited are kept apart: a row
// that types "abc", Esc, "0", C-d and "x" ends with "abc" entered and "x" left on the line.
struct Edited {
    // The lines taken by Enter, or by another key that takes the line, such as C-d or "#", in the
    // order they were taken. An Enter that only ends a "/" search adds nothing here.
    std::vector<std::string> entered;
    // The text still on the line when the bytes ran out. It was not entered, and it is empty when
    // the last key took the line.
    std::string line;
    // A byte offset into the line, not a count of characters: after "~" on a three-byte character
    // that starts at 2, it is 5. It has no starting value of its own, and type_vi_keys fills it
    // just before it returns.
    std::size_t cursor;
};

// The bytes typed, as a terminal's source of keys: each at once, then the
// end of input (a lone Esc at the end waits keyseq-timeout, and is alone).
struct Typed {
    // Points at the caller's string and does not copy it, so that string has to outlive the run.
    // In type_vi_keys it is the parameter, which lives until the function returns.
    const std::string *bytes;
    // Index of the next byte to hand out. It is read in two places: typed_byte moves it on, and
    // the loop in type_vi_keys compares it with the size to tell whether the bytes are really used
    // up.
    std::size_t at = 0;
};

// The callback that feeds a KeySource. Its second argument has no name because it is ignored: the
// answer comes at once whatever the caller asks for. The context has to be the Typed that
// type_vi_keys set up, since the cast back from void * checks nothing.
int typed_byte(void *context, int) {
    Typed &typed = *static_cast<Typed *>(context);
    // The cast to unsigned char keeps bytes above 0x7F positive: where char is signed, \346 would
    // come out as -26 instead of 230, and a negative number could be taken for a special value
    // instead of a byte. Once the string is used up the index stays where it is, so each further
    // call gives NO_KEY again.
    return typed.at < typed.bytes->size() ? (unsigned char)(*typed.bytes)[typed.at++] : NO_KEY;
}

// Runs one row from nothing to its result. It builds a fresh state, puts the history in, starts an
// empty line, then feeds the bytes through take_key and act_on until the input has ended and the
// state wants no more. Entered lines are collected on the way, and the unfinished line is copied
// at the end. The order of the set-up matters: the history has to be in place before start_line is
// called for the line that is typed.
Edited type_vi_keys(const std::vector<std::string> &history, const std::string &bytes) {
    // Static, so the state is held on the heap and stays allocated after the function returns,
    // until the next call replaces it or the program ends. There is one such pointer for all
    // calls, so two runs cannot overlap, whether from two threads or one inside the other.
    static std::unique_ptr<EditState> state;
    // A new state for each call, so that nothing held in an EditState, such as the history put in
    // by the row before, reaches this one. The new object is built before the assignment destroys
    // the old one, so for a moment both exist. The keymaps are not part of it, which is why they
    // are reset separately.
    state = std::make_unique<EditState>();
    // Set before start_line is called below, so that the first line is already started with vi
    // mode on. No key has to switch the mode, and each row's bytes are read as vi's from the first
    // one.
    state->vi.on = true;
    // As `set editing-mode vi` leaves the emacs keymap: M-C-j back to vi.
    reset_keymaps();
    // The key is given without its leading Esc, because this keymap holds what follows one: the
    // single byte "\n" here is reached by typing Esc and then C-j. The binding has to come after
    // reset_keymaps, which drops bindings made before it. The rows that go to emacs mode and come
    // back depend on it.
    bool bound = bind_command(Keymap::EMACS_META, "\n", 1, Command::VI_EDITING_MODE);
    // An EXPECT and not an ASSERT because gtest's ASSERT macros return without a value, which does
    // not compile in a function that returns an Edited. A failed binding is therefore reported and
    // the run still goes on.
    EXPECT_TRUE(bound);
    // Oldest line first, so the last element ends up nearest to the line being typed. With
    // "a1.exe" and "b2.exe", "k" shows "b2.exe", a second "k" shows "a1.exe", and "j" comes back
    // to "b2.exe".
    for (const std::string &line : history) {
        // remember_line is given only the state, so a line reaches the history by way of the
        // edited line: it is put there first and remembered from there. The length is passed
        // along, so the text is measured by the string and not by a closing zero byte.
        set_line(state->line, line.data(), line.size());
        // The same call that stores a line after Enter in the loop below, so history given by a
        // row and history typed during the run get there by one path.
        remember_line(*state);
    }
    // The loop above put history lines into the edited line, and the typed keys have to begin on
    // an empty one. Without this, a row with "first line" in its history could start with that
    // text under its "abc". Only the length is set here; the cursor is not touched.
    state->line.length = 0;
    // Called after the history is complete, so that the new line stands after all of it and the
    // first "k" reaches the newest entry. Calling it before the loop would start the line against
    // an empty history.
    start_line(*state);
    // Only the pointer is given, and the index starts at 0 by its default. The object is a local
    // that the key source points to, so it has to stay in scope for the whole loop.
    Typed typed{&bytes};
    KeySource source;
    // The function and its context belong together: typed_byte casts whatever context it is handed
    // to Typed, so a change to one of these two assignments needs the matching change to the
    // other.
    source.next_byte = typed_byte;
    // Lends the address of the local, and does not give it away. The loop looks at the same
    // object, so it sees how far take_key has read without asking the source.
    source.context = &typed;
    Edited edited;
    // One Screen serves the whole run and is handed to each act_on, as an editor would do with its
    // terminal. The test reads nothing back from it: what is checked comes from the state alone.
    Screen screen;
    // Declared outside the loop so that what act_on keeps in it lasts from one key to the next,
    // and over an entered line too. Moving it inside would give each key an empty one.
    KeyMemory memory;
    // The break below is the only way out. A run whose state keeps asking to be read again after
    // the bytes are used up would therefore hang here and not fail, which is worth knowing when a
    // change makes this test stop answering.
    for (;;) {
        // The key is taken first, since arguments are evaluated before act_on's body runs, so the
        // index in the Typed has already moved on when the result is looked at. The last argument
        // is a callback that does nothing. The returned LineEnd decides between three cases: stop,
        // collect an entered line, or simply go on.
        LineEnd end = act_on(*state, screen, take_key(*state, source), memory, [] {});
        // An ended input is not enough to stop. If bytes are left, the loop goes on with them, so
        // a key that only looks like the end of input does not cut a row short. If the bytes are
        // gone but reads_again holds, it goes round once more, so that the state can finish what
        // it still has to read. Only when neither is so does the run stop, with the line left as
        // it stands.
        if (end == LineEnd::INPUT_ENDED && typed.at >= bytes.size() && !reads_again(*state))
            break;
        // A taken line is handled in a fixed order: copied for the result, remembered, emptied,
        // and a new line started. The copy has to come first because the later steps change the
        // very buffer it is made from, and remembering has to come before the emptying for the
        // same reason.
        if (end == LineEnd::ENTERED) {
            // Built from pointer and length, so the text need not end in a zero byte, and whatever
            // lies in the buffer past the length, perhaps from a longer line before, is left out.
            edited.entered.emplace_back(state->line.text, state->line.length);
            // Entered lines join the history, so later keys can reach them. After "kp" and Enter,
            // Up on the next line shows "kp", and several rows depend on this, as do those that
            // search again after an entered line.
            remember_line(*state);
            // The next line starts with no text, as after the set-up. Were the length kept, the
            // text just entered would still be there: the row that ends in C-d and "x" expects "x"
            // alone, with the cursor at 1.
            state->line.length = 0;
            // Starts the next line in insert mode, whatever mode the last one was taken in. In the
            // row "abc", Esc, "0", C-d, "x", the line is taken from command mode, yet the "x"
            // after it is typed as text and does not delete.
            start_line(*state);
        }
    }
    // The keymaps belong to the whole program and not to the state, so the binding of M-C-j would
    // otherwise be seen by any test that runs later. The reset at the start guards this run from
    // earlier ones, and this one guards the later ones.
    reset_keymaps();
    // Takes the text by its length, as for the entered lines. It is a copy, so the result stays
    // good when the next call destroys this state.
    edited.line.assign(state->line.text, state->line.length);
    // Taken as it stands after the last key, with no adjustment for the mode. Command mode rests
    // on a character and insert mode may stand past the last one: "abc" and Esc give 2, while an
    // empty line, Esc, "A" and "x" give 1.
    edited.cursor = state->line.cursor;
    // Returned by value, with strings of its own. Nothing in it points into the state, so a caller
    // may keep several results side by side.
    return edited;
}

// Puts each test in a UTF-8 locale and takes it out again. The locale belongs to the whole
// process, so it has to be set before any key is handled and put back afterwards. Tests that need
// it have to use TEST_F with this class; a plain TEST would run in whatever locale is set at the
// time.
class ViKeys : public testing::Test {
protected:
    // setlocale gives null when the system has no such locale. The ASSERT is then a fatal failure
    // in SetUp, and gtest skips the test's body, so a machine without it shows one clear failure
    // and not a wrong result for each row with multibyte text. Those rows need it: "x" on a
    // three-byte character has to remove all three bytes, and turn "ab\346\226\207c d" into "abc
    // d".
    void SetUp() override { ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr); }
    // Back to "C", the locale a program starts in, so tests of other classes in the same program
    // do not depend on whether these ran first. gtest calls this even when SetUp has failed. The
    // result is not checked because the "C" locale exists everywhere.
    void TearDown() override { std::setlocale(LC_CTYPE, "C"); }
};

// Each row: the keys in the notation ("ab" typed, Esc, Left, C-x), the
// lines in the history before, the bytes typed, the lines entered, and the
// line and cursor left. Esc is a key of its own here, as a terminal sends
// it alone.
TEST_F(ViKeys, GiveTheLineAndCursorReadlineGives) {
    // One row is one whole run. For example "abcdef", Esc, "0", "2x", "3p": Esc and "0" put the
    // cursor at 0, "2x" kills "ab" and leaves "cdef", and "3p" puts "ab" three times after the
    // "c". That gives "cabababdef" with the cursor on the last byte put in, 1 + 6 - 1 = 6. A new
    // row needs all six values, and its line and cursor should be what bash's read -e gives, not
    // what this code happens to give.
    struct Case {
        // Used only in failure messages. It repeats the keys in readable form, since the bytes
        // themselves hold control characters, and some rows add after a colon what they are there
        // to show. Nothing checks it against the keys, so the two have to be changed together.
        const char *what;
        // Oldest first, and usually empty. The rows with searches depend on the order: with
        // "alpha", "beta" and "alpine", a search for "al" finds "alpine" first, and "n" goes on
        // back to "alpha".
        std::vector<std::string> history;
        // The control bytes are written in octal because an octal escape ends after three digits:
        // "\0330x" is Esc, "0" and "x". A hexadecimal escape would go on through any hex digits
        // after it and swallow the "0". The string is made from a literal without a length, so a
        // zero byte in a row would end its keys there.
        std::string keys;
        // An empty list is a check too: it says that no key took the line. In the search rows
        // Enter ends the search, and the list stays empty although the bytes hold an Enter.
        std::vector<std::string> entered;
        // What is left after the last key. Where a row enters a line, this is the line after it:
        // "abc def", Esc, "#" enters "#abc def" and leaves this empty.
        std::string line;
        // Counted in bytes from the line's start. It often tells more than the text: "a b c d e"
        // with "0", "3w" and "d2b" goes to 6, then deletes back to 2, so the line is "a d e" and
        // the cursor has to be 2, where the deletion began.
        std::size_t cursor;
    } cases[] = {
        {"\"abc\" Esc \"0\" \"x\"", {}, "abc\0330x", {}, "bc", 0},
        {"\"one two\" Esc \"b\" \"d\" \"w\"", {}, "one two\033bdw", {}, "one ", 3},
        {"\"one two\" Esc \"0\" \"c\" \"w\" \"ONE\"", {}, "one two\0330cwONE", {}, "ONE two", 3},
        {"\"abc\" Esc \"0\" \"~\" \"~\"", {}, "abc\0330~~", {}, "ABc", 2},
        {"\"abc\" Esc", {}, "abc\033", {}, "abc", 2},
        {"\"abc\" Esc \"0\" \"x\" \"p\"", {}, "abc\0330xp", {}, "bac", 1},
        {"Esc \"k\" \"k\" \"j\"", {"a1.exe", "b2.exe"}, "\033kkj", {}, "b2.exe", 0},
        {"Esc \"/\" \"alp\" Enter", {"alpha.exe", "beta.exe"}, "\033/alp\015", {}, "alpha.exe", 0},
        {"\"abc\" Esc \"$\" \"l\"", {}, "abc\033$l", {}, "abc", 2},
        {"\"abc\" Esc \"0\" \"h\"", {}, "abc\0330h", {}, "abc", 0},
        {"\"abc def\" Esc \"0\" \"3\" \"i\" \"xy\" Esc", {}, "abc def\03303ixy\033", {}, "xyabc def", 1},
        {"\"abc def\" Esc \"0\" \"2\" \"a\" \"xy\" Esc", {}, "abc def\03302axy\033", {}, "axybc def", 2},
        {"\"abc\" Esc \"x\" \"p\"", {}, "abc\033xp", {}, "abc", 2},
        {"\"abcdef\" Esc \"0\" \"2\" \"x\" \"3\" \"p\"", {}, "abcdef\03302x3p", {}, "cabababdef", 6},
        {"\"abcdef\" Esc \"0\" \"2\" \"x\" \"P\"", {}, "abcdef\03302xP", {}, "abcdef", 1},
        {"\"abcdef\" Esc \"0\" \"3\" \"x\" \"X\"", {}, "abcdef\03303xX", {}, "def", 0},
        {"\"abcdef\" Esc \"2\" \"X\"", {}, "abcdef\0332X", {}, "abcf", 3},
        {"\"abcdef\" Esc \"0\" \"9\" \"x\"", {}, "abcdef\03309x", {}, "", 0},
        {"\"abc\" Esc \"$\" \"x\" \"x\"", {}, "abc\033$xx", {}, "a", 0},
        {"\"one two\" Esc \"0\" \"w\" \"c\" \"w\" \"X\" Esc", {}, "one two\0330wcwX\033", {}, "one X", 4},
        {"\"one  two\" Esc \"0\" \"e\" \"l\" \"c\" \"w\" \"X\" Esc", {}, "one  two\0330elcwX\033", {}, "oneX two", 3},
        {"\"one  two\" Esc \"0\" \"e\" \"l\" \"d\" \"w\"", {}, "one  two\0330eldw", {}, "onetwo", 3},
        {"\"one two three\" Esc \"0\" \"2\" \"d\" \"w\"", {}, "one two three\03302dw", {}, "three", 0},
        {"\"one two three\" Esc \"0\" \"d\" \"2\" \"w\"", {}, "one two three\0330d2w", {}, "three", 0},
        {"\"one two three\" Esc \"0\" \"2\" \"d\" \"2\" \"w\"", {}, "one two three\03302d2w", {}, "", 0},
        {"\"one two\" Esc \"0\" \"d\" \"d\"", {}, "one two\0330dd", {}, "", 0},
        {"\"one two\" Esc \"0\" \"c\" \"c\" \"X\" Esc", {}, "one two\0330ccX\033", {}, "X", 0},
        {"\"one two\" Esc \"0\" \"y\" \"y\" \"P\"", {}, "one two\0330yyP", {}, "one twoone two", 6},
        {"\"one two\" Esc \"0\" \"y\" \"w\" \"P\"", {}, "one two\0330ywP", {}, "one one two", 3},
        {"\"one two\" Esc \"0\" \"y\" \"w\"", {}, "one two\0330yw", {}, "one two", 0},
        {"\"one two\" Esc \"b\" \"y\" \"b\"", {}, "one two\033byb", {}, "one two", 4},
        {"\"one two\" Esc \"b\" \"y\" \"b\" \"p\"", {}, "one two\033bybp", {}, "one tone wo", 8},
        {"\"one two\" Esc \"0\" \"w\" \"D\"", {}, "one two\0330wD", {}, "one ", 3},
        {"\"one two\" Esc \"0\" \"w\" \"C\" \"X\" Esc", {}, "one two\0330wCX\033", {}, "one X", 4},
        {"\"one two\" Esc \"0\" \"w\" \"Y\" \"P\"", {}, "one two\0330wYP", {}, "one twotwo", 6},
        {"\"one two\" Esc \"0\" \"w\" \"y\" \"$\" \"P\"", {}, "one two\0330wy$P", {}, "one twotwo", 6},
        {"\"one two\" Esc \"0\" \"w\" \"d\" \"$\"", {}, "one two\0330wd$", {}, "one ", 3},
        {"\"one two\" Esc \"0\" \"w\" \"d\" \"0\"", {}, "one two\0330wd0", {}, "two", 0},
        {"\"  one two\" Esc \"d\" \"^\"", {}, "  one two\033d^", {}, "  o", 2},
        {"\"one two\" Esc \"0\" \"d\" \"e\"", {}, "one two\0330de", {}, " two", 0},
        {"\"one two\" Esc \"0\" \"c\" \"e\" \"X\" Esc", {}, "one two\0330ceX\033", {}, "X two", 0},
        {"\"a.b c\" Esc \"0\" \"d\" \"w\"", {}, "a.b c\0330dw", {}, ".b c", 0},
        {"\"a.b c\" Esc \"0\" \"d\" \"W\"", {}, "a.b c\0330dW", {}, "c", 0},
        {"\"a.b c\" Esc \"0\" \"w\"", {}, "a.b c\0330w", {}, "a.b c", 1},
        {"\"a.b c\" Esc \"0\" \"W\"", {}, "a.b c\0330W", {}, "a.b c", 4},
        {"\"a.b c\" Esc \"0\" \"e\"", {}, "a.b c\0330e", {}, "a.b c", 1},
        {"\"a.b c\" Esc \"0\" \"E\"", {}, "a.b c\0330E", {}, "a.b c", 2},
        {"\"a.b c.d\" Esc \"b\"", {}, "a.b c.d\033b", {}, "a.b c.d", 5},
        {"\"a.b c.d\" Esc \"B\"", {}, "a.b c.d\033B", {}, "a.b c.d", 4},
        {"\"abc\" Esc \"e\"", {}, "abc\033e", {}, "abc", 2},
        {"\"abc de\" Esc \"e\"", {}, "abc de\033e", {}, "abc de", 5},
        {"\"abc de\" Esc \"E\"", {}, "abc de\033E", {}, "abc de", 5},
        {"\"abc de\" Esc \"0\" \"d\" \"E\"", {}, "abc de\0330dE", {}, " de", 0},
        {"\"abc\" Esc \"0\" \"w\"", {}, "abc\0330w", {}, "abc", 2},
        {"\"abc\" Esc \"0\" \"d\" \"w\"", {}, "abc\0330dw", {}, "", 0},
        {"\"abc  \" Esc \"0\" \"c\" \"w\" \"X\" Esc", {}, "abc  \0330cwX\033", {}, "X", 0},
        {"\"abc   def\" Esc \"0\" \"3\" \"l\" \"c\" \"w\" \"X\" Esc", {}, "abc   def\03303lcwX\033", {}, "abcX  def", 3},
        {"\"abc   def\" Esc \"0\" \"3\" \"l\" \"d\" \"w\"", {}, "abc   def\03303ldw", {}, "abcdef", 3},
        {"\"abc  def\" Esc \"0\" \"c\" \"w\" \"X\" Esc", {}, "abc  def\0330cwX\033", {}, "X  def", 0},
        {"\"abc \" Esc \"0\" \"c\" \"w\" \"X\" Esc", {}, "abc \0330cwX\033", {}, "X", 0},
        {"\"abc def ghi\" Esc \"0\" \"2\" \"c\" \"w\" \"X\" Esc", {}, "abc def ghi\03302cwX\033", {}, "X ghi", 0},
        {"\"abc.def\" Esc \"0\" \"c\" \"w\" \"X\" Esc", {}, "abc.def\0330cwX\033", {}, "X.def", 0},
        {"\"  abc\" Esc \"0\" \"c\" \"w\" \"X\" Esc", {}, "  abc\0330cwX\033", {}, "X abc", 0},
        {"\"  abc\" Esc \"0\" \"d\" \"w\"", {}, "  abc\0330dw", {}, "abc", 0},
        {"\"one two three\" Esc \"0\" \"c\" \"2\" \"w\" \"X\" Esc", {}, "one two three\0330c2wX\033", {}, "X three", 0},
        {"\"a.b c\" Esc \"0\" \"c\" \"W\" \"X\" Esc", {}, "a.b c\0330cWX\033", {}, "X c", 0},
        {"\"abc def\" Esc \"0\" \"l\" \"l\" \"c\" \"w\" \"X\" Esc", {}, "abc def\0330llcwX\033", {}, "abX def", 2},
        {"\"abc def\" Esc \"0\" \"l\" \"l\" \"d\" \"w\"", {}, "abc def\0330lldw", {}, "abdef", 2},
        {"\"abc\" Esc \"d\" \"w\"", {}, "abc\033dw", {}, "ab", 1},
        {"\"abc\" Esc \"d\" \"e\"", {}, "abc\033de", {}, "ab", 1},
        {"\"abc\" Esc \"d\" \"$\"", {}, "abc\033d$", {}, "ab", 1},
        {"\"abc\" Esc \"d\" \"l\"", {}, "abc\033dl", {}, "ab", 1},
        {"\"abc\" Esc \"d\" \"h\"", {}, "abc\033dh", {}, "ac", 1},
        {"\"abc\" Esc \"0\" \"d\" \"h\"", {}, "abc\0330dh", {}, "abc", 0},
        {"\"abcdef\" Esc \"0\" \"3\" \"l\" \"d\" \"|\"", {}, "abcdef\03303ld|", {}, "def", 0},
        {"\"abcdef\" Esc \"0\" \"d\" \"4\" \"|\"", {}, "abcdef\0330d4|", {}, "def", 0},
        {"\"abcdef\" Esc \"4\" \"|\"", {}, "abcdef\0334|", {}, "abcdef", 3},
        {"\"abcdef\" Esc \"0\" \"d\" \"f\" \"d\"", {}, "abcdef\0330dfd", {}, "ef", 0},
        {"\"abcdef\" Esc \"0\" \"d\" \"t\" \"d\"", {}, "abcdef\0330dtd", {}, "def", 0},
        {"\"abcdef\" Esc \"d\" \"F\" \"b\"", {}, "abcdef\033dFb", {}, "af", 1},
        {"\"abcdef\" Esc \"d\" \"T\" \"b\"", {}, "abcdef\033dTb", {}, "abf", 2},
        {"\"a-b-c-d\" Esc \"0\" \"d\" \"2\" \"f\" \"-\"", {}, "a-b-c-d\0330d2f-", {}, "c-d", 0},
        {"\"a-b-c-d\" Esc \"0\" \"f\" \"-\" \"d\" \";\"", {}, "a-b-c-d\0330f-d;", {}, "ac-d", 1},
        {"\"a-b-c-d\" Esc \"0\" \"t\" \"-\" \";\"", {}, "a-b-c-d\0330t-;", {}, "a-b-c-d", 0},
        {"\"a-b-c-d\" Esc \"0\" \"t\" \"-\" \";\" \";\"", {}, "a-b-c-d\0330t-;;", {}, "a-b-c-d", 0},
        {"\"a-b-c-d\" Esc \"F\" \"-\" \",\"", {}, "a-b-c-d\033F-,", {}, "a-b-c-d", 5},
        {"\"a-b-c-d\" Esc \"T\" \"-\" \";\"", {}, "a-b-c-d\033T-;", {}, "a-b-c-d", 6},
        {"\"a-b-c-d\" Esc \"T\" \"-\" \",\"", {}, "a-b-c-d\033T-,", {}, "a-b-c-d", 6},
        {"\"a-b-c-d\" Esc \"0\" \"f\" \"z\"", {}, "a-b-c-d\0330fz", {}, "a-b-c-d", 0},
        {"\"a-b-c-d\" Esc \"0\" \"d\" \"f\" \"z\"", {}, "a-b-c-d\0330dfz", {}, "a-b-c-d", 0},
        {"\"a(b)c\" Esc \"0\" \"l\" \"%\"", {}, "a(b)c\0330l%", {}, "a(b)c", 3},
        {"\"a(b)c\" Esc \"0\" \"%\"", {}, "a(b)c\0330%", {}, "a(b)c", 3},
        {"\"a(b)c\" Esc \"0\" \"d\" \"%\"", {}, "a(b)c\0330d%", {}, "c", 0},
        {"\"a(b)c\" Esc \"%\"", {}, "a(b)c\033%", {}, "a(b)c", 4},
        {"\"a(b[c)d]\" Esc \"0\" \"l\" \"%\"", {}, "a(b[c)d]\0330l%", {}, "a(b[c)d]", 5},
        {"\"abc\" Esc \"%\"", {}, "abc\033%", {}, "abc", 2},
        // readline 8.3: d% with no bracket takes the character under the
        // cursor, as c% does (8.2 took nothing).
        {"\"abc\" Esc \"d\" \"%\"", {}, "abc\033d%", {}, "ab", 1},
        {"\"x(ab\" Esc \"0\" \"d\" \"%\": an opening bracket with no match is its own", {}, "x(ab\0330d%", {},
         "ab", 0},
        {"\"a)b\" Esc \"0\" \"l\" \"%\" \"x\": a closing one with no match is no bracket", {}, "a)b\0330l%x", {},
         "ab", 1},
        {"\"a(b)\" Esc \"0\" \"y\" \"%\" \"P\": y% leaves the far bracket out", {}, "a(b)\0330y%P", {},
         "a(ba(b)", 2},
        {"\"ab(c\" Esc \"0\" \"%\"", {}, "ab(c\0330%", {}, "ab(c", 2},
        {"\"(ab)\" Esc \"d\" \"%\"", {}, "(ab)\033d%", {}, ")", 0},
        {"\"abc\" Esc \"0\" \"y\" \"l\" \"P\"", {}, "abc\0330ylP", {}, "aabc", 0},
        {"\"abc\" Esc \"y\" \"h\" \"P\"", {}, "abc\033yhP", {}, "abbc", 2},
        {"\"abc def\" Esc \"0\" \"y\" \"e\" \"p\"", {}, "abc def\0330yep", {}, "aabcbc def", 3},
        {"\"abc def\" Esc \"0\" \"w\" \"y\" \"0\"", {}, "abc def\0330wy0", {}, "abc def", 4},
        {"\"abc def\" Esc \"0\" \"w\" \"y\" \"b\"", {}, "abc def\0330wyb", {}, "abc def", 4},
        {"\"abc def\" Esc \"0\" \"w\" \"y\" \"F\" \"c\"", {}, "abc def\0330wyFc", {}, "abc def", 4},
        {"\"abc def\" Esc \"$\" \"y\" \"F\" \"c\"", {}, "abc def\033$yFc", {}, "abc def", 6},
        {"\"abc\" Esc \"r\" \"x\"", {}, "abc\033rx", {}, "abx", 2},
        {"\"abcdef\" Esc \"0\" \"3\" \"r\" \"x\"", {}, "abcdef\03303rx", {}, "xxxdef", 2},
        {"\"abcdef\" Esc \"0\" \"9\" \"r\" \"x\"", {}, "abcdef\03309rx", {}, "xxxxxx", 5},
        {"\"abcdef\" Esc \"0\" \"~\"", {}, "abcdef\0330~", {}, "Abcdef", 1},
        {"\"abcdef\" Esc \"0\" \"3\" \"~\"", {}, "abcdef\03303~", {}, "ABCdef", 3},
        {"\"abcdef\" Esc \"~\"", {}, "abcdef\033~", {}, "abcdeF", 5},
        {"\"aBc\" Esc \"0\" \"9\" \"~\"", {}, "aBc\03309~", {}, "AbC", 2},
        {"\"abcdef\" Esc \"0\" \"R\" \"xy\" Esc", {}, "abcdef\0330Rxy\033", {}, "xycdef", 1},
        {"\"abc\" Esc \"0\" \"l\" \"R\" \"xyzw\" Esc", {}, "abc\0330lRxyzw\033", {}, "axyzw", 4},
        {"\"abc\" Esc \"0\" \"R\" \"xy\" BS BS BS Esc", {}, "abc\0330Rxy\177\177\177\033", {}, "abc", 0},
        {"\"abcdef\" Esc \"0\" \"s\" \"X\" Esc", {}, "abcdef\0330sX\033", {}, "Xbcdef", 0},
        {"\"abcdef\" Esc \"0\" \"3\" \"s\" \"X\" Esc", {}, "abcdef\03303sX\033", {}, "Xdef", 0},
        {"\"abcdef\" Esc \"0\" \"l\" \"S\" \"X\" Esc", {}, "abcdef\0330lSX\033", {}, "X", 0},
        {"\"abcdef\" Esc \"s\" \"X\" Esc", {}, "abcdef\033sX\033", {}, "abcdeX", 5},
        {"\"  abc\" Esc \"^\"", {}, "  abc\033^", {}, "  abc", 2},
        {"\"  abc\" Esc \"0\" \"l\"", {}, "  abc\0330l", {}, "  abc", 1},
        {"\"   \" Esc \"^\"", {}, "   \033^", {}, "   ", 2},
        {"\"   \" Esc \"0\" \"^\"", {}, "   \0330^", {}, "   ", 2},
        {"\"abcdef\" Esc \"0\" \"x\" \".\"", {}, "abcdef\0330x.", {}, "cdef", 0},
        {"\"abcdef\" Esc \"0\" \"2\" \"x\" \".\"", {}, "abcdef\03302x.", {}, "ef", 0},
        {"\"abcdefgh\" Esc \"0\" \"2\" \"x\" \"3\" \".\"", {}, "abcdefgh\03302x3.", {}, "fgh", 0},
        {"\"abcdefgh\" Esc \"0\" \"2\" \"x\" \"3\" \".\" \".\"", {}, "abcdefgh\03302x3..", {}, "", 0},
        {"\"one two three four\" Esc \"0\" \"d\" \"w\" \".\"", {}, "one two three four\0330dw.", {}, "three four", 0},
        {"\"one two three four\" Esc \"0\" \"c\" \"w\" \"X\" Esc \"w\" \".\"", {}, "one two three four\0330cwX\033w.", {}, "X X three four", 3},
        {"\"one two three four\" Esc \"0\" \"c\" \"w\" \"X\" Esc \"w\" \"2\" \".\"", {}, "one two three four\0330cwX\033w2.", {}, "X X four", 3},
        {"\"abc\" Esc \"0\" \"i\" \"xy\" Esc \".\"", {}, "abc\0330ixy\033.", {}, "xxyyabc", 2},
        {"\"abc\" Esc \"0\" \"a\" \"xy\" Esc \".\"", {}, "abc\0330axy\033.", {}, "axyxybc", 4},
        {"\"abc\" Esc \"0\" \"A\" \"xy\" Esc \"0\" \".\"", {}, "abc\0330Axy\0330.", {}, "abcxyxy", 6},
        {"\"abc\" Esc \"0\" \"I\" \"xy\" Esc \"$\" \".\"", {}, "abc\0330Ixy\033$.", {}, "xyxyabc", 1},
        {"\"abcdef\" Esc \"0\" \"~\" \".\"", {}, "abcdef\0330~.", {}, "ABcdef", 2},
        {"\"abcdef\" Esc \"0\" \"r\" \"x\" \"l\" \".\"", {}, "abcdef\0330rxl.", {}, "xxcdef", 1},
        {"\"abcdef\" Esc \"0\" \"x\" \"p\" \".\"", {}, "abcdef\0330xp.", {}, "baacdef", 2},
        {"\"abcdef\" Esc \"0\" \"s\" \"X\" Esc \"l\" \".\"", {}, "abcdef\0330sX\033l.", {}, "XXcdef", 2},
        {"\"abcdef\" Esc \"0\" \"R\" \"XY\" Esc \"l\" \".\"", {}, "abcdef\0330RXY\033l.", {}, "XYXYef", 3},
        {"\"ab cd ef\" Esc \"0\" \"d\" \"d\" \"i\" \"xy\" Esc \".\"", {}, "ab cd ef\0330ddixy\033.", {}, "xxyy", 2},
        {"\"abc\" Esc \".\"", {}, "abc\033.", {}, "ababcc", 4},
        {"\"abc\" Esc \"0\" \"3\" \"i\" \"x\" Esc \".\"", {}, "abc\03303ix\033.", {}, "xxabc", 0},
        {"\"abc\" Esc \"u\"", {}, "abc\033u", {}, "abc", 2},
        {"\"abc\" Esc \"adef\" Esc \"u\"", {}, "abc\033adef\033u", {}, "abc", 2},
        {"\"abc\" Esc \"adef\" Esc \"u\" \"u\"", {}, "abc\033adef\033uu", {}, "abc", 2},
        {"\"abc def\" Esc \"0\" \"x\" \"x\" \"u\"", {}, "abc def\0330xxu", {}, "bc def", 1},
        {"\"abc def\" Esc \"0\" \"x\" \"x\" \"U\"", {}, "abc def\0330xxU", {}, "abc def", 0},
        {"\"abc def\" Esc \"0\" \"x\" \"x\" \"U\" \"u\"", {}, "abc def\0330xxUu", {}, "abc def", 0},
        {"\"abc def\" Esc \"0\" \"c\" \"w\" \"XY\" Esc \"u\"", {}, "abc def\0330cwXY\033u", {}, "abc def", 3},
        {"\"abc def\" Esc \"0\" \"d\" \"w\" \"u\"", {}, "abc def\0330dwu", {}, "abc def", 4},
        {"\"abc def\" Esc \"0\" \"d\" \"w\" \"$\" \"u\"", {}, "abc def\0330dw$u", {}, "abc def", 4},
        {"\"abc def\" Esc \"b\" \"d\" \"b\" \"u\"", {}, "abc def\033bdbu", {}, "abc def", 4},
        {"\"abc def\" Esc \"0\" \"~\" \"~\" \"u\"", {}, "abc def\0330~~u", {}, "Abc def", 2},
        {"\"abc def\" Esc \"0\" \"3\" \"~\" \"u\"", {}, "abc def\03303~u", {}, "ABc def", 3},
        {"\"abc def\" Esc \"0\" \"R\" \"xyz\" Esc \"u\"", {}, "abc def\0330Rxyz\033u", {}, "abc def", 0},
        {"\"abc def\" Esc \"0\" \"x\" \"p\" \"u\"", {}, "abc def\0330xpu", {}, "bc def", 1},
        {"\"abc\" Esc \"0\" \"i\" \"xy\" C-\177", {}, "abc\0330ixy\037", {}, "abc", 0},
        {"\"ab\" Esc \"i\" \"cd\" Esc \"i\" \"ef\" Esc \"u\"", {}, "ab\033icd\033ief\033u", {}, "acdb", 2},
        {"\"abc\" Esc \"k\" \"x\" \"j\" \"U\"", {"first line"}, "abc\033kxjU", {}, "abc", 2},
        {"\"abc\" Esc \"k\" \"x\" \"U\"", {"first line"}, "abc\033kxU", {}, "first line", 0},
        {"\"abc\" Esc \"k\" \"x\" \"u\"", {"first line"}, "abc\033kxu", {}, "first line", 1},
        {"\"abc def\" Esc \"0\" \"w\" C-w", {}, "abc def\0330w\027", {}, "abcdef", 3},
        {"\"abc def\" C-w", {}, "abc def\027", {}, "abc ", 4},
        {"\"abc.def\" C-w", {}, "abc.def\027", {}, "abc.", 4},
        {"\"abc def \" C-w", {}, "abc def \027", {}, "abc ", 4},
        {"\"abc def\" Esc \"i\" C-w", {}, "abc def\033i\027", {}, "abc f", 4},
        {"\"abc def\" Esc \"0\" \"w\" \"i\" C-w", {}, "abc def\0330wi\027", {}, "abcdef", 3},
        {"\"abc def\" Esc \"0\" \"w\" \"i\" C-u", {}, "abc def\0330wi\025", {}, "def", 0},
        {"\"abc def\" C-u", {}, "abc def\025", {}, "", 0},
        {"\"ab\" C-v C-a \"c\"", {}, "ab\026\001c", {}, "ab\001c", 4},
        {"\"abc\" C-h", {}, "abc\010", {}, "ab", 2},
        {"\"abc\" Esc C-h", {}, "abc\033\010", {}, "abc", 1},
        {"\"abc\" Esc BS", {}, "abc\033\177", {}, "abc", 2},
        {"\"abc\" Esc \"0\" \" \"", {}, "abc\0330 ", {}, "abc", 1},
        {"\"abc\" Esc \"0\" \"3\" \" \"", {}, "abc\03303 ", {}, "abc", 2},
        {"\"abcdef\" Esc \"0\" \"3\" \"l\"", {}, "abcdef\03303l", {}, "abcdef", 3},
        {"\"abcdef\" Esc \"3\" \"h\"", {}, "abcdef\0333h", {}, "abcdef", 2},
        {"\"abcdef\" Esc \"0\" \"1\" \"0\" \"l\"", {}, "abcdef\033010l", {}, "abcdef", 5},
        {"\"abcdef\" Esc \"0\" \"9\" \"l\"", {}, "abcdef\03309l", {}, "abcdef", 5},
        {"\"abc def\" Left Left Left C-w", {}, "abc def\033[D\033[D\033[D\027", {}, "abcdef", 3},
        {"\"abc def\" Left Left C-w", {}, "abc def\033[D\033[D\027", {}, "abc ef", 4},
        {"\"abc  def\" Left Left Left C-w", {}, "abc  def\033[D\033[D\033[D\027", {}, "abcdef", 3},
        {"\"abc  def\" Left Left Left Left C-w", {}, "abc  def\033[D\033[D\033[D\033[D\027", {}, "abc def", 3},
        {"\"abc def  \" C-w", {}, "abc def  \027", {}, "abc ", 4},
        {"\"abc def..\" C-w", {}, "abc def..\027", {}, "abc def", 7},
        {"\"abc ..\" C-w", {}, "abc ..\027", {}, "abc", 3},
        {"\"abc \" C-w", {}, "abc \027", {}, "", 0},
        {"\"abc     \" C-w", {}, "abc     \027", {}, "", 0},
        {"\"abc\" Esc \"k\" \"j\"", {}, "abc\033kj", {}, "abc", 2},
        {"\"abc\" Esc \"k\"", {"first line"}, "abc\033k", {}, "first line", 0},
        {"\"abc\" Esc \"k\" \"j\"", {"first line"}, "abc\033kj", {}, "abc", 2},
        {"\"abc\" Esc \"0\" \"k\" \"j\"", {"first line"}, "abc\0330kj", {}, "abc", 2},
        {"\"abc\" Up", {"first line"}, "abc\033[A", {}, "first line", 10},
        {"\"abc\" Up Esc", {"first line"}, "abc\033[A\033", {}, "first line", 9},
        {"\"abc\" Esc \"x\" \"u\" \"u\"", {}, "abc\033xuu", {}, "abc", 2},
        {"\"abc\" C-\177", {}, "abc\037", {}, "", 0},
        {"\"abc\" Esc \"i\" C-\177", {}, "abc\033i\037", {}, "abc", 2},
        {"\"abc\" Esc \"x\" \"U\"", {}, "abc\033xU", {}, "abc", 0},
        {"\"abc\" Esc \"adef\" Esc \"U\"", {}, "abc\033adef\033U", {}, "abc", 0},
        {"\"abc\" Esc \"0\" \"x\" \"x\" \"x\" \"x\" \"u\"", {}, "abc\0330xxxxu", {}, "c", 0},
        {"\"abc\" Esc \"0\" \"d\" \"d\" \"u\"", {}, "abc\0330ddu", {}, "abc", 2},
        {"\"abc\" Esc \"0\" \"c\" \"c\" \"x\" Esc \"u\"", {}, "abc\0330ccx\033u", {}, "abc", 2},
        {"\"abc\" Esc \"0\" \"S\" \"x\" Esc \"u\"", {}, "abc\0330Sx\033u", {}, "abc", 2},
        {"\"abcdef\" Esc \"0\" \"3\" \"r\" \"x\" \"u\"", {}, "abcdef\03303rxu", {}, "abcdef", 1},
        {"\"abcdef\" Esc \"0\" \"3\" \"x\" \"u\"", {}, "abcdef\03303xu", {}, "abcdef", 3},
        {"\"abcdef\" Esc \"0\" \"d\" \"w\" \"P\" \"u\"", {}, "abcdef\0330dwPu", {}, "", 0},
        {"\"abcdef\" Esc \"0\" \"d\" \"w\" \"3\" \"P\" \"u\"", {}, "abcdef\0330dw3Pu", {}, "abcdefabcdef", 11},
        {"\"abc def\" Esc \"0\" \"x\" \".\" \"u\"", {}, "abc def\0330x.u", {}, "bc def", 1},
        {"\"abc def\" Esc \"0\" \"c\" \"w\" \"X\" Esc \"w\" \".\" \"u\"", {}, "abc def\0330cwX\033w.u", {}, "X def", 4},
        {"\"abc\" Esc \"0\" \"i\" \"xy\" Esc \"u\"", {}, "abc\0330ixy\033u", {}, "abc", 0},
        {"\"abc\" Esc \"0\" \"i\" \"xy\" Left \"z\" Esc \"u\"", {}, "abc\0330ixy\033[Dz\033u", {}, "abc", 0},
        {"\"\" Esc \"x\"", {}, "\033x", {}, "", 0},
        {"\"\" Esc \"p\"", {}, "\033p", {}, "", 0},
        {"\"\" Esc \"d\" \"d\"", {}, "\033dd", {}, "", 0},
        {"\"\" Esc \"~\"", {}, "\033~", {}, "", 0},
        {"\"\" Esc \"r\" \"x\"", {}, "\033rx", {}, "", 0},
        {"\"\" Esc \"A\" \"x\"", {}, "\033Ax", {}, "x", 1},
        {"\"a\" Esc \"x\" \"p\"", {}, "a\033xp", {}, "a", 0},
        {"\"a\" Esc \"x\" \"P\"", {}, "a\033xP", {}, "a", 0},
        {"\"abc\" Esc \"0\" \"y\" \"y\" \"$\" \"p\"", {}, "abc\0330yy$p", {}, "abcabc", 5},
        {"\"abc\" Esc \"0\" \"x\" \"$\" \"p\"", {}, "abc\0330x$p", {}, "bca", 2},
        {"\"ab\" Esc \"0\" \"2\" \"p\"", {}, "ab\03302p", {}, "ab", 1},
        {"\"abcd\" Esc \"0\" \"d\" \"l\" \"3\" \"P\"", {}, "abcd\0330dl3P", {}, "aaabcd", 2},
        {"\"abc\" Left \"d\" Esc \"u\"", {}, "abc\033[Dd\033u", {}, "abdc", 2},
        {"\"abc\" Esc \"i\" \"x\" C-\177 C-\177", {}, "abc\033ix\037\037", {}, "abc", 2},
        {"\"abc\" Esc \"i\" \"x\" Esc \"i\" \"y\" C-\177 C-\177", {}, "abc\033ix\033iy\037\037", {}, "abxc", 2},
        {"\"abc .x\" Left C-w", {}, "abc .x\033[D\027", {}, "abcx", 3},
        {"\"abc  \" Left C-w", {}, "abc  \033[D\027", {}, "abc ", 3},
        {"\"abc def \" Left C-w", {}, "abc def \033[D\027", {}, "abc def ", 7},
        {"\"abc. \" C-w", {}, "abc. \027", {}, "abc", 3},
        {"\"ab\346\226\207c d\" Esc \"0\" \"w\"", {}, "ab\346\226\207c d\0330w", {}, "ab\346\226\207c d", 2},
        {"\"ab\346\226\207c d\" Esc \"0\" \"e\"", {}, "ab\346\226\207c d\0330e", {}, "ab\346\226\207c d", 1},
        {"\"ab\346\226\207c d\" Esc \"b\" \"b\"", {}, "ab\346\226\207c d\033bb", {}, "ab\346\226\207c d", 2},
        {"\"ab\346\226\207c d\" Esc \"0\" \"f\" \"\346\226\207\"", {}, "ab\346\226\207c d\0330f\346\226\207", {}, "ab\346\226\207c d", 2},
        {"\"ab\346\226\207c d\" Esc \"0\" \"l\" \"l\" \"x\"", {}, "ab\346\226\207c d\0330llx", {}, "abc d", 2},
        {"\"ab\346\226\207c d\" Esc \"0\" \"l\" \"l\" \"~\"", {}, "ab\346\226\207c d\0330ll~", {}, "ab\346\226\207c d", 5},
        {"\"a_b.c\" Esc \"0\" \"w\"", {}, "a_b.c\0330w", {}, "a_b.c", 3},
        {"Esc \"G\"", {"one", "two", "three"}, "\033G", {}, "one", 0},
        {"Esc \"1\" \"G\"", {"one", "two", "three"}, "\0331G", {}, "one", 0},
        {"Esc \"2\" \"G\"", {"one", "two", "three"}, "\0332G", {}, "two", 0},
        {"Esc \"k\" \"k\" \"k\" \"G\"", {"one", "two", "three"}, "\033kkkG", {}, "one", 0},
        {"\"xyz\" Esc \"2\" \"k\"", {"one", "two", "three"}, "xyz\0332k", {}, "two", 0},
        {"\"xyz\" Esc \"9\" \"k\"", {"one", "two", "three"}, "xyz\0339k", {}, "one", 0},
        {"\"xyz\" Esc \"k\" \"k\" \"j\"", {"one", "two", "three"}, "xyz\033kkj", {}, "three", 0},
        {"\"xyz\" Esc \"-\" \"+\" \"+\"", {"one", "two", "three"}, "xyz\033-++", {}, "xyz", 2},
        {"\"xyz\" Esc \"k\" \"j\" \"j\"", {"one", "two", "three"}, "xyz\033kjj", {}, "xyz", 2},
        {"\"xyz\" Esc \"/\" \"al\" Enter", {"alpha", "beta", "alpine"}, "xyz\033/al\015", {}, "alpine", 0},
        {"\"xyz\" Esc \"/\" \"al\" Enter \"n\"", {"alpha", "beta", "alpine"}, "xyz\033/al\015n", {}, "alpha", 0},
        {"\"xyz\" Esc \"/\" \"al\" Enter \"n\" \"N\"", {"alpha", "beta", "alpine"}, "xyz\033/al\015nN", {}, "alpine", 0},
        {"\"xyz\" Esc \"/\" \"al\" Enter \"n\" \"n\"", {"alpha", "beta", "alpine"}, "xyz\033/al\015nn", {}, "alpha", 0},
        {"\"xyz\" Esc \"?\" \"al\" Enter", {"alpha", "beta", "alpine"}, "xyz\033?al\015", {}, "xyz", 2},
        {"\"xyz\" Esc \"/\" \"ph\" Enter", {"alpha", "beta", "alpine"}, "xyz\033/ph\015", {}, "alpha", 0},
        // readline 8.3: a / or ? that finds nothing puts the cursor back
        // where it began (8.2 put it at the start).
        {"\"xyz\" Esc \"/\" \"zz\" Enter", {"alpha", "beta", "alpine"}, "xyz\033/zz\015", {}, "xyz", 2},
        {"\"zzz\" Esc \"k\" \"l\" \"/\" \"q\" Enter: on a line of the history", {"ab", "cd"}, "zzz\033kl/q\015", {},
         "cd", 1},
        {"\"zzz\" Esc \"/\" \"a\" Enter \"l\" \"n\": n that finds nothing, at the start", {"ab"}, "zzz\033/a\rln",
         {}, "ab", 0},
        // readline 8.3: nothing typed and nothing searched before leaves
        // the line, the cursor at its end (8.2 emptied it).
        {"\"xyz\" Esc \"0\" \"/\" Enter", {"alpha", "beta", "alpine"}, "xyz\0330/\015", {}, "xyz", 2},
        {"\"xyz\" Esc \"/\" \"be\" Enter \"/\" Enter", {"alpha", "beta", "alpine"}, "xyz\033/be\015/\015", {}, "beta", 0},
        {"\"xyz\" Esc \"n\"", {"alpha", "beta", "alpine"}, "xyz\033n", {}, "xyz", 2},
        {"\"xyz\" Esc \"/\" \"al\" BS BS BS", {"alpha", "beta", "alpine"}, "xyz\033/al\177\177\177", {}, "xyz", 2},
        {"\"xyz\" Esc \"/\" \"a\" C-u \"b\" Enter", {"alpha", "beta", "alpine"}, "xyz\033/a\025b\015", {}, "beta", 0},
        {"\"xyz\" Esc \"/\" \"^al\" Enter", {"alpha", "beta", "alpine"}, "xyz\033/^al\015", {}, "alpine", 0},
        {"\"xyz\" Esc \"/\" \"al\" Enter \"x\" \"n\"", {"alpha", "beta", "alpine"}, "xyz\033/al\015xn", {}, "alpha", 0},
        {"\"abc def\" Esc \"#\"", {}, "abc def\033#", {"#abc def"}, "", 0},
        {"\"abc def\" Esc \"0\" \"w\" \"#\"", {}, "abc def\0330w#", {"#abc def"}, "", 0},
        {"\"#abc def\" Esc \"#\"", {}, "#abc def\033#", {"##abc def"}, "", 0},
        {"\"abc def\" Esc \"3\" \"#\"", {}, "abc def\0333#", {"#abc def"}, "", 0},
        {"\"abc\" Esc \"k\"", {}, "abc\033k", {}, "abc", 2},
        {"\"abc\" Esc \"0\" \"l\" \"y\" \"l\" \"2\" \"p\" \"u\"", {}, "abc\0330lyl2pu", {}, "abc", 2},
        {"\"ab cd.. ef  \" C-w", {}, "ab cd.. ef  \027", {}, "ab cd.. ", 8},
        {"\"ab cd.. ef  \" Left C-w", {}, "ab cd.. ef  \033[D\027", {}, "ab cd.. ef ", 10},
        {"\"ab cd.. ef  \" Left Left C-w", {}, "ab cd.. ef  \033[D\033[D\027", {}, "ab cd.. ef  ", 10},
        {"\"ab cd.. ef  \" Left Left Left C-w", {}, "ab cd.. ef  \033[D\033[D\033[D\027", {}, "ab cd.. f  ", 8},
        {"\"ab cd.. ef  \" Left Left Left Left C-w", {}, "ab cd.. ef  \033[D\033[D\033[D\033[D\027", {}, "ab cdef  ", 5},
        {"\"ab cd.. ef  \" Left Left Left Left Left C-w", {}, "ab cd.. ef  \033[D\033[D\033[D\033[D\033[D\027", {}, "ab cd ef  ", 5},
        {"\"ab cd.. ef  \" Left Left Left Left Left Left C-w", {}, "ab cd.. ef  \033[D\033[D\033[D\033[D\033[D\033[D\027", {}, "ab cd. ef  ", 5},
        {"\"ab cd.. ef  \" Left Left Left Left Left Left Left C-w", {}, "ab cd.. ef  \033[D\033[D\033[D\033[D\033[D\033[D\033[D\027", {}, "ab cd.. ef  ", 5},
        {"\"ab cd.. ef  \" Left Left Left Left Left Left Left Left C-w", {}, "ab cd.. ef  \033[D\033[D\033[D\033[D\033[D\033[D\033[D\033[D\027", {}, "ab d.. ef  ", 3},
        {"\"ab cd.. ef  \" Left Left Left Left Left Left Left Left Left C-w", {}, "ab cd.. ef  \033[D\033[D\033[D\033[D\033[D\033[D\033[D\033[D\033[D\027", {}, "abcd.. ef  ", 2},
        {"\"ab cd.. ef  \" Left Left Left Left Left Left Left Left Left Left C-w", {}, "ab cd.. ef  \033[D\033[D\033[D\033[D\033[D\033[D\033[D\033[D\033[D\033[D\027", {}, "ab cd.. ef  ", 2},
        {"\"ab cd.. ef  \" Left Left Left Left Left Left Left Left Left Left Left C-w", {}, "ab cd.. ef  \033[D\033[D\033[D\033[D\033[D\033[D\033[D\033[D\033[D\033[D\033[D\027", {}, "b cd.. ef  ", 0},
        {"\"ab cd.. ef  \" Left Left Left Left Left Left Left Left Left Left Left Left C-w", {}, "ab cd.. ef  \033[D\033[D\033[D\033[D\033[D\033[D\033[D\033[D\033[D\033[D\033[D\033[D\027", {}, "ab cd.. ef  ", 0},
        {"\"x  .y z\" C-w", {}, "x  .y z\027", {}, "x  .y ", 6},
        {"\"x  .y z\" Left C-w", {}, "x  .y z\033[D\027", {}, "x  .yz", 5},
        {"\"x  .y z\" Left Left C-w", {}, "x  .y z\033[D\033[D\027", {}, "x  .y z", 5},
        {"\"x  .y z\" Left Left Left C-w", {}, "x  .y z\033[D\033[D\033[D\027", {}, "xy z", 1},
        {"\"x  .y z\" Left Left Left Left C-w", {}, "x  .y z\033[D\033[D\033[D\033[D\027", {}, "x.y z", 1},
        {"\"x  .y z\" Left Left Left Left Left C-w", {}, "x  .y z\033[D\033[D\033[D\033[D\033[D\027", {}, "x .y z", 1},
        {"\"x  .y z\" Left Left Left Left Left Left C-w", {}, "x  .y z\033[D\033[D\033[D\033[D\033[D\033[D\027", {}, "x  .y z", 1},
        {"\"x  .y z\" Left Left Left Left Left Left Left C-w", {}, "x  .y z\033[D\033[D\033[D\033[D\033[D\033[D\033[D\027", {}, "x  .y z", 0},
        {"\"a.b..c d\" C-w", {}, "a.b..c d\027", {}, "a.b..c ", 7},
        {"\"a.b..c d\" Left C-w", {}, "a.b..c d\033[D\027", {}, "a.b..cd", 6},
        {"\"a.b..c d\" Left Left C-w", {}, "a.b..c d\033[D\033[D\027", {}, "a.b..c d", 6},
        {"\"a.b..c d\" Left Left Left C-w", {}, "a.b..c d\033[D\033[D\033[D\027", {}, "a.bc d", 3},
        {"\"a.b..c d\" Left Left Left Left C-w", {}, "a.b..c d\033[D\033[D\033[D\033[D\027", {}, "a.b.c d", 3},
        {"\"a.b..c d\" Left Left Left Left Left C-w", {}, "a.b..c d\033[D\033[D\033[D\033[D\033[D\027", {}, "a.b..c d", 3},
        {"\"a.b..c d\" Left Left Left Left Left Left C-w", {}, "a.b..c d\033[D\033[D\033[D\033[D\033[D\033[D\027", {}, "ab..c d", 1},
        {"\"a.b..c d\" Left Left Left Left Left Left Left C-w", {}, "a.b..c d\033[D\033[D\033[D\033[D\033[D\033[D\033[D\027", {}, "a.b..c d", 1},
        {"\"a.b..c d\" Left Left Left Left Left Left Left Left C-w", {}, "a.b..c d\033[D\033[D\033[D\033[D\033[D\033[D\033[D\033[D\027", {}, "a.b..c d", 0},
        {"\"abcabc\" Esc \"0\" \"t\" \"c\" \",\"", {}, "abcabc\0330tc,", {}, "abcabc", 1},
        {"\"abcabc\" Esc \"0\" \"t\" \"c\" \",\" \"x\"", {}, "abcabc\0330tc,x", {}, "acabc", 1},
        {"\"abcabc\" Esc \"T\" \"a\" \",\"", {}, "abcabc\033Ta,", {}, "abcabc", 4},
        {"\"abcabc abc\" Esc \"0\" \"f\" \"c\" \";\" \",\" \"x\"", {}, "abcabc abc\0330fc;,x", {}, "ababc abc", 2},
        {"\"abcabc\" Esc \"0\" \"d\" \"t\" \"c\" \".\"", {}, "abcabc\0330dtc.", {}, "c", 0},
        {"\"abc def\" Esc \"0\" \"c\" \"w\" \"X\" Esc \"$\" \"u\" \"U\"", {}, "abc def\0330cwX\033$uU", {}, "abc def", 3},
        {"\"one two three\" Esc \"0\" \"y\" \"2\" \"w\" \"$\" \"p\"", {}, "one two three\0330y2w$p", {}, "one two threeone two ", 20},
        {"\"a b c d e\" Esc \"0\" \"3\" \"w\" \"d\" \"2\" \"b\"", {}, "a b c d e\03303wd2b", {}, "a d e", 2},
        {"\"(a(b)c)\" Esc \"0\" \"%\" \"x\"", {}, "(a(b)c)\0330%x", {}, "(a(b)c", 5},
        {"\"(a(b)c)\" Esc \"0\" \"l\" \"l\" \"%\" \"x\"", {}, "(a(b)c)\0330ll%x", {}, "(a(bc)", 4},
        {"\"cabcab\" Esc \"0\" \"t\" \"c\" \",\"", {}, "cabcab\0330tc,", {}, "cabcab", 1},
        {"\"abc\" Esc \"0\" \"c\" \"h\" \"x\"", {}, "abc\0330chx", {}, "xabc", 1},
        {"\"abc\" Esc \"0\" \"c\" \"S\" \"x\"", {}, "abc\0330cSx", {}, "bc", 0},
        {"\"abc\" Esc \"0\" \"c\" \"f\" \"z\" \"x\": c finds none, command mode (8.3)", {}, "abc\0330cfzx", {}, "bc", 0},
        {"\"ab\" Esc \"0\" \"c,\" \"x\": ; and , with no f before", {}, "ab\0330c,x", {}, "b", 0},
        {"\"abc\" Esc \"$\" \"c\" \"l\" \"x\"", {}, "abc\033$clx", {}, "abx", 3},
        {"\"abc\" Esc \"i\" \"x\346\226\207\" C-\177", {}, "abc\033ix\346\226\207\037", {}, "abxc", 3},
        {"\"ab\346\226\207\" C-\177", {}, "ab\346\226\207\037", {}, "ab", 2},
        {"\"abcdefghijklmnopqrstuvwxyz\" C-\177", {}, "abcdefghijklmnopqrstuvwxyz\037", {}, "abcdefghijklmnopqrst", 20},
        {"\"abc\" Left \"x\" C-\177", {}, "abc\033[Dx\037", {}, "abc", 2},
        {"\"abc\" Esc \"i\" \"xy\" Left \"z\" C-\177", {}, "abc\033ixy\033[Dz\037", {}, "abxyc", 3},
        {"Esc \".\"", {}, "\033.", {}, "", 0},
        {"Esc \".\" \"x\"", {}, "\033.x", {}, "x", 1},
        {"\"ab\" Esc \"i\" Esc \".\"", {}, "ab\033i\033.", {}, "ab", 0},
        {"\"ab\" Esc \"i\" Esc \".\" \"x\"", {}, "ab\033i\033.x", {}, "xab", 1},
        {"\"ab\" BS \"c\" Esc \".\"", {}, "ab\177c\033.", {}, "acc", 1},
        {"\"abc\" Esc \"0\" \"i\" \"xy\" Right \"z\" Esc \".\"", {}, "abc\0330ixy\033[Cz\033.", {}, "xyazzbc", 3},
        {"\"/d0z\" Esc \"2/0\" Enter", {}, "/d0z\0332/0\015", {}, "/d0z", 3},
        {"\"/d0z\" Esc \"/0\" Enter", {}, "/d0z\033/0\015", {}, "/d0z", 3},
        {"\"abc\" Esc \"0\" \"d\" \"h\" \"x\"", {}, "abc\0330dhx", {}, "bc", 0},
        {"Esc \"/\" Enter", {"dE"}, "\033/\015", {}, "", 0},
        {"\"xyz\" Esc \"k\" \"/\" Enter", {"dEf"}, "xyz\033k/\015", {}, "dEf", 2},
        {"\"xyz\" Esc \"h\" \"/\" Enter", {}, "xyz\033h/\015", {}, "xyz", 2},
        // A terminal's key while the text is typed is one key, which
        // changes nothing: not an Esc that ends the search, and Left's D
        // after it deleting to the line's end.
        {"\"xy\" Esc \"/\" \"a\" Left Enter", {"ab"}, "xy\033/a\033[D\r", {}, "ab", 0},
        {"\"xyz\" Esc \"0\" \"/\" \"q\" Left Enter", {"ab"}, "xyz\0330/q\033[D\r", {}, "xyz", 0},
        {"\"xyb1c\" Esc \"p\" \"/\" \"b\" Enter: back on a character after p put nothing", {},
         "xyb1c\033p/b\r", {}, "xyb1c", 4},
        // Nothing typed looks on from the line the text was last found
        // on, as n does: after j, from there, not from the line shown.
        {"\"de\" Esc \"/\" \"ab\" Enter \"j\" \"/\" Enter", {"abc"}, "de\033/ab\rj/\r", {}, "de", 1},
        {"Esc \"/\" Enter \"ab\"", {"dE"}, "\033/\015ab", {}, "b", 1},
        {"Esc \"/\" Enter \"ab\"", {}, "\033/\015ab", {}, "b", 1},
        {"\"/e3 b313\" Esc \"b\" \"b\"", {}, "/e3 b313\033bb", {}, "/e3 b313", 0},
        {"\"/e3 b313\" Esc \"2\" \"b\"", {}, "/e3 b313\0332b", {}, "/e3 b313", 0},
        {"\"/e3 b313\" Esc \"b\"", {}, "/e3 b313\033b", {}, "/e3 b313", 4},
        {"\"x/e3 b313\" Esc \"b\" \"b\"", {}, "x/e3 b313\033bb", {}, "x/e3 b313", 2},
        {"\"./e3\" Esc \"b\"", {}, "./e3\033b", {}, "./e3", 2},
        {"\"a/e3\" Esc \"b\"", {}, "a/e3\033b", {}, "a/e3", 2},
        {"\"a//e3\" Esc \"b\" \"b\"", {}, "a//e3\033bb", {}, "a//e3", 0},
        {"\"ab.cd\" Esc \"b\" \"b\"", {}, "ab.cd\033bb", {}, "ab.cd", 2},
        {"\"ab..cd\" Esc \"b\" \"b\"", {}, "ab..cd\033bb", {}, "ab..cd", 2},
        {"\"/abc\" Esc \"b\"", {}, "/abc\033b", {}, "/abc", 0},
        {"\".abc\" Esc \"b\"", {}, ".abc\033b", {}, ".abc", 0},
        {"\" .abc\" Esc \"b\"", {}, " .abc\033b", {}, " .abc", 2},
        {"\"..abc\" Esc \"b\"", {}, "..abc\033b", {}, "..abc", 2},
        {"\"/e3 b313\" Esc \"0\" \"w\"", {}, "/e3 b313\0330w", {}, "/e3 b313", 1},
        {"\"/e3 b313\" Esc \"0\" \"e\"", {}, "/e3 b313\0330e", {}, "/e3 b313", 2},
        {"\" abc\" Esc \"b\"", {}, " abc\033b", {}, " abc", 0},
        {"\" abc\" Esc \"B\"", {}, " abc\033B", {}, " abc", 0},
        {"\"/abc\" Esc \"B\"", {}, "/abc\033B", {}, "/abc", 0},
        {"\" a.bc\" Esc \"B\"", {}, " a.bc\033B", {}, " a.bc", 0},
        {"\"x abc\" Esc \"b\"", {}, "x abc\033b", {}, "x abc", 2},
        {"\"/abc\" Esc \"d\" \"b\"", {}, "/abc\033db", {}, "c", 0},
        {"\"  abc\" Esc \"b\"", {}, "  abc\033b", {}, "  abc", 2},
        {"\"/abc def\" Esc \"b\" \"b\"", {}, "/abc def\033bb", {}, "/abc def", 0},
        {"\"/\" Esc \"0\" \"e\"", {}, "/\0330e", {}, "/", 0},
        {"\"a/\" Esc \"0\" \"w\"", {}, "a/\0330w", {}, "a/", 1},
        {"\"ab/\" Esc \"0\" \"e\"", {}, "ab/\0330e", {}, "ab/", 1},
        {"\"ab /\" Esc \"0\" \"e\" \"e\"", {}, "ab /\0330ee", {}, "ab /", 3},
        {"\"ab/ c\" Esc \"0\" \"E\"", {}, "ab/ c\0330E", {}, "ab/ c", 2},
        {"\"abc\" Esc \"0\" \"R\" \"x\" Right \"y\"", {}, "abc\0330Rx\033[Cy", {}, "y", 1},
        {"\"p\" Esc \"2\" \"~\"", {}, "p\0332~", {}, "p", 0},
        {"\"ab\" Esc \"0\" \"5\" \"~\"", {}, "ab\03305~", {}, "Ab", 1},
        {"\"abc\" Esc \"0\" \"l\" \"4\" \"~\" \"u\"", {}, "abc\0330l4~u", {}, "aBc", 2},
        {"\"3- b \" C-w", {}, "3- b \027", {}, "3", 1},
        {"\"1f-3 \" C-w", {}, "1f-3 \027", {}, "1f", 2},
        {"\"a-b\" C-w", {}, "a-b\027", {}, "a-", 2},
        {"\"a -b\" C-w", {}, "a -b\027", {}, "a -", 3},
        {"\"a- b\" C-w", {}, "a- b\027", {}, "a- ", 3},
        {"\"a - b\" C-w", {}, "a - b\027", {}, "a - ", 4},
        {"\"a.b c\" C-w", {}, "a.b c\027", {}, "a.b ", 4},
        {"\"ab..\" C-w", {}, "ab..\027", {}, "ab", 2},
        {"\"ab ..\" C-w", {}, "ab ..\027", {}, "ab", 2},
        {"\"x-\" C-w", {}, "x-\027", {}, "x", 1},
        {"\"x -\" C-w", {}, "x -\027", {}, "x", 1},
        {"\"-x\" C-w", {}, "-x\027", {}, "-", 1},
        {"\"- x\" C-w", {}, "- x\027", {}, "- ", 2},
        {"\"a--b\" C-w", {}, "a--b\027", {}, "a--", 3},
        {"\"a b-\" C-w", {}, "a b-\027", {}, "a b", 3},
        {"\"a b -\" C-w", {}, "a b -\027", {}, "a b", 3},
        {"\"ab-cd ef\" C-w", {}, "ab-cd ef\027", {}, "ab-cd ", 6},
        {"\"ab cd-ef\" C-w", {}, "ab cd-ef\027", {}, "ab cd-", 6},
        {"\"a-b c-d \" C-w", {}, "a-b c-d \027", {}, "a-b c", 5},
        {"\"a b\" C-w", {}, "a b\027", {}, "a ", 2},
        {"\"ab  \" C-w", {}, "ab  \027", {}, "", 0},
        {"\"3- b  \" C-w", {}, "3- b  \027", {}, "3", 1},
        {"\"3-b \" C-w", {}, "3-b \027", {}, "3", 1},
        {"\"3 b \" C-w", {}, "3 b \027", {}, "3", 1},
        {"\"3.. b \" C-w", {}, "3.. b \027", {}, "3", 1},
        {"\"3 .b \" C-w", {}, "3 .b \027", {}, "3", 1},
        {"\"a. b \" C-w", {}, "a. b \027", {}, "a", 1},
        {"\"a .b \" C-w", {}, "a .b \027", {}, "a", 1},
        {"\"a b. \" C-w", {}, "a b. \027", {}, "a b", 3},
        {"\"a b .\" C-w", {}, "a b .\027", {}, "a b", 3},
        {"\"a b . \" C-w", {}, "a b . \027", {}, "a b", 3},
        {"\"a  b \" C-w", {}, "a  b \027", {}, "a", 1},
        {"\". b \" C-w", {}, ". b \027", {}, "", 0},
        {"\" b \" C-w", {}, " b \027", {}, "", 0},
        {"\"a- \" C-w", {}, "a- \027", {}, "a", 1},
        {"\"a -\" C-w", {}, "a -\027", {}, "a", 1},
        {"\"a - \" C-w", {}, "a - \027", {}, "a", 1},
        {"\"-- \" C-w", {}, "-- \027", {}, "", 0},
        {"\"az\" Esc \"3\" \"p\" \"d\" \"0\"", {}, "az\0333pd0", {}, "", 0},
        {"\"az\" Esc \"p\" \"x\"", {}, "az\033px", {}, "az", 1},
        {"\"az\" Esc \"0\" \"p\" \"a\" \"Q\"", {}, "az\0330paQ", {}, "azQ", 3},
        {"\"abc\" Esc C-d: the line taken, as Enter", {}, "abc\033\004", {"abc"}, "", 0},
        {"\"abc\" C-d: the line taken, as Enter", {}, "abc\004", {"abc"}, "", 0},
        {"\"abc\" Esc \"0\" C-d \"x\"", {}, "abc\0330\004x", {"abc"}, "x", 1},
        {"\"abc\" Esc \"0\" \"r\" \"x\" \"p\"", {}, "abc\0330rxp", {}, "xabc", 1},
        {"\"abc\" Esc \"0\" \"3\" \"r\" \"x\" \"p\"", {}, "abc\03303rxp", {}, "xxxc", 3},
        {"\"abc\" Esc \"0\" \"x\" \"l\" \"r\" \"y\" \"P\"", {}, "abc\0330xlryP", {}, "bcy", 1},
        {"\"x \" Esc \"r\" \"y\" \"P\"", {}, "x \033ryP", {}, "x y", 1},
        {"Esc \"/\" \"a\" Enter Enter \"zz\" Enter Esc \"n\"", {"ab"}, "\033/a\015\015zz\015\033n", {"ab", "zz"}, "", 0},
        {"Esc \"/\" \"zz\" Enter Enter \"yy\" Enter Esc \"n\"", {"zz"}, "\033/zz\015\015yy\015\033n", {"zz", "yy"}, "", 0},
        {"\"ec\" BS Esc \"3\" \".\"", {}, "ec\177\0333.", {}, "e", 0},
        {"\".1c\" BS Esc \".\"", {}, ".1c\177\033.", {}, ".1", 1},
        {"\"ab\" BS \"c\" Esc \".\"", {}, "ab\177c\033.", {}, "acc", 1},
        {"\"abc def\" Esc \"0\" \"w\" \"S\" \"xy\" Esc \".\"", {}, "abc def\0330wSxy\033.", {}, "xy", 1},
        {"\"abc def\" Esc \"0\" \"w\" \"2\" \"s\" \"xy\" Esc \"0\" \".\"", {}, "abc def\0330w2sxy\0330.", {}, "xyc xyf", 2},
        {"\"abc def\" Esc \"0\" \"w\" \"c\" \"$\" \"xy\" Esc \"0\" \".\"", {}, "abc def\0330wc$xy\0330.", {}, "xy", 1},
        {"\"abc def\" Esc \"0\" \"w\" \"C\" \"xy\" Esc \".\"", {}, "abc def\0330wCxy\033.", {}, "abc xabc def", 11},
        {"\"abc def\" Esc \"0\" \"w\" \"C\" \"xy\" Esc \"0\" \".\"", {}, "abc def\0330wCxy\0330.", {}, "abc def", 6},
        {"\"abc def\" Esc \"0\" \"w\" \"C\" \"xy\" Esc \"b\" \".\"", {}, "abc def\0330wCxy\033b.", {}, "abc abc def", 10},
        {"\"abc def\" Esc \"0\" \"w\" \"D\" \".\"", {}, "abc def\0330wD.", {}, "abc", 2},
        {"\"abc def\" Esc \"0\" \"w\" \"C\" Esc \".\"", {}, "abc def\0330wC\033.", {}, "abcabc def", 9},
        {"\"abc def\" Esc \"0\" \"w\" \"C\" \"xy\" Esc \"h\" \"h\" \".\"", {}, "abc def\0330wCxy\033hh.", {}, "abcabc def", 9},
        {"\"abc def\" Esc \"0\" \"l\" \"C\" \"xy\" Esc \"0\" \".\"", {}, "abc def\0330lCxy\0330.", {}, "abc def", 6},
        {"\"/\" \"zz\" Enter Enter \"zz\" Enter Esc \"n\": on from the line the search began on", {"ab"}, "\033/zz\r\rzz\r\033n", {"", "zz"}, "", 0},
        {"\"/\" \"a\" Enter Enter \"ab\" Enter Esc \"n\": on from the line found", {"ab", "xy"}, "\033/a\r\rab\r\033n", {"ab", "ab"}, "", 0},
        {"Esc \"3\" \"C\" Enter \"-13 \" Esc \"2\" \".\": the text of the line's own typing", {}, "\0333C\r-13 \0332.", {""}, "-13-13 ", 6},
        {"\"kp\" Enter Esc \"c\" \"c\" Up C-t Esc \"u\"", {}, "kp\015\033cc\033[A\024\033u", {"kp"}, "kp", 1},
        {"\"kp\" Enter \"ab\" Esc \"c\" \"c\" Up C-t Esc \"u\"", {}, "kp\015ab\033cc\033[A\024\033u", {"kp"}, "kp", 1},
        {"\"kp\" Enter \"ab\" Esc \"c\" \"c\" \"x\" Up C-t Esc \"u\" \"j\"", {}, "kp\015ab\033ccx\033[A\024\033uj", {"kp"}, "x", 0},
        {"Esc \"R\" \"/c\346\226\207 \" C-\177", {}, "\033R/c\346\226\207 \037", {}, "/c\346\226\207", 5},
        {"\"abcdef\" Esc \"0\" \"R\" \"xyz\" C-\177", {}, "abcdef\0330Rxyz\037", {}, "xydef", 2},
        {"\"abcdef\" Esc \"0\" \"R\" \"xyz\" Esc \"u\"", {}, "abcdef\0330Rxyz\033u", {}, "abcdef", 0},
        {"\"abcdef\" Esc \"0\" \"R\" \"xyz\" C-\177 C-\177", {}, "abcdef\0330Rxyz\037\037", {}, "xcdef", 1},
        {"\"abcdef\" Esc \"0\" \"R\" \"xyz\" C-\177 C-\177 C-\177", {}, "abcdef\0330Rxyz\037\037\037", {}, "bcdef", 0},
        {"\"abcdef\" Esc \"0\" \"R\" \"xyz\" C-\177 C-\177 C-\177 C-\177", {}, "abcdef\0330Rxyz\037\037\037\037", {}, "bcdef", 0},
        {"\"ab\" Esc \"0\" \"R\" \"xyz\" C-\177", {}, "ab\0330Rxyz\037", {}, "xy", 2},
        {"\"ab\" Esc \"0\" \"R\" \"xyz\" C-\177 C-\177", {}, "ab\0330Rxyz\037\037", {}, "x", 1},
        {"Esc \"R\" \"2xdx\" Esc \"3\" \".\"", {}, "\033R2xdx\0333.", {}, "2xd2xdx2xdx2xdx", 14},
        {"\"ab cd ef\" Esc \"0\" \"c\" \"w\" \"X\" Esc \"w\" \".\" \"p\"", {}, "ab cd ef\0330cwX\033w.p", {}, "X X abef", 5},
        {"\"ab cd ef\" Esc \"0\" \"C\" \"X\" Esc \"0\" \".\" \"p\"", {}, "ab cd ef\0330CX\0330.p", {}, "ab cd efab cd ef", 15},
        {"\"ab\" Esc \"C\" Esc \".\" \"P\"", {}, "ab\033C\033.P", {}, "abb", 1},
        {"\"ab\" Esc \"0\" \"C\" \"xy\" Esc \"u\"", {}, "ab\0330Cxy\033u", {}, "ab", 1},
        {"\"y\" Esc \"2\" \"d\" \"E\" \"/\" \"f30\" Enter \"C\" Esc \"3\" \"u\"", {}, "y\0332dE/f30\015C\0333u", {}, "y", 0},
        {"\"abc def\" Esc \"0\" \"x\" \"x\" \"x\" \"2\" \"u\"", {}, "abc def\0330xxx2u", {}, "bc def", 1},
        {"\"abc\" Esc \"0\" \"x\" \"$\" \"C\" Esc \"u\"", {}, "abc\0330x$C\033u", {}, "bc", 1},
        {"\".-\346\226\207 \" C-w: a character beyond ASCII is no one-letter word", {}, ".-\346\226\207 \027", {},
         ".-", 2},
        {"\"fc\" Esc \"~\" \"p\": ~ kills the character it turns", {}, "fc\033~p", {}, "fCc", 2},
        {"\"abc\" Esc \"0\" \"3\" \"~\" \"P\"", {}, "abc\03303~P", {}, "ABcC", 2},
        {"\"a.\" Esc \"~\" \"p\": no case, no kill", {}, "a.\033~p", {}, "a.", 2},
        {"\"a\303\251\" Esc \"0\" \"~\" \"~\" \"P\"", {}, "a\303\251\0330~~P", {}, "A\303\251\303\211", 1},
        {"Esc \"/\" \"zz\" Enter \"k\" \"N\" \"k\" \"j\"", {"ab", "cd"}, "\033/zz\rkNkj", {}, "cd", 0},
        // readline 8.3: ; or , that finds its character where the cursor
        // stands gives an operator that character once, and with a count
        // nothing (8.2 gave c that character, count or not).
        {"\"3z \" Esc \"Tz\" \"2c;\" Esc \"3P\": with a count, nothing", {}, "3z \033Tz2c;\0333P", {}, "3z ", 2},
        {"\"3zab\" Esc \"Tz\" \"c;\" \"X\" Esc", {}, "3zab\033Tzc;X\033", {}, "3zXb", 2},
        {"\"abcdef\" Esc \"0\" \"l\" \"R\" \"xy\" C-_ C-_ Esc \"u\": a character before R's start", {},
         "abcdef\0330lRxy\037\037\033u", {}, "abcdef", 0},
        {"\"abcdef\" Esc \"0\" \"l\" \"l\" \"R\" \"xyz\" C-_ C-_ Esc \"u\": fewer taken back, R's start", {},
         "abcdef\0330llRxyz\037\037\033u", {}, "abcdef", 2},
        {"\"abcdef\" Esc \"0\" \"l\" \"l\" \"R\" \"x\" C-_ Esc \"u\"", {}, "abcdef\0330llRx\037\033u", {}, "abcdef", 1},
        {"\"ab\" Esc \"0\" \"R\" \"xyz\" Esc \"u\": past the line's end", {}, "ab\0330Rxyz\033u", {}, "ab", 0},
        {"\"z0\" Enter \"db\346\226\207\" C-u Esc \".\": the line's typing undone, no text", {},
         "z0\rdb\346\226\207\025\033.", {"z0"}, "", 0},
        {"\"z0\" Enter \"a\" BS Esc \".\"", {}, "z0\ra\177\033.", {"z0"}, "", 0},
        {"\"z0\" Enter C-u Esc \".\": nothing changed, the text before", {}, "z0\r\025\033.", {"z0"}, "z0", 1},
        {"Esc \"/\" \"ab\" Enter \"n\" \"N\": on, no line shorter than the text and two", {"ab2", "ab3", "abz"},
         "\033/ab\rnN", {}, "ab3", 0},
        {"Esc \"/\" \"ab\" Enter \"n\" \"N\": on to a line of the text and two", {"ab", "cd", "abzz"},
         "\033/ab\rnN", {}, "abzz", 0},
        {"Esc \"k\" \"k\" \"k\" \"?\" \"^a\" Enter", {"aq", "cd", "azz"}, "\033kkk?^a\r", {}, "azz", 0},
        {"\"ab\" Esc \"0\" \"R\" C-v \"x\" Esc: quoted-insert in R puts in", {}, "ab\0330R\026x\033", {}, "xab", 0},
        {"Esc \"R\" C-v \"x\" Esc \".\" \"32 \": no part of R's text", {}, "\033R\026x\033.32 ", {}, "32 ", 3},
        {"\"z1ba \" Esc \"p\" \"fy\": past the end no longer after an f that finds none", {}, "z1ba \033pfy", {},
         "z1ba ", 4},
        {"\"2\" Esc \"p\" \"y,\": nor after an operator that fails", {}, "2\033py,", {}, "2", 0},
        {"\"ab\" Esc \"p\" \"dh\"", {}, "ab\033pdh", {}, "a", 0},
        {"Esc \"cc\" Esc \".\" \"3d%\": '.' of c with no text ends in command mode", {}, "\033cc\033.3d%", {}, "", 0},
        {"\"ab\" Esc \"0\" \"s\" Esc \".\" \"x\"", {}, "ab\0330s\033.x", {}, "", 0},
        {"Esc \"a\" Esc \".\" \"xy\": after a, insert mode", {}, "\033a\033.xy", {}, "xy", 2},
        {"\"-ab\" Esc \"0\" \"dta\": t next to the cursor, nothing taken", {}, "-ab\0330dta", {}, "-ab", 0},
        {"\"-ab\" Esc \"0\" \"yta\" \"P\"", {}, "-ab\0330ytaP", {}, "-ab", 0},
        {"\"-ab\" Esc \"0\" \"cta\" \"X\" Esc: c takes the character", {}, "-ab\0330ctaX\033", {}, "Xab", 0},
        {"\"3zab\" Esc \"0\" \"tz\" \"d;\" \"p\"", {}, "3zab\0330tzd;p", {}, "z3ab", 1},
        // readline 8.3: c whose t or T, given a count, comes no further
        // than the cursor finds nothing, and stays in command mode.
        {"\"ab\" Esc \"2cTa\" \"X\"", {}, "ab\0332cTaX", {}, "b", 0},
        {"\"aab\" Esc \"0\" \"2ctb\" \"X\"", {}, "aab\0330" "2ctbX", {}, "Xb", 1},
        // An operator's f or t for a blank that none follows takes the
        // text to the line's end.
        {"\"0x1d\" Esc \"0\" \"l\" \"df \"", {}, "0x1d\0330ldf ", {}, "0", 0},
        {"\"0x1d\" Esc \"df \"", {}, "0x1d\033df ", {}, "0x1", 2},
        {"\"0x1d\" Esc \"0\" \"yf \" \"P\"", {}, "0x1d\0330yf P", {}, "0x1d0x1d", 3},
        {"\"0x1d\" Esc \"0\" \"l\" \"dfz\": any other character, nothing", {}, "0x1d\0330ldfz", {}, "0x1d", 1},
        // A terminal's key while f or r waits for its character gives the
        // command up and acts as itself.
        {"\"abc\" Esc \"f\" Left \"x\"", {}, "abc\033f\033[Dx", {}, "ac", 1},
        {"\"abc\" Esc \"0\" \"r\" Del", {}, "abc\0330r\033[3~", {}, "bc", 0},
        // The key that ends an incremental search acts as vi's: C-a puts
        // itself in; in R, Backspace ends the search and puts back what R
        // replaced.
        {"\"abc\" C-r C-a", {}, "abc\022\001", {}, "abc\001", 4},
        {"\"ab\" Esc \"0\" \"R\" \"z\" C-r BS Esc", {}, "ab\0330Rz\022\177\033", {}, "ab", 0},
        {"\"xy\" Esc \"0\" \"R\" C-r \"xy\" BS \";\"", {"xy"}, "xy\0330R\022xy\177;", {}, ";y", 1},
        // An insert that changes nothing is still an undo step: u undoes
        // it, the cursor where Esc left it; in the insert, C-_ undoes it
        // first and then the change before.
        {"\"abc\" Esc \"0\" \"l\" \"x\" \"i\" Esc \"u\"", {}, "abc\0330lxi\033u", {}, "ac", 0},
        {"\"abc\" Esc \"x\" \"i\" C-_", {}, "abc\033xi\037", {}, "ab", 1},
        {"\"abc\" Esc \"x\" \"i\" C-_ C-_", {}, "abc\033xi\037\037", {}, "abc", 3},
        {"\"abc\" Esc \"x\" \"i\" C-_ Esc \"u\"", {}, "abc\033xi\037\033u", {}, "abc", 2},
        // After c's or s's kill too: C-_ undoes the insert's step, then
        // the kill.
        {"\"abc\" Esc \"0\" \"cw\" C-_", {}, "abc\0330cw\037", {}, "", 0},
        {"\"abc\" Esc \"0\" \"s\" C-_ C-_", {}, "abc\0330s\037\037", {}, "abc", 1},
        {"\"dc \" Esc \"c|\" \"z\" C-_ C-_", {}, "dc \033c|z\037\037", {}, " ", 0},
        // Each put is an undo step, but a single byte's puts are one.
        {"\"ab\" Esc \"yy\" \"3p\" \"u\"", {}, "ab\033yy3pu", {}, "ababab", 5},
        {"\"ab\" Esc \"x\" \"3P\" \"u\"", {}, "ab\033x3Pu", {}, "a", 0},
        {"\"x\" Esc \"dd\" \"ra\" \"u\": r on an empty line is a step", {}, "x\033ddrau", {}, "", 0},
        // readline 8.3: an operator doubled with a count between does
        // nothing.
        {"\"ab cd\" Esc \"0\" \"w\" \"c2c\" \"i\"", {}, "ab cd\0330wc2ci", {}, "ab cd", 3},
        {"\"ab cd\" Esc \"0\" \"dw\" \"d3d\" \"p\": the ring as it was", {}, "ab cd\0330dwd3dp", {}, "cab d", 3},
        {"\"ab cd\" Esc \"0\" \"w\" \"d1d\"", {}, "ab cd\0330wd1d", {}, "ab cd", 3},
        {"\"C\" Esc \"2c\" Right: a terminal key is no motion", {}, "C\0332c\033[C", {}, "C", 0},
        {"\"ab\" Esc \"0\" \"d\" Right", {}, "ab\0330d\033[C", {}, "ab", 0},
        {"\"3zab\" Esc \"F\" \"z\" \"l\" \"c\" \"T\" \"z\" \"X\" Esc: cTz takes nothing", {}, "3zab\033FzlcTzX\033", {},
         "3zXab", 2},
    };
    // The rows are independent, since each gets its own state and freshly reset keymaps, so they
    // can be reordered, added or removed freely. The checks are EXPECTs, so one wrong row does not
    // hide the ones after it, and each failure names its row.
    for (const Case &c : cases) {
        // The result is complete when this returns, with keymaps already back at their defaults,
        // so the three checks below look at plain copies and their order has no effect on one
        // another.
        Edited edited = type_vi_keys(c.history, c.keys);
        // Compares number, order and text of the entered lines. It comes first because a key that
        // wrongly takes the line also changes the two values below: the line would then be the new
        // one, and its message alone would mislead.
        EXPECT_EQ(edited.entered, c.entered) << c.what;
        // Compares the exact bytes, including blanks at the end, which matter in the rows for
        // deleting words: "one two" with "b" and "dw" has to leave "one " with its blank.
        EXPECT_EQ(edited.line, c.line) << c.what;
        // Many rows leave the text as it was and are told apart only here. "abc" with "0" and "h"
        // has to stay at 0, "abc" with "$" and "l" at 2, the last character, since command mode
        // does not step past it. An undo is checked the same way: "dw" and "u" bring "abc def"
        // back, but with the cursor at 4.
        EXPECT_EQ(edited.cursor, c.cursor) << c.what;
    }
}

// Out of vi mode and back: C-e in command mode is emacs mode (readline's
// own map; bash's read -e leaves C-e unbound there), M-C-j in emacs mode
// vi's insert mode.
TEST_F(ViKeys, SwitchToEmacsAndBack) {
    // A table of its own, because these rows leave vi mode. The mode is seen through what the same
    // bytes do: "0x" after C-e and M-C-j is typed as text and gives "0xabc", while with one more
    // Esc before it "0" is a motion and "x" deletes, which gives "bc". In the first row Esc leaves
    // the cursor at 2, C-e switches, and "x" is then typed there: "abxc", with the cursor at 3.
    struct Case {
        // Printed when a check fails, to name the switches that the row makes.
        const char *what;
        // Here "\005" is C-e and "\033\n" is M-C-j, sent as Esc and then C-j. The second works
        // only through the binding that type_vi_keys makes before it reads any key.
        std::string keys;
        // Tells typing from commands: a letter that was taken as text is in the line, and one that
        // was taken as a command is not.
        std::string line;
        // In bytes, as in the larger table. In the second row it shows that Alt-B moved by a word:
        // from 6 back to 4, where "x" is put in, so the cursor ends at 5.
        std::size_t cursor;
        bool vi;
    } cases[] = {
        {"C-e, then a letter is typed", "abc\033\005x", "abxc", 3, false},
        {"C-e, then Alt-B is a word back", "abc def\033\005\033bx", "abc xdef", 5, false},
        {"C-e, M-C-j: vi's insert mode", "abc\0330\005\033\n0x", "0xabc", 2, true},
        {"C-e, M-C-j, Esc: command mode again", "abc\033\005\033\n\0330x", "bc", 0, true},
    };
    // These rows use no history and enter no line, so only the text and the cursor are compared.
    for (const Case &c : cases) {
        // The braces make an empty history, a temporary that lives until the call has returned.
        // The run starts in vi mode as for all rows, so the C-e in the keys has a mode to leave;
        // its Esc has to come first, since C-e is the switch in command mode.
        Edited edited = type_vi_keys({}, c.keys);
        // The main proof of the mode: had C-e not left command mode, the "x" in the first row
        // would delete the "c" and leave "ab" where "abxc" is expected.
        EXPECT_EQ(edited.line, c.line) << c.what;
        // Catches a switch that gets the text right but puts the cursor elsewhere, for example one
        // that moves it when the mode changes: the third row needs 2, just after the "0x" typed at
        // the line's start.
        EXPECT_EQ(edited.cursor, c.cursor) << c.what;
    }
}

// The mode's mark before the prompt, with show-mode-in-prompt, and the
// search's prompt while / is typed.
TEST_F(ViKeys, PromptShowsTheMode) {
    // This test works on a state of its own and gives keys straight to apply_key, without a key
    // source, because it has to look at the prompt between two keys. The steps build on each
    // other: each check depends on the settings and keys before it, so they cannot be reordered.
    // The state is on the heap and belongs to this test until the delete at the end.
    EditState *state = new EditState();
    // Switched on before start_line, in the same order as in type_vi_keys, so that the line begins
    // in vi's insert mode.
    state->vi.on = true;
    // No history and no text are needed here, but the line has to be started before a prompt is
    // asked for or a key applied.
    start_line(*state);
    // The starting point for the rest: vi mode by itself adds no mark, and the prompt comes back
    // as it was given. Without this check a mark that is shown regardless of the setting would go
    // unnoticed.
    EXPECT_STREQ(shown_prompt(*state, "P:"), "P:");
    // Name and value are each given with a length, 19 and 2 here, which have to be kept in step
    // with the literals. True means that the setting was known and taken. This is an ASSERT
    // because each mark checked below depends on it.
    ASSERT_TRUE(vi_setting(state->vi, "show-mode-in-prompt", 19, "on", 2));
    // The mark goes before the given prompt, which is kept whole. No new line was started after
    // the setting, so the prompt is worked out from the state when it is asked for, not when the
    // line begins.
    EXPECT_STREQ(shown_prompt(*state, "P:"), "(ins)P:");
    // Esc, and nothing after it within keyseq-timeout.
    EXPECT_EQ(apply_key(*state, 0x1B), Outcome::MORE);
    // Stands in the place of a key and tells the state that the wait has run out, so the test
    // needs no real delay. Only now is the Esc taken as a key by itself, which ends insert mode.
    // Without this step the "/" below would be read as what follows the Esc.
    apply_key(*state, TIMED_OUT);
    // The same call with the same argument now gives the other mark, so the change comes from the
    // state's mode alone.
    EXPECT_STREQ(shown_prompt(*state, "P:"), "(cmd)P:");
    // The value is written as in an inputrc, with its quotes, and the doubled backslashes are
    // single ones in the string: two quotes, three escapes of two characters and the five
    // characters "[1m" and "C>" make the 13. The setting has to take the quotes off and turn \1,
    // \e and \2 into the bytes 1, 27 and 2.
    ASSERT_TRUE(vi_setting(state->vi, "vi-cmd-mode-string", 18, "\"\\1\\e[1m\\2C>\"", 13));
    // The new string replaces "(cmd)" entirely and takes effect without another key. The bytes 1
    // and 2 stay in the result; in readline they enclose what takes no room on the screen. In the
    // literal the octal escape ends after three digits, so the "C" after \002 is a letter, where
    // "\x02C" would be read as one number.
    EXPECT_STREQ(shown_prompt(*state, "P:"), "\001\033[1m\002C>P:");
    // Begins a search only because the Esc above was settled and command mode is on; in insert
    // mode it would be typed into the line. The search is left open, with no text and no Enter.
    apply_key(*state, '/');
    // While the search is open its own prompt takes the place of everything else: neither the
    // mode's mark nor the "P:" that was passed in is shown.
    EXPECT_STREQ(shown_prompt(*state, "P:"), "/");
    // The mode can be changed by the same function that takes the vi settings, and here while a
    // search is still open. The lengths are 12 and 5.
    ASSERT_TRUE(vi_setting(state->vi, "editing-mode", 12, "emacs", 5));
    // The search was left open above, so a new line is started before the prompt is looked at
    // again. The check below then sees an ordinary prompt and not the search's "/".
    start_line(*state);
    // In emacs mode the mark is "@", with no word for insert or command mode. It is still shown,
    // so show-mode-in-prompt outlasts both the change of mode and the start of a new line, and the
    // string set for vi's command mode is not used here.
    EXPECT_STREQ(shown_prompt(*state, "P:"), "@P:");
    // A name that is not one of these settings is answered with false, so a caller can tell that
    // nothing took it. The name and value are well formed, with right lengths of 10 and 4, so it
    // is the name that is turned down.
    EXPECT_FALSE(vi_setting(state->vi, "bell-style", 10, "none", 4));
    // Comes after the last use of the state. The prompts returned above are each compared within
    // their own statement and none is kept, so nothing is read from them once the state is gone.
    delete state;
}

}  // namespace
