#!/usr/bin/python3
"""Random key sequences played to the tool's line editor and to GNU
readline (bash's read -e), each in a pseudo-terminal of its own, and the
words each read compared: one to three lines of words (letters, digits,
'/', '.', '-', a space, now and then a Chinese character) mixed with the
keys the man page lists, each line ended by Enter. readline's lines are
kept as the tool keeps them: neither an empty one nor the one before again.

readline runs on its built-in defaults but for the tool's one choice:
edits to a recalled line are dropped at Enter (revert-all-at-newline on),
so that the history holds the lines as typed. Both run in a folder of
folders, so that Tab completes the same names on either side and every
word read is named on the tool's standard error (a folder cannot be read);
a word that Tab completes to a readable file outside it (an absolute path,
/container_info.json) gets a report instead, and is taken out of readline's
words;
Ctrl-V puts in Tab, Enter or a letter. Left out, each for its reason:
- Ctrl-D, which ends the input on an empty line;
- a name with a space put in by Tab: the tool quotes it ('x y/), as its
  words take quotes and no backslash, where readline escapes the space
  (x\\ y/); seen in readline's words, it is counted apart;
- Alt-. or Tab where Ctrl-V has put in a CR or a Tab: the tool's words
  are paths, which they end; readline's history and completion words take
  a CR as a letter.

With --vi both sides edit in vi mode (`set editing-mode vi` in the inputrc
both are given): the lines are typed in vi's insert mode, with Esc and vi's
commands among them (counts, c d y and their motions, f t r and their
character, / and its text, history by k j G), and insert mode's keys.
Left out there, each for its reason:
- C-e in command mode, which readline's own map binds to emacs mode and
  bash's read -e leaves unbound (the tool follows readline);
- Esc while / or ? is typed: readline edits the text searched for in vi
  mode of its own, the tool ends the search;
- C-n and C-p in insert mode, menu completion, which the tool has not;
- C-v in a search begun by C-r or C-s: the tool quotes the next key into
  the text searched for, as readline 8.3 does; bash's readline 8.2 ends
  the search.

A difference is shrunk to a short sequence and printed in the notation
`"ab"` typed text, `C-x` Ctrl-x, `M-x` Alt-x, `|` Enter, with the words each
side read. A new seed each run, printed; MZINSPECT_RL_SEED=S (or --seed S)
plays a run again.

Usage: readline_diff.py MZINSPECT [--count N] [--seed S] [--jobs J] [--vi]"""
import argparse
import multiprocessing
import os
import random
import re
import shutil
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pty_session import Session  # noqa: E402

PROMPT = b"Please input the file's path:"
KEYS = {
    "C-a": b"\x01", "C-e": b"\x05", "C-b": b"\x02", "C-f": b"\x06", "Left": b"\x1b[D", "Right": b"\x1b[C",
    "Home": b"\x1b[H", "End": b"\x1b[F", "BS": b"\x7f", "Del": b"\x1b[3~", "M-b": b"\x1bb", "M-f": b"\x1bf",
    "C-Left": b"\x1b[1;5D", "C-Right": b"\x1b[1;5C", "M-d": b"\x1bd", "M-BS": b"\x1b\x7f", "C-k": b"\x0b",
    "C-u": b"\x15", "C-w": b"\x17", "C-y": b"\x19", "M-y": b"\x1by", "C-t": b"\x14", "C-_": b"\x1f",
    "M-.": b"\x1b.", "C-r": b"\x12", "C-s": b"\x13", "C-g": b"\x07", "Up": b"\x1b[A", "Down": b"\x1b[B",
    "C-p": b"\x10", "C-n": b"\x0e", "Tab": b"\t", "C-l": b"\x0c",
    "C-v Tab": b"\x16\t", "C-v Enter": b"\x16\r", "C-v x": b"\x16x",
}
# vi mode's keys: those and Esc alone (in emacs mode a prefix, left out).
VI_KEYS = dict(KEYS, Esc=b"\x1b")
# The folder both sides run in: folders only, two with a start in common.
FOLDERS = ["alpha", "alpine", "beta", "x y"]
LETTERS = "abcdefxyz0123/.-"


def sequence(rng):
    """A list of pieces: typed text or a key's name; "|" is Enter."""
    pieces = []
    for _ in range(rng.randint(1, 3)):
        for _ in range(rng.randint(1, 8)):
            if rng.random() < 0.5:
                text = "".join(rng.choice(LETTERS) for _ in range(rng.randint(1, 4)))
                if rng.random() < 0.1:
                    text += "文"
                if rng.random() < 0.3:
                    text += " "
                pieces.append(text)
            else:
                pieces.append(rng.choice(sorted(KEYS)))
        pieces.append("|")
    return pieces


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


def quoted_in_search(pieces):
    """Whether a C-v comes in a search: after C-r or C-s, with only typed
    text between."""
    searching = False
    for piece in pieces:
        if piece in ("C-r", "C-s"):
            searching = True
        elif piece.startswith("C-v") and searching:
            return True
        elif piece in VI_KEYS or piece == "|":
            searching = False
    return False


def escape_in_vi_search(pieces):
    """Whether an Esc comes while vi's / is typed: after a "/" in command
    mode, before the Enter that ends it."""
    searching = False
    for piece in pieces:
        if piece == "/":
            searching = True
        elif piece == "|":
            searching = False
        elif piece == "Esc" and searching:
            return True
    return False


def left_out(pieces):
    """The choices kept apart from readline's, by name (see above)."""
    if VI and escape_in_vi_search(pieces):
        return "Esc while / is typed: readline edits the text searched for in vi mode"
    if VI and quoted_in_search(pieces):
        return "C-v in a search: quoted into the text searched for, as readline 8.3 does"
    if ("M-." in pieces or "Tab" in pieces) and any(p in ("C-v Enter", "C-v Tab") for p in pieces):
        return "Alt-. or Tab with a CR or Tab put in: the tool's words are paths, which they end"
    return None


def left_out_after(pieces, bash):
    if "Tab" in pieces and any(word.endswith("\\") for word in bash):
        return "a name with a space completed: quoted, where readline escapes the space"
    return None


def keys_of(pieces):
    return [b"\r" if p == "|" else VI_KEYS[p] if p in VI_KEYS else p.encode() for p in pieces]


def shown(pieces):
    return " ".join(p if p in VI_KEYS or p == "|" else '"%s"' % p for p in pieces)


def words_read(argv, env, keys, folder, words_of):
    s = Session(argv, folder, env)
    try:
        s.read_for(10, lambda: PROMPT in s.out or b"> " in s.out)
        for key in keys:
            # One key at a time, as typed: the sequences whole.
            s.type(key)
            s.read_for(0.02)
        s.type(b"\x15\x04")
        s.finish(10)
    finally:
        if s.status is None:
            s.kill()
    return words_of(s.out)


def bash_words(out):
    lines = [m.decode("utf-8", "replace") for m in re.findall(rb"\n\[(.*?)\]\r?\n", out, re.S)]
    return [w for line in lines for w in re.split(r"[ \t\r\n\v\f]+", line) if w]


def tool_words(out):
    # Every word names no file here (or a folder: "/", "."), and is named
    # on standard error.
    return [m.decode("utf-8", "replace") for m in re.findall(rb"mzinspect: (.*?): [A-Z][a-z ]+\r?\n", out)]


def names_a_readable_file(folder, word):
    path = os.path.join(folder, word)
    return os.path.isfile(path) and os.access(path, os.R_OK)


VI = False


def play(program, pieces):
    top = tempfile.mkdtemp(prefix="mzinspect-rl-")
    folder = os.path.join(top, "folders")
    try:
        for name in FOLDERS:
            os.makedirs(os.path.join(folder, name))
        with open(os.path.join(top, "inputrc"), "w") as f:
            f.write("set revert-all-at-newline on\n")
            if VI:
                f.write("set editing-mode vi\n")
        env = {"PATH": "/usr/bin:/bin", "HOME": top, "TERM": "xterm-256color", "LANG": "C.UTF-8",
               "LC_ALL": "C.UTF-8", "NO_COLOR": "1", "INPUTRC": os.path.join(top, "inputrc")}
        keys = keys_of(pieces)
        bash = words_read(["bash", "--norc", "--noprofile", "-c",
                           'stty -ixon; while IFS= read -e -r -p "> " line; do printf "\\n[%s]\\n" "$line"; '
                           # As the tool keeps lines: neither an empty one nor the one before again.
                           '[ -n "$line" ] && [ "$line" != "$last" ] && history -s -- "$line"; last=$line; '
                           'done'], env, keys, folder, bash_words)
        tool = words_read([program], env, keys, folder, tool_words)
        bash = [w for w in bash if not names_a_readable_file(folder, w)]
    finally:
        shutil.rmtree(top)
    return bash, tool


def shrink(program, pieces):
    """The sequence with pieces taken out, one at a time, while it still
    gives other words than readline's."""
    changed = True
    while changed:
        changed = False
        for i in range(len(pieces)):
            shorter = pieces[:i] + pieces[i + 1:]
            if not shorter or shorter[-1] != "|" or left_out(shorter):
                continue
            bash, tool = play(program, shorter)
            if bash != tool and not left_out_after(shorter, bash):
                pieces, changed = shorter, True
                break
    return pieces


def one(arguments):
    global VI
    program, seed, VI = arguments
    rng = random.Random(seed)
    make = vi_sequence if VI else sequence
    pieces = make(rng)
    while left_out(pieces):
        pieces = make(rng)
    bash, tool = play(program, pieces)
    return seed, pieces, bash, tool


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("--count", type=int, default=100)
    parser.add_argument("--seed", type=int, default=int(os.environ.get("MZINSPECT_RL_SEED", random.randrange(1 << 30))))
    parser.add_argument("--jobs", type=int, default=os.cpu_count())
    parser.add_argument("--vi", action="store_true")
    args = parser.parse_args()
    global VI
    VI = args.vi
    program = os.path.abspath(args.program)
    print("readline_diff: seed %d, %d sequences%s" % (args.seed, args.count, " in vi mode" if VI else ""))
    with multiprocessing.Pool(args.jobs) as pool:
        results = pool.map(one, [(program, args.seed + i, VI) for i in range(args.count)])
    apart = [seed for seed, pieces, bash, tool in results if bash != tool and left_out_after(pieces, bash)]
    differing = [(seed, pieces, bash, tool) for seed, pieces, bash, tool in results
                 if bash != tool and seed not in apart]
    for seed, pieces, bash, tool in differing[:10]:
        small = shrink(program, pieces)
        bash, tool = play(program, small)
        print("seed %d: %s readline=%s tool=%s" % (seed, shown(small), bash, tool))
    print("readline_diff: %d of %d sequences give readline's words; %d differ by a choice left out (seeds %s)"
          % (args.count - len(differing) - len(apart), args.count, len(apart), apart[:5]))
    sys.exit(1 if differing else 0)


if __name__ == "__main__":
    main()
