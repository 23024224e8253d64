#!/usr/bin/python3
"""Random key sequences played to the tool's line editor and to GNU
readline (bash's read -e), each in a pseudo-terminal of its own, and the
words each read compared: one to three lines of words (letters, digits,
'/', '.', '-', a space, now and then a Chinese character) mixed with
readline's default emacs keys, every binding of readline_emacs_keymap.txt
(bind -p) read from that file, each of readline's functions as likely, by
one of its keys; each line ended by Enter. readline's lines are kept as the
tool keeps them: neither an empty one nor the one before again.

readline runs on its built-in defaults but for the tool's one choice:
edits to a recalled line are dropped at Enter (revert-all-at-newline on),
so that the history holds the lines as typed. Both run in a folder of
folders, so that Tab completes the same names on either side and every
word read is named on the tool's standard error (a folder cannot be read);
a word that Tab completes to a readable file outside it (an absolute path,
/container_info.json) gets a report instead, and is taken out of readline's
words;
Ctrl-V and Ctrl-Q put in Tab, Enter or a letter. Functions left out by
name are in LEFT_OUT_FUNCTIONS, each with its reason (bash's own among
them); and, each for its reason:
- Ctrl-D, which ends the input on an empty line;
- Ctrl-@ (set-mark) in an incremental search: readline 8.2 hears no key
  after it (neither Enter nor Ctrl-D), so that nothing is read;
- a name with a space put in by Tab: the tool quotes it ('x y/), as its
  words take quotes and no backslash, where readline escapes the space
  (x\\ y/); seen in readline's words, it is counted apart;
- Alt-. or Tab where Ctrl-V has put in a CR or a Tab: the tool's words
  are paths, which they end; readline's history and completion words take
  a CR as a letter.
- text of more than one byte that comes in one read while a keyboard
  macro is recorded: readline records its first byte alone (C-x ( "ab"
  C-x ) C-x e reads aba, and a Chinese character is broken), where the
  tool records every byte;
- readline aborted (glibc found memory freed twice: readline 8.2 after
  Page Up finds nothing on a recalled line, an edit and Ctrl-P), seen in
  its output and counted apart.

The tool follows readline 8.3 where it changed from 8.2; each such change
in the keys played is named below (CHANGES), with the version it came in
and whether the tool follows it yet. The local bash's own readline is the
one judged against: the sequences that meet a change are counted apart, not
compared, where that readline is older than a change the tool follows, or
has a change the tool does not follow yet.

A difference is shrunk to a short sequence and printed in the notation
`"ab"` typed text, `C-x` Ctrl-x, `M-x` Alt-x, `|` Enter, with the words each
side read.

The run is the same each time: the sequences of FIXED_SEEDS and the ones
in FOUND, which once differed. --explore N plays new seeds for N seconds
instead, from a seed drawn and printed; --seed S --count N plays the
sequences of seeds S to S+N-1 again (MZINSPECT_RL_SEED=S as --seed S).

With --inputrc both sides read REBOUND instead: the same keys rebound to
other functions (the ones users bind most among them), macros, and
variables that change what Tab and the history do.

The run is the same each time: the sequences of FIXED_SEEDS and the ones
in FOUND, which once differed. --explore N plays new seeds for N seconds
instead, from a seed drawn and printed; --seed S --count N plays the
sequences of seeds S to S+N-1 again (MZINSPECT_RL_SEED=S as --seed S).

With --vi both sides edit in vi mode (`set editing-mode vi` in the inputrc
both are given): the lines are typed in vi's insert mode, with Esc and vi's
commands among them (counts, c d y and their motions, f t r and their
character, / and its text, history by k j G), and insert mode's keys; the
fixed run plays FIXED_SEEDS so and FOUND_VI. Left out there, each for its
reason:
- C-e in command mode, which readline's own map binds to emacs mode and
  bash's read -e leaves unbound (the tool follows readline);
- Esc, or a terminal's key (which begins with Esc), while / or ? is
  typed: readline edits the text searched for in vi mode of its own, the
  tool ends the search at Esc and lets a key change nothing;
- '.' after R that typed a character beyond ASCII: readline breaks the
  character as it types R's text again (the line then holds a lone byte of
  it), where the tool types the characters again whole;
- '.' after c, d or y given a key that is no motion (Esc "ya" "."):
  readline then puts a blank in for '.' and for each c or s after it, and
  drops the keys typed after those, or plays the operator with the motion
  of an earlier one (Esc "/ae" | "cfz" "dy-." deletes up to a z), where
  the tool plays the operator again as it was (it changes nothing);
- a line recalled in insert mode (Up), typed on in that insert, then
  changed after Esc: at Enter readline's revert-all-at-newline leaves what
  was typed in the history line ("GH" | Up "x" Esc "xx" | Up Up reads GHx
  last), where the tool gives the line back as it was;
- C-n and C-p in insert mode, menu completion (vi-insert binds them as
  readline does; not played yet).

With --vi --inputrc the same vi run plays with both sides reading
VI_REBOUND, vi's keys rebound in vi-command and vi-insert.

Usage: readline_diff.py MZINSPECT [--inputrc] [--vi] [--jobs J]
       readline_diff.py MZINSPECT --explore SECONDS [--vi] [--jobs J]
       readline_diff.py MZINSPECT --seed S [--count N] [--vi] [--jobs J]"""
import argparse
import ctypes
import multiprocessing
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pty_session import Session  # noqa: E402

PROMPT = b"Please input the file's path:"
# readline's default emacs bindings, as `bind -p` prints them.
KEYMAP_FIXTURE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "readline_emacs_keymap.txt")
# Terminal keys by the names they are shown with; other sequences are shown
# as C-x, M-x, C-x C-u and M-C-x.
TERMINAL_KEYS = {
    b"\x1b[A": "Up", b"\x1b[B": "Down", b"\x1b[C": "Right", b"\x1b[D": "Left", b"\x1b[H": "Home",
    b"\x1b[F": "End", b"\x1bOA": "SS3-Up", b"\x1bOB": "SS3-Down", b"\x1bOC": "SS3-Right",
    b"\x1bOD": "SS3-Left", b"\x1bOH": "SS3-Home", b"\x1bOF": "SS3-End", b"\x1b[1;5C": "C-Right",
    b"\x1b[1;5D": "C-Left", b"\x1b[1;3C": "M-Right", b"\x1b[1;3D": "M-Left", b"\x1b[3~": "Del",
    b"\x1b[3;5~": "C-Del", b"\x1b[2~": "Ins", b"\x1b[5~": "PgUp", b"\x1b[6~": "PgDn",
    b"\x1b[200~": "paste",
}
# readline's functions that the differential plays none of, each with its
# reason (their keys are left out with them):
BASH_OWN = "bash's own, which the tool leaves out: its keys ring the bell as unbound keys do"
LEFT_OUT_FUNCTIONS = {
    "shell-backward-word": BASH_OWN, "shell-forward-word": BASH_OWN, "shell-kill-word": BASH_OWN,
    "shell-backward-kill-word": BASH_OWN, "shell-transpose-words": BASH_OWN, "shell-expand-line": BASH_OWN,
    "history-expand-line": BASH_OWN, "history-and-alias-expand-line": BASH_OWN, "alias-expand-line": BASH_OWN,
    "glob-complete-word": BASH_OWN, "glob-expand-word": BASH_OWN, "glob-list-expansions": BASH_OWN,
    "complete-command": BASH_OWN, "complete-hostname": BASH_OWN, "complete-username": BASH_OWN,
    "complete-variable": BASH_OWN, "possible-command-completions": BASH_OWN,
    "possible-hostname-completions": BASH_OWN, "possible-username-completions": BASH_OWN,
    "possible-variable-completions": BASH_OWN, "display-shell-version": BASH_OWN,
    "edit-and-execute-command": BASH_OWN, "magic-space": BASH_OWN, "spell-correct-word": BASH_OWN,
    "dynamic-complete-history": BASH_OWN, "complete-into-braces": BASH_OWN,
    "re-read-init-file": "reads the inputrc again, which is the inputrc's to test, and changes no line",
    # Typed text stands for it: words of LETTERS, spaces and Chinese. Quotes
    # and a backslash are the tool's quoting of paths (quotes rather than
    # backslashes), and a lone byte beyond ASCII is no UTF-8 character.
    "self-insert": "typed as the words' text",
    # The same function as yank-last-arg, by its older name.
    "insert-last-argument": "yank-last-arg's other name, played as that",
}
LEFT_OUT_KEYS = {"C-d": "ends the input on an empty line, and with it the rest of the sequence; Del is "
                        "delete-char too"}


def fixture_bindings():
    """(function, sequence's bytes) for every binding of the fixture."""
    bindings = []
    with open(KEYMAP_FIXTURE, encoding="utf-8") as f:
        for line in f:
            m = re.match(r'^"((?:[^"\\]|\\.)*)": (\S+)$', line.rstrip("\n"))
            if m:
                bindings.append((m.group(2), readline_bytes(m.group(1))))
    return bindings


def readline_bytes(text):
    """A sequence in readline's notation (\\e, \\C-x, \\NNN, \\\\, \\") as bytes."""
    out, at = b"", 0
    while at < len(text):
        if text.startswith("\\C-", at):
            c = text[at + 3]
            if c == "\\":
                c, at = text[at + 4], at + 1
            out += b"\x7f" if c == "?" else bytes([ord(c.upper()) & 0x1F])
            at += 4
        elif text.startswith("\\e", at):
            out, at = out + b"\x1b", at + 2
        elif re.match(r"\\[0-7]{3}", text[at:]):
            out, at = out + bytes([int(text[at + 1:at + 4], 8)]), at + 4
        elif text[at] == "\\":
            out, at = out + text[at + 1].encode(), at + 2
        else:
            out, at = out + text[at].encode(), at + 1
    return out


def key_name(sequence):
    """A sequence's name as the reproducers show it."""
    if sequence in TERMINAL_KEYS:
        return TERMINAL_KEYS[sequence]
    if sequence.startswith(b"\x1b") and len(sequence) > 1:
        return "M-" + key_name(sequence[1:])
    if sequence.startswith(b"\x18") and len(sequence) > 1:
        return "C-x " + key_name(sequence[1:])
    byte = sequence[0]
    names = {0x7F: "BS", 0x09: "Tab", 0x1B: "Esc", 0x20: "Space", 0x00: "C-@"}
    if byte in names:
        return names[byte]
    if byte < 0x20:
        return "C-" + chr(byte + 0x40).lower()
    return sequence.decode("latin-1")


# The keys played, by name, and readline's functions with the names of
# their keys. A key that reads what follows it is played with it: Ctrl-V
# and Ctrl-Q with Tab, Enter or a letter; Ctrl-] and Alt-Ctrl-] with a
# character to look for; Alt-P and Alt-N with the text searched for and its
# Enter (readline edits that text with every key of its own, where the tool
# takes text, Backspace, Ctrl-U and Ctrl-W); a paste with its text and its end, as a
# paste begun takes every key after it, those that end the run too.
KEYS = {}
FUNCTIONS = {}
FOLLOWED = {"quoted-insert": [("Tab", b"\t"), ("Enter", b"\r"), ("x", b"x")],
            "character-search": [(c if c != " " else "Space", c.encode()) for c in "ax0/.- "],
            "character-search-backward": [(c if c != " " else "Space", c.encode()) for c in "ax0/.- "]}
# A key bound to do-lowercase-version is left out with the function of its
# lower case key (Ctrl-X S with spell-correct-word, bash's own).
BOUND = dict((keys, function) for function, keys in fixture_bindings())
for function, keys in [(f, k) for f, k in fixture_bindings()]:
    name = key_name(keys)
    if function == "do-lowercase-version" and BOUND.get(keys[:-1] + keys[-1:].lower()) in LEFT_OUT_FUNCTIONS:
        continue
    if function in LEFT_OUT_FUNCTIONS or name in LEFT_OUT_KEYS or function == "bracketed-paste-begin":
        continue
    if function in FOLLOWED:
        for follower, byte in FOLLOWED[function]:
            KEYS[name + " " + follower] = keys + byte
            FUNCTIONS.setdefault(function, []).append(name + " " + follower)
    else:
        KEYS[name] = keys
        FUNCTIONS.setdefault(function, []).append(name)
FUNCTIONS["bracketed-paste-begin"] = ["paste"]
NON_INCREMENTAL = {"M-p": b"\x1bp", "M-n": b"\x1bn"}
for name in NON_INCREMENTAL:
    del KEYS[name]
PASTE_START, PASTE_END = b"\x1b[200~", b"\x1b[201~"

# The folder both sides run in: folders only, two with a start in common.
FOLDERS = ["alpha", "alpine", "beta", "x y"]
LETTERS = "abcdefxyz0123/.-"

# The fixed run: the sequences of these seeds, and these once found to
# differ (shrunk), each with what it showed.
FIXED_SEEDS = range(400)
FOUND = [
    # Alt-. past the oldest line, then undo: readline undoes the typing
    # before the word taken out.
    ["2a", "|", "aa ", "M-.", "M-.", "C-_", "|"],
    # Alt-. on either side of a search: readline's second goes further back.
    ["z ", "|", "M-.", "C-s", "M-.", "|"],
    # A search on that finds nothing from a recalled line (readline 8.3
    # moves the cursor; see CHANGES).
    ["1y", "|", "C-p", "C-s", "y3", "Up", "20-e", "|"],
    # Alt-N finding nothing from a recalled line: the line being typed back,
    # the place in the history kept (after Up, Alt-< and a search back).
    ["-0 ", "|", "SS3-Up", 'M-n "." Enter', "|"],
    ["3f", "|", "M-<", 'M-n "ey" Enter', "|"],
    ["2e0", "|", "C-r", "2 ", 'M-n "y" Enter', "|"],
    # Alt-P finding a line: the place in the history kept (Ctrl-O has no
    # line after it), the line being typed given up (Alt-> keeps the line).
    ["1/", "|", 'M-p "/" Enter', "2e ", "C-o", "|"],
    ["az/d", "|", 'M-p "d" Enter', "M->", "|"],
    # Alt-P with no text after a failed one: from where that one began.
    ['M-n "-" Enter', "y-", "|", 'M-p "" Enter', "|"],
    # Undo after Alt-P: the text searched for, the cursor at its end.
    ["xab", "|", 'M-p "ab" Enter', "C-b", "C-_", "Z", "|"],
    # The mark at the start of the word Alt-_ or Alt-Ctrl-Y put in, and at
    # the line's end after a Page Down that finds nothing.
    ["ba", "|", ".", "M-_", "C-x C-x", "/bax文", "|"],
    ["zb ", "--a", "|", "/1文", "M-C-y", "C-x C-x", "e", "|"],
    ["-a", "PgDn", "C-x C-x", "/ ", "|"],
    # Alt-_ given an argument takes the word of that count (none here);
    # Alt-minus Alt-Ctrl-Y the word before the last.
    ["a b c", "|", "xy", "M-3", "M-_", "|"],
    ["a b c", "|", "xy", "M--", "M-C-y", "|"],
    # Typing just after a paste goes on in the paste's undo step.
    ['paste"/3b "', "d", "C-_", "|"],
    # After a completion that found nothing, a listing that finds one name
    # puts it in.
    ["be", "|", "e1y-", "C-x /", "M-<", "C-x /", "|"],
    # Alt-V (do-lowercase-version) ends a search; Alt-N's text as Alt-N
    # (its lower case) reads it, a control byte in it as text.
    ["C-s", "M-V", "2e.1 ", "|"],
    ["M-*", "M-N", "C-s", "|"],
    # Alt-C undone: the cursor at the end of the word it changed.
    ["ab cd", "C-a", "M-c", "C-_", "Q", "|"],
    # A search ended on an older line: the mark at its start.
    ["abcd", "|", "zzzz", "C-b", "C-b", "C-@", "C-a", "C-r", "b", "C-e", "C-x C-x", "Q", "|"],
    # Page Down after Page Up with no text: the line being typed again; from
    # a line a search found, not.
    ["0", "|", "PgUp", "PgDn", "|"],
    ["2", "|", "C-r", "2yy ", "PgDn", "|"],
    # Undo with a count below 0 undoes nothing.
    ["2yez ", "M--", "C-_", "|"],
    # A count below 0 before a character beyond ASCII: its first byte put
    # in no times, the others once each (bytes that are no UTF-8, compared
    # as the tool names them).
    ["M--", "2文", "|"],
    # Alt-P with no text before any: the line being typed as it was comes
    # back at the history's end, and a search begins from it.
    ["ab", "|", "cd", 'M-p "" Enter', "x", "SS3-Up", "SS3-Down", "|"],
    ["ab", "|", "cd", 'M-p "" Enter', "x", "C-r", "zz", "|"],
    ['M-p "" Enter', "-e ", "M->", "|"],
    ["a", 'M-n "" Enter', "C-s", "M-?", "-ae1文 ", "|"],
    # Alt-minus Alt-2 is -12; Alt-minus Alt-minus puts in no minus.
    ["abcdefghijklmnop", "M--", "M-2", "C-f", "X", "|"],
    ["abcdef", "C-a", "M--", "M--", "C-f", "X", "|"],
    # Up with no line before after Alt-P with no text: the line stays empty.
    ["b2z", 'M-p "" Enter', "SS3-Up", "|"],
    # The key that ends a search acts with the argument the search had.
    ["-yy/ ", "M--", "C-r", "C-x BS", "|"],
    # A paste in a search is looked for whole.
    ["0/y", "|", "C-r", 'paste"/1c "', "|"],
]


# vi mode's keys by name: the terminal's and the control keys vi's insert
# mode plays, and Esc alone (in emacs mode a prefix, left out).
VI_KEYS = {
    "C-a": b"\x01", "C-e": b"\x05", "C-b": b"\x02", "C-f": b"\x06", "Left": b"\x1b[D", "Right": b"\x1b[C",
    "Home": b"\x1b[H", "End": b"\x1b[F", "BS": b"\x7f", "Del": b"\x1b[3~", "M-b": b"\x1bb", "M-f": b"\x1bf",
    "C-Left": b"\x1b[1;5D", "C-Right": b"\x1b[1;5C", "M-d": b"\x1bd", "M-BS": b"\x1b\x7f", "C-k": b"\x0b",
    "C-u": b"\x15", "C-w": b"\x17", "C-y": b"\x19", "M-y": b"\x1by", "C-t": b"\x14", "C-_": b"\x1f",
    "M-.": b"\x1b.", "C-r": b"\x12", "C-s": b"\x13", "C-g": b"\x07", "Up": b"\x1b[A", "Down": b"\x1b[B",
    "C-p": b"\x10", "C-n": b"\x0e", "Tab": b"\t", "C-l": b"\x0c",
    "C-v Tab": b"\x16\t", "C-v Enter": b"\x16\r", "C-v x": b"\x16x",
}
VI_KEYS["Esc"] = b"\x1b"

# vi mode's sequences once found to differ, each as readline gives it now.
FOUND_VI = [
    ["x ", "Esc", "ry", "P", "|"],  # r kills what it replaces
    ["ec", "BS", "Esc", "3.", "|"],  # '.' types no text after a Backspace
    ["Esc", "3C", "|", "-13 ", "Esc", "2.", "|"],  # C's typing is not '.''s
    ["k", "p", "|", "Esc", "cc", "Up", "C-t", "Esc", "u", "|"],  # an insert's steps on another line
    ["Esc", "R", "2xdx", "Esc", "3.", "|"],  # '.' after R, with a count
    ["az", "Esc", "3p", "d0", "|"],  # p with nothing to put, past the end
    ["3- b ", "C-w", "|"],  # C-w after blanks at the line's end
    ["/e3 ", "b313", "Esc", "2b", "de", "|"],  # b at the line's start
    ["Esc", "/", "3l", "|", "|", "-. ", "Esc", "n", "ch", "|"],  # n on from the last search
    ["y", "Esc", "2dE", "/", "f30", "|", "C", "Esc", "3u", "|"],  # u with a count
    [".-文 ", "C-w", "|"],  # C-w: a character beyond ASCII is no one-letter word
    ["fc", "Esc", "~", "p", "|"],  # ~ kills the character it turns
    ["Esc", "/", "dxf", "|", "C", "1/", "|", "Esc", "k", "N", "|"],  # N finding nothing (8.2 showed the line typed)
    ["Esc", "/", "eb文", "|", "C", "/x.3 ", "|", "C-r", ".", "Esc", "N", "|"],  # the same after C-r (8.2 showed the line typed)
    ["3z ", "Esc", "Tz", "2c;", "Esc", "3P", "/", "ddcb", "|"],  # c; after T that stays takes a character
    ["abcdef", "Esc", "0lRxy", "C-_", "C-_", "Esc", "uiX", "|"],  # the cursor after R, C-_ and u
    ["z0", "|", "db文", "C-u", "Esc", ".", "|"],  # '.' after a first insert whose typing is gone
    ["ab2", "|", "ab3", "|", "abz", "|", "Esc", "/ab", "|", "nN", "|"],  # N passes over a line of the text and one
    ["Esc", "R", "C-v x", "Esc", ".", "32 ", "|"],  # C-v's byte in R: put in, and not R's text
    ["z1ba ", "Esc", "p", "fy", "ct/", "zbzf", "|"],  # past the end no longer after f finds nothing
    ["2", "Esc", "p", "y,", "cfx", "|"],  # nor after an operator that fails
    ["Esc", "cc", "Esc", ".", "3d%", "|"],  # '.' of c with no text ends in command mode
    ["-a文", "Esc", "/", "c", "|", "dta", "|"],  # d t next to the cursor takes nothing
    ["C", "Esc", "2c", "Right", "|"],  # a terminal key is no operator's motion
    ["3z ", "Esc", "Tz", "2c;", "X", "|"],  # c; at the cursor with a count does nothing (8.3)
    ["az a", "Esc", "0", "tz", "d;", "x", "|"],  # d; at the cursor takes the character (8.3)
    ["abc def", "Esc", "0w", "c2c", "X", "|"],  # c2c does nothing (8.3)
    ["1e/b", "Esc", "h", "d%", "|"],  # d% with no bracket (8.3)
    ["abc", "Esc", "h", "/", "q", "|", "x", "|"],  # a failed / puts the cursor back (8.3)
    ["abc", "|", "de", "Esc", "/", "ab", "|", "j", "/", "|", "x", "|"],  # / with no text looks on (8.3)
    ["1文", "Home", "Esc", "w", "p", "/", "0", "|", "3D", "|"],  # back on a character after a failed /
    ["0e文 ", "Esc", "z-zf", "Del", "c ", "|"],  # a terminal key after f acts as itself
    ["Esc", "2R", "C-r", "BS", ";", "|"],  # Backspace ends a search in R
    ["d/11文", "Esc", "dB", "3p", "u", "|"],  # each put of a counted p is an undo step
    ["C-v x", "Esc", "dd", "ra", "u", "|"],  # r on an empty line is an undo step
    ["Esc", "R", "ycy2", "Up", "Esc", "u", "|"],  # an insert of nothing (A, from Up's bytes) is an undo step
    ["0x1d", "Esc", "df ", "|"],  # d f for a blank that none follows: to the end
]


# The file both sides read with --inputrc. The terminal's own erase, kill
# and word erase keep their functions (bind-tty-special-chars), as in
# readline; the tool's one choice stays (revert-all-at-newline).
REBOUND = r"""set revert-all-at-newline on
set completion-ignore-case on
set show-all-if-ambiguous on
set mark-directories off
"\e[A": history-search-backward
"\e[B": history-search-forward
"\C-p": history-substring-search-backward
"\C-n": history-substring-search-forward
"\C-t": "t-macro "
Control-k: kill-whole-line
"\ed": copy-forward-word
"\eb": copy-backward-word
"\e\C-?": unix-filename-rubout
"\C-l": menu-complete
"\C-b": end-of-line
"\ef": beginning-of-line
$if mode=emacs
"\C-e": backward-char
$endif
$if term=rxvt
"\C-a": end-of-line
$endif
"""
INPUTRC = "set revert-all-at-newline on\n"

# The file both sides read with --vi --inputrc: vi's keys rebound in its two
# keymaps, to vi's functions, to emacs mode's and to macros. No motion is
# rebound: the tool reads the motion after c, d and y as vi's own key.
VI_REBOUND = r"""set revert-all-at-newline on
set keymap vi-command
"x": vi-rubout
"X": vi-delete
"~": "x"
"\C-a": beginning-of-line
"#": vi-rubout
"\C-k": yank
set keymap vi-move
"U": vi-append-eol
set keymap vi-insert
"\C-t": "t-macro "
"\C-u": beginning-of-line
"\C-y": end-of-line
"""


def while_on(pieces, starts, ends, meets):
    """Whether a piece that `meets` may come after one of `starts` and
    before the next of `ends`."""
    on = False
    for piece in pieces:
        if piece in starts:
            on = True
        elif piece in ends:
            on = False
        elif meets(piece) and on:
            return True
    return False


def in_search(pieces, meets):
    """Whether a piece that `meets` may come while a search is on: after
    Ctrl-R or Ctrl-S, before the line's Enter or a Ctrl-G. (Other keys end
    a search too; a sequence taken here that has one between is only taken
    too often.)"""
    return while_on(pieces, ("C-r", "C-s"), ("|", "C-g"), meets)


def in_search_quoted(pieces):
    return in_search(pieces, lambda piece: piece.startswith(("C-v ", "C-q ")))


def vi_typed(pieces, pattern):
    """Whether in vi mode a text typed (in command mode, or in insert mode
    that reads so: only counted apart too often) holds `pattern`."""
    return VI and any(piece not in VI_KEYS and re.search(pattern, piece) for piece in pieces)


def vi_change_finding(pieces):
    """Whether c may be given f, F, t, T, ; or , in vi mode."""
    return vi_typed(pieces, r"c\d*[fFtT;,]")


def vi_search_then_history(pieces):
    """Whether in vi mode / or ? may be followed by a move through the
    history, n or N (a text typed that holds such a letter is taken too:
    only counted apart too often)."""
    searched = False
    for piece in pieces:
        if piece in ("/", "?"):
            searched = True
        elif searched and piece not in VI_KEYS and re.search(r"[kjnNG+-]", piece):
            return VI
    return False


def vi_operator_count_operator(pieces):
    """Whether in vi mode c, d or y may be doubled with a count between
    (c3c), in text typed in command mode."""
    return vi_typed(pieces, r"([cdy])\d+\1")


def vi_operator_repeating_search(pieces):
    """Whether in vi mode c, d or y may be given ; or , (in text typed in
    command mode)."""
    return vi_typed(pieces, r"[cdy]\d*[;,]")


def vi_delete_to_bracket(pieces):
    """Whether in vi mode d may be given % (in text typed in command
    mode)."""
    return vi_typed(pieces, r"d\d*%")


def vi_empty_search(pieces):
    """Whether in vi mode / or ? may be given no text (Enter after it)."""
    return VI and any(piece not in VI_KEYS and piece[-1:] in ("/", "?") and after == "|"
                      for piece, after in zip(pieces, pieces[1:] + [""]))


def search_on_goes_on(pieces):
    """Whether a Ctrl-S may look for a text and find nothing: a key after it
    in its line."""
    return any(piece == "C-s" and after != "|" for piece, after in zip(pieces, pieces[1:]))



def has_non_incremental(pieces):
    """Alt-P or Alt-N, with its text or by its capital (Alt-Shift-P)."""
    return any(non_incremental(piece) or piece in ("M-P", "M-N") for piece in pieces)


def has_history_search_forward(pieces):
    """Page Down, and Down where REBOUND binds it to history-search-forward."""
    keys = ("PgDn", "Down") if INPUTRC == REBOUND else ("PgDn",)
    return any(piece in keys for piece in pieces)


# Where readline changed, in the keys played: a name, the version that
# brought the change, whether the tool follows it, what it is, and whether
# a sequence meets it.
CHANGES = [
    ("quoted-insert-in-search", (8, 3), True,
     "Ctrl-V in an incremental search puts the next key into the text searched for "
     "(readline 8.2 ended the search and put the key in the line)", in_search_quoted),
    # Seen beside bash 5.3: 'Esc "ctz" "c3c" |' gives [], where 8.2 went
    # into insert mode and read ['c3c'].
    ("vi-change-finding-none", (8, 3), True,
     "in vi mode c whose f, F, t, T, ; or , finds no character (or whose t or T, given a count, comes no "
     "further than the cursor) changes nothing and stays in command mode (8.2 took the character under the "
     "cursor and went into insert mode)", vi_change_finding),
    # Seen beside bash 5.3: 'Esc "/" "cd" | "j" |' after ab, cd gives [''],
    # where 8.2 gives [cd].
    ("vi-search-saved-line", (8, 3), True,
     "in vi mode / ? n or N that finds nothing leaves the line shown, and j after a search comes down to "
     "the line being typed (8.2 showed its saved line there: the line being typed when the search began, "
     "or the line a k after it left)", vi_search_then_history),
    # Seen beside bash 5.3: '"abc" Esc "/" "q" | "x" |' gives [ab], where
    # 8.2 gives [bc].
    ("vi-failed-search-cursor", (8, 3), True,
     "in vi mode / or ? that finds nothing puts the cursor back where it was when the search began "
     "(8.2 put it at the line's start)", lambda pieces: vi_search_typed(pieces)),
    # Seen beside bash 5.3: '"abc def" Esc "0w" "c2c" "X" |' gives
    # [abcdef] and '"abc def" Esc "0w" "d2d" |' [abc, def], where 8.2 read
    # [abc, def] and [def] and read on after the end of the input.
    ("vi-operator-count-operator", (8, 3), True,
     "in vi mode c, d or y doubled with a count between (c3c) does nothing and stays in command mode "
     "(8.2 acted otherwise, and at times read on after the end of the input)", vi_operator_count_operator),
    # Seen beside bash 5.3: '"1e/b" Esc "h" "d%" |' gives [1eb], where 8.2
    # gives [1e/b].
    ("vi-delete-to-no-bracket", (8, 3), True,
     "in vi mode d% with no bracket to go to deletes the character under the cursor, as c% takes it "
     "(8.2 deleted nothing)", vi_delete_to_bracket),
    # Seen beside bash 5.3: '"abc" | "de" Esc "0" "/" | "i" "#" |' gives
    # [abc, d#e], where 8.2 gives [abc, #]; '"abc" | "de" Esc "/" "ab" |
    # "j" "/" | "i" "#" |' gives [abc, d#e], where 8.2 gives [abc, #abc].
    ("vi-empty-search", (8, 3), True,
     "in vi mode / or ? with no text and none searched for before leaves the line, the cursor at its end "
     "(8.2 emptied the line); with a text searched for before, it looks on from the line that text was "
     "last found on, as n does (8.2 looked from the line shown)", vi_empty_search),
    # Seen beside bash 5.3: '"az a" Esc "0" "tz" "d;" "x" |' gives [a] and
    # '"az a" Esc "0" "tz" "2c;" "X" |' [az, a], where 8.2 gives [z, a]
    # and [Xz, a].
    ("vi-operator-repeated-search-at-cursor", (8, 3), True,
     "in vi mode c, d or y whose ; or , finds its character where the cursor stands takes the character "
     "under the cursor, and given a count, does nothing (c staying in command mode); 8.2 took the "
     "character for c alone, count or not, and nothing for d and y",
     vi_operator_repeating_search),
    # Seen beside bash 5.3: '"1y" | C-p C-s "y3" Up "20-e" |' gives [1y,
    # 20-e1y], where 8.2 and the tool give [1y, 1y20-e].
    ("failed-search-on-cursor", (8, 3), True,
     "a search on (Ctrl-S) that finds nothing up to the line being typed leaves the cursor at most at "
     "that line's end (8.2 left it where its look stopped on the last line it looked over)",
     search_on_goes_on),
    # Seen beside bash 5.3: '"ab" | "cd" C-b M-p "zz" Enter "X" |' gives
    # [ab, cXd] and '"ab" | "cd" C-b M-p "" Enter "X" |' [ab, cdX], where
    # 8.2 gives [ab, Xcd] and [ab, X]; '"1/" | M-p "/" Enter "2e " C-o |'
    # [1/, 12e, /, 12e, /], where 8.2 gives [1/, 12e, /].
    ("non-incremental-search", (8, 3), True,
     "Alt-P or Alt-N that finds nothing leaves the line and its cursor as they were, and with no text "
     "searched for before, the line kept, the cursor at its end (8.2 put the cursor at the line's start, "
     "and emptied the line where no text was searched for before); the line found takes the line "
     "shown's place as a move through the history does (8.2 showed it in the place of the line shown, "
     "the line being typed given up); with no line in the history, the text is not kept for the next "
     "search", has_non_incremental),
    # Seen beside bash 5.3: '"2" | Up C-a PgDn "X" |' gives [2, X], where
    # 8.2 gives [2, X2].
    ("history-search-forward-to-typed", (8, 3), True,
     "Page Down with no text before the cursor comes back to the line being typed from wherever the "
     "look began (8.2 came back to it only where the first Page Up or Page Down began there)",
     has_history_search_forward),
]


def local_readline():
    """The version of the readline that bash's read -e runs, as (major,
    minor): that of the shared library bash is linked with, where it is;
    else bash's own, which it carries (bash 5.N has readline 8.N)."""
    linked = subprocess.run(["ldd", shutil.which("bash")], capture_output=True, text=True).stdout
    library = re.search(r"(libreadline\.so\S*) => (\S+)", linked)
    if library:
        version = ctypes.c_int.in_dll(ctypes.CDLL(library.group(2)), "rl_readline_version").value
        return version >> 8, version & 0xFF
    major, minor = subprocess.run(["bash", "-c", 'echo "${BASH_VERSINFO[0]} ${BASH_VERSINFO[1]}"'],
                                  capture_output=True, text=True, check=True).stdout.split()
    if major != "5":
        sys.exit("readline_diff: bash %s.%s: which readline it carries is not known here" % (major, minor))
    return 8, int(minor)


def changes_met(pieces, readline):
    """The names of the changes that the sequence meets and that part the
    tool from readline here: one the tool follows that is newer than it,
    or one the tool does not follow that it has."""
    return [name for name, version, followed, _, meets in CHANGES
            if (version > readline) == followed and meets(pieces)]


def piece_of_keys(rng):
    """One of readline's functions, each as likely, by one of its keys."""
    function = rng.choice(sorted(FUNCTIONS))
    name = rng.choice(FUNCTIONS[function])
    if name == "paste":
        return 'paste"%s"' % words(rng)
    if name in NON_INCREMENTAL:
        return '%s "%s" Enter' % (name, "".join(rng.choice(LETTERS) for _ in range(rng.randint(0, 2))))
    return name


def words(rng):
    text = "".join(rng.choice(LETTERS) for _ in range(rng.randint(1, 4)))
    if rng.random() < 0.1:
        text += "文"
    if rng.random() < 0.3:
        text += " "
    return text


def sequence(rng):
    """A list of pieces: typed text or a key's name; "|" is Enter."""
    pieces = []
    for _ in range(rng.randint(1, 3)):
        for _ in range(rng.randint(1, 8)):
            pieces.append(words(rng) if rng.random() < 0.5 else piece_of_keys(rng))
        pieces.append("|")
    return pieces


# Keys that take the last word of a line before, and keys that put in what
# completes the word at the cursor (the listings too: after a completion
# that found nothing, one that finds a single name puts it in).
LAST_WORD = ("M-.", "M-_", "M-C-y")
PUTS_IN_COMPLETIONS = ("Tab", "M-Esc", "M-/", "M-*", "M-=", "M-?", "C-x /")


# vi's commands: motions (an operator takes one after it), the commands that
# stand alone, and those that go on in insert mode; a "?" is a character
# drawn from LETTERS.
VI_MOTIONS = ["w", "W", "b", "B", "e", "E", "0", "^", "$", "%", "|", "h", "l", " ", "f?", "F?", "t?", "T?",
              ";", ","]
VI_COMMANDS = ["x", "X", "~", "p", "P", "u", "U", ".", "k", "j", "G", "n", "N", "D", "Y", "dd", "yy", "r?", "#"]
VI_INSERTS = ["i", "a", "A", "I", "C", "s", "S", "cc", "R"]
VI_INSERT_KEYS = ["C-w", "C-u", "BS", "Left", "Right", "C-v x", "Tab", "Up", "Down", "C-t", "C-y", "Del", "Home",
                  "End", "C-r", "C-_"]


def text_piece(rng):
    text = "".join(rng.choice(LETTERS) for _ in range(rng.randint(1, 4)))
    if rng.random() < 0.1:
        text += "文"
    if rng.random() < 0.3:
        text += " "
    return text


def vi_command(rng):
    """One command of vi's command mode, as typed text, and whether it goes
    on in insert mode."""
    count = rng.choice(["2", "3"]) if rng.random() < 0.2 else ""
    kind = rng.random()
    if kind < 0.35:
        command, inserts = rng.choice(VI_MOTIONS), False
    elif kind < 0.55:
        operator = rng.choice("cdy")
        command, inserts = operator + rng.choice(VI_MOTIONS), operator == "c"
    elif kind < 0.8:
        command, inserts = rng.choice(VI_COMMANDS), False
    else:
        command, inserts = rng.choice(VI_INSERTS), True
    command = "".join(rng.choice(LETTERS.replace(" ", "")) if c == "?" else c for c in command)
    return count + command, inserts


def vi_sequence(rng):
    pieces = []
    for _ in range(rng.randint(1, 3)):
        pieces.append(text_piece(rng))
        inserting = True
        for _ in range(rng.randint(1, 6)):
            if inserting and rng.random() < 0.5:
                pieces.append(rng.choice(VI_INSERT_KEYS) if rng.random() < 0.4 else text_piece(rng))
                continue
            if inserting:
                pieces.append("Esc")
                inserting = False
            if rng.random() < 0.1:
                pieces += ["/", text_piece(rng).strip() or "a", "|"]
                continue
            command, inserting = vi_command(rng)
            pieces.append(command)
            if inserting:
                pieces.append(text_piece(rng))
        pieces.append("|")
    return pieces


# vi's commands that go on in insert mode, and those that take the next
# character as theirs.
VI_INSERTING = "iaAIsSCR"
VI_TAKING = "fFtTr"


def vi_modes(pieces):
    """The modes vi may be in before each piece, as (piece, set of modes):
    "insert", "command", "replace" (R's), "search" (/ or ? typed), or
    "taking" (f F t T r waiting for their character). Command mode is
    followed a character at a time: Esc begins it, a command that inserts
    ends it, Enter ends the line (but where f F t T or r takes it as their
    character, and where it ends a search). A set, as readlines differ on
    whether c goes on in insert mode where its motion finds nothing (8.3
    stays in command mode). R's keymap has no terminal keys: their Esc ends
    R, and the rest are commands."""
    modes = {"insert"}
    for piece in pieces:
        yield piece, modes
        after = set()
        for mode in modes:
            if mode == "taking":
                taken = piece not in VI_KEYS and piece != "|"
                after |= vi_command_modes_after(piece[1:]) if taken else {"command"}
            elif piece == "|":
                after.add("command" if mode == "search" else "insert")
            elif piece == "Esc":
                after.add("command")
            elif mode == "replace" and VI_KEYS.get(piece, b"").startswith(b"\x1b["):
                after |= vi_command_modes_after(VI_KEYS[piece][1:].decode())
            elif piece in VI_KEYS or mode not in ("command", "replace"):
                after.add(mode)
            elif mode == "command":
                after |= vi_command_modes_after(piece)
            else:
                after.add(mode)
        modes = after


def escape_in_vi_search(pieces):
    """Whether an Esc, or a terminal's key that begins with one, may come
    while vi's / or ? is typed: after a "/" or "?" typed in command mode (a
    piece of its own, or within text typed there, as a shrunk sequence has
    it), before the Enter that ends it."""
    return any((piece == "Esc" or VI_KEYS.get(piece, b"").startswith(b"\x1b")) and "search" in modes
               for piece, modes in vi_modes(pieces))


def vi_search_typed(pieces):
    """Whether in vi mode a / or ? may be typed in command mode."""
    return VI and any("search" in modes for _, modes in vi_modes(pieces + ["|"]))


def vi_command_modes_after(text):
    """The modes that text typed in command mode may leave (see vi_modes)."""
    at = 0
    while at < len(text):
        c = text[at]
        if c in VI_TAKING and at + 1 == len(text):
            return {"taking"}
        if c in "/?":
            return {"search"}
        if c in VI_INSERTING:
            return {"replace" if c == "R" else "insert"}
        if c in "cdy":
            # The operator's motion: c's goes on in insert mode; a key that
            # is no motion ends the operator.
            at += 1
            while at < len(text) and text[at].isdigit():
                at += 1
            if at >= len(text):
                return {"insert"} if c == "c" else {"command"}
            motion = text[at]
            if motion in "/?":
                return {"search"}
            at += 2 if motion in VI_TAKING else 1
            if c == "c" and motion in "fFtT;,":
                # Where it finds nothing, readline 8.3 stays in command mode.
                return {"insert"} | vi_command_modes_after(text[at:])
            if c == "c" and (motion in VI_MOTION_KEYS or motion == c):
                return {"insert"}
            continue
        at += 2 if c in VI_TAKING else 1
    return {"command"}


# The keys that c, d and y take for a motion.
VI_MOTION_KEYS = "wWbBeE0^$hl |%fFtT;,"


def typed_at_once_in_macro(pieces):
    """Whether, while a keyboard macro is recorded (C-x ( before C-x )), a
    piece of more than one byte comes in one write: text, a paste, Alt-P's
    text."""
    return while_on(pieces, ("C-x (",), ("C-x )",),
                    lambda piece: piece not in KEYS and piece != "|" and len(piece.encode()) > 1)


def dot_after_operator_without_motion(pieces):
    """Whether '.' may come, in command mode, after c, d or y was given a
    key that is no motion."""
    pending, failed = None, False
    for piece, modes in vi_modes(pieces):
        if piece in ("|", "Esc"):
            pending = None
        elif "command" in modes and piece not in VI_KEYS:
            for c in piece:
                if pending is not None and not c.isdigit():
                    failed |= c not in VI_MOTION_KEYS and c != pending
                    pending = None
                elif c in "cdy":
                    pending = c
                elif c == "." and failed:
                    return True
    return False


def recalled_in_insert_then_changed(pieces):
    """Whether in vi mode a line may be recalled in insert mode (Up, Down,
    C-p, C-n), typed on in that insert, and changed again after its Esc,
    before the Enter."""
    state = "typing"
    for piece, modes in vi_modes(pieces):
        if piece == "|":
            state = "typing"
        elif piece in ("Up", "Down", "C-p", "C-n") and "insert" in modes:
            state = "recalled"
        elif state == "recalled" and piece == "Esc":
            state = "typing"
        elif state == "recalled" and piece not in VI_KEYS:
            state = "typed on"
        elif state == "typed on" and piece == "Esc":
            state = "ended"
        elif state == "ended":
            return True
    return False


def dot_after_wide_replace(pieces):
    """Whether '.' comes after R has typed a character beyond ASCII."""
    replaced = False
    for piece, after in zip(pieces, pieces[1:] + [""]):
        if re.match(r"^\d*R$", piece) and any(ord(c) > 0x7F for c in after):
            replaced = True
        elif replaced and re.match(r"^\d*\.$", piece):
            return True
    return False


def left_out(pieces):
    """The choices kept apart from readline's, by name (see above)."""
    if VI:
        if escape_in_vi_search(pieces):
            return "Esc or a terminal key while / is typed: readline edits the text searched for in vi mode"
        if dot_after_wide_replace(pieces):
            return "'.' after R typed a character beyond ASCII: readline breaks the character"
        if dot_after_operator_without_motion(pieces):
            return ("'.' after c, d or y given no motion: readline puts in blanks and drops keys, or plays the "
                    "operator with an earlier motion")
        if recalled_in_insert_then_changed(pieces):
            return ("a line recalled in insert mode, typed on, then changed: readline's revert-all-at-newline "
                    "leaves what was typed in its history line")
        return None
    # With REBOUND, C-l completes too (menu-complete).
    completing = LAST_WORD + PUTS_IN_COMPLETIONS + (("C-l",) if INPUTRC is REBOUND else ())
    if (any(p in completing for p in pieces) and
            any(p in ("C-v Enter", "C-v Tab", "C-q Enter", "C-q Tab") for p in pieces)):
        return "Alt-. or Tab with a CR or Tab put in: the tool's words are paths, which they end"
    if in_search(pieces, lambda piece: piece == "C-@"):
        return "Ctrl-@ in an incremental search: readline hears no key after it"
    if typed_at_once_in_macro(pieces):
        return "text typed at once while a keyboard macro is recorded: readline records its first byte alone"
    return None


def left_out_after(pieces, bash):
    completing = PUTS_IN_COMPLETIONS + (("C-l",) if INPUTRC is REBOUND else ())
    if any(p in completing for p in pieces) and any(word.endswith("\\") for word in bash):
        return "a name with a space completed: quoted, where readline escapes the space"
    if READLINE_ABORTED in bash:
        return "readline aborted, having freed memory twice"
    return None


def non_incremental(piece):
    """Alt-P or Alt-N with its text: (its keys, the text), or None."""
    m = re.match(r'^(M-[pn]) "(.*)" Enter$', piece)
    return (NON_INCREMENTAL[m.group(1)], m.group(2)) if m else None


def piece_bytes(piece):
    if piece == "|":
        return b"\r"
    if VI:
        return VI_KEYS[piece] if piece in VI_KEYS else piece.encode()
    if piece in KEYS:
        return KEYS[piece]
    if piece.startswith('paste"'):
        return PASTE_START + piece[6:-1].encode() + PASTE_END
    searched = non_incremental(piece)
    if searched:
        return searched[0] + searched[1].encode() + b"\r"
    return piece.encode()


def keys_of(pieces):
    return [piece_bytes(p) for p in pieces]


def shown(pieces):
    if VI:
        return " ".join(p if p in VI_KEYS or p == "|" else '"%s"' % p for p in pieces)
    return " ".join(p if p in KEYS or p == "|" or p.startswith('paste"') or non_incremental(p) else '"%s"' % p
                    for p in pieces)


def words_read(argv, env, keys, folder, words_of):
    s = Session(argv, folder, env)
    try:
        s.read_for(10, lambda: PROMPT in s.out or b"> " in s.out)
        for key in keys:
            # One key at a time, as typed: the sequences whole.
            s.type(key)
            s.read_for(0.02)
        s.type(b"\x15\x04")
        ended = s.finish(10) is not None
    except BaseException:
        if s.status is None:
            s.kill()
        raise
    # A side still reading after the last keys (finish has killed it) is
    # told apart by it.
    return words_of(s.out) + ([] if ended else ["<still reading at the end>"])


# What glibc writes where it aborts a program that freed memory twice, as
# readline 8.2 does after Page Up finds nothing on a recalled line, an edit
# and Ctrl-P (bash then ends, and reads no more).
READLINE_ABORTED = "<readline aborted>"


def bash_words(out):
    # A byte that is no UTF-8 as the tool names it (\xNN).
    lines = [m.decode("utf-8", "backslashreplace") for m in re.findall(rb"\n\[(.*?)\]\r?\n", out, re.S)]
    aborted = [READLINE_ABORTED] if re.search(rb"free\(\): .*detected", out) else []
    return [w for line in lines for w in re.split(r"[ \t\r\n\v\f]+", line) if w] + aborted


def tool_words(out):
    # Every word names no file here (or a folder: "/", "."), and is named
    # on standard error.
    return [m.decode("utf-8", "replace") for m in re.findall(rb"mzinspect: (.*?): [A-Z][a-z ]+\r?\n", out)]


def names_a_readable_file(folder, word):
    path = os.path.join(folder, word)
    return os.path.isfile(path) and os.access(path, os.R_OK)

# vi mode for the whole run (--vi).
VI = False


def play(program, pieces):
    top = tempfile.mkdtemp(prefix="mzinspect-rl-")
    folder = os.path.join(top, "folders")
    try:
        for name in FOLDERS:
            os.makedirs(os.path.join(folder, name))
        with open(os.path.join(top, "inputrc"), "w") as f:
            f.write(INPUTRC)
            if VI:
                f.write("set editing-mode vi\n")
        env = {"PATH": "/usr/bin:/bin", "HOME": top, "TERM": "xterm-256color", "LANG": "C.UTF-8",
               "LC_ALL": "C.UTF-8", "NO_COLOR": "1", "INPUTRC": os.path.join(top, "inputrc")}
        keys = keys_of(pieces)
        bash = words_read(["bash", "--norc", "--noprofile", "-c",
                           'stty -ixon; while IFS= read -e -r -p "> " line; do printf "\\n[%s]\\n" "$line"; '
                           # As the tool keeps lines: neither an empty one nor the one before again.
                           'if [ -n "$line" ] && [ "$line" != "$last" ]; then history -s -- "$line"; last=$line; fi; '
                           'done'], env, keys, folder, bash_words)
        tool = words_read([program], env, keys, folder, tool_words)
        bash = [w for w in bash if not names_a_readable_file(folder, w)]
    finally:
        shutil.rmtree(top)
    return bash, tool


def shrink(program, pieces, readline):
    """The sequence with pieces taken out, one at a time, while it still
    gives other words than readline's."""
    changed = True
    while changed:
        changed = False
        for i in range(len(pieces)):
            shorter = pieces[:i] + pieces[i + 1:]
            if not shorter or shorter[-1] != "|" or left_out(shorter) or changes_met(shorter, readline):
                continue
            bash, tool = play(program, shorter)
            if bash != tool and not left_out_after(shorter, bash):
                pieces, changed = shorter, True
                break
    return pieces


def seeded(seed):
    """The sequence of a seed: the first that no choice leaves out."""
    rng = random.Random(seed)
    make = vi_sequence if VI else sequence
    pieces = make(rng)
    while left_out(pieces):
        pieces = make(rng)
    return pieces


def one(arguments):
    """Plays one sequence, named by its seed or given whole; the words each
    side read, or None where it meets a change newer than readline here."""
    program, name, pieces, readline = arguments
    if pieces is None:
        pieces = seeded(name)
    if changes_met(pieces, readline):
        return name, pieces, None, None
    bash, tool = play(program, pieces)
    return name, pieces, bash, tool


def played(pool, program, named, readline):
    return pool.map(one, [(program, name, pieces, readline) for name, pieces in named], chunksize=1)


def report(program, results, readline):
    """Prints the differences (the first ten shrunk) and the counts; true
    where none differs."""
    met = [pieces for _, pieces, bash, _ in results if bash is None]
    compared = [r for r in results if r[2] is not None]
    apart = [name for name, pieces, bash, tool in compared if bash != tool and left_out_after(pieces, bash)]
    differing = [r for r in compared if r[2] != r[3] and r[0] not in apart]
    # Named and counted before shrinking, which can take minutes a
    # sequence: a run cut short still shows what differed.
    for name, pieces, bash, tool in differing:
        print("%s differs: %s readline=%s tool=%s" % (name, shown(pieces), bash, tool))
    for change, version, followed, what, _ in CHANGES:
        count = sum(1 for pieces in met if change in changes_met(pieces, readline))
        if count:
            print("readline_diff: %d sequences meet %s, of readline %d.%d, which the tool %s (%s), and are "
                  "counted apart: readline here is %d.%d" % ((count, change) + version +
                                                              ("follows" if followed else "does not follow yet",
                                                               what) + readline))
    print("readline_diff: %d of %d sequences give readline %d.%d's words; %d differ by a choice left out (%s); "
          "%d meet a change counted apart" % ((len(compared) - len(differing) - len(apart), len(results)) +
                                              readline + (len(apart), apart[:5], len(met))), flush=True)
    for name, pieces, bash, tool in differing[:10]:
        small = shrink(program, pieces, readline)
        bash, tool = play(program, small)
        print("%s: %s readline=%s tool=%s" % (name, shown(small), bash, tool), flush=True)
    return not differing


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("--explore", type=float, metavar="SECONDS")
    parser.add_argument("--seed", type=int, default=os.environ.get("MZINSPECT_RL_SEED"))
    parser.add_argument("--count", type=int, default=100)
    # The cores this process may run on.
    parser.add_argument("--jobs", type=int, default=len(os.sched_getaffinity(0)))
    parser.add_argument("--inputrc", action="store_true", help="both sides read REBOUND")
    parser.add_argument("--vi", action="store_true", help="both sides edit in vi mode")
    args = parser.parse_args()
    global INPUTRC, VI
    # Set before the pool starts, which its processes inherit: forked, as
    # Python 3.14 no longer forks them by default (its processes would
    # import this file anew and play the emacs keys without the inputrc).
    VI = args.vi
    if args.inputrc:
        INPUTRC = VI_REBOUND if VI else REBOUND
        print("readline_diff: both sides read the inputrc of rebindings (%s)" % ("VI_REBOUND" if VI else "REBOUND"))
    program = os.path.abspath(args.program)
    readline = local_readline()
    with multiprocessing.get_context("fork").Pool(args.jobs) as pool:
        if args.explore is not None:
            # New seeds, a batch at a time, until the time is up.
            start = random.randrange(1 << 30)
            print("readline_diff: exploring for %g s from seed %d beside readline %d.%d"
                  % ((args.explore, start) + readline))
            results, end, batch = [], time.monotonic() + args.explore, 20 * args.jobs
            while time.monotonic() < end:
                first = start + len(results)
                results += played(pool, program, [("seed %d" % seed, None) for seed in range(first, first + batch)],
                                  readline)
        elif args.seed is not None:
            print("readline_diff: seeds %d to %d" % (args.seed, args.seed + args.count - 1))
            results = played(pool, program, [("seed %d" % seed, None)
                                             for seed in range(args.seed, args.seed + args.count)], readline)
        else:
            print("readline_diff: the fixed run, seeds %d to %d and %d found sequences, beside readline %d.%d"
                  % ((FIXED_SEEDS[0], FIXED_SEEDS[-1], len(FOUND_VI if VI else FOUND)) + readline))
            results = played(pool, program, [("seed %d" % seed, None) for seed in FIXED_SEEDS] +
                             [("found %d" % i, pieces) for i, pieces in enumerate(FOUND_VI if VI else FOUND)], readline)
    sys.exit(0 if report(program, results, readline) else 1)


if __name__ == "__main__":
    main()
