#!/usr/bin/python3
"""The line editor's cost beside GNU readline's (bash's read -e), in one run,
each in a pseudo-terminal of its own (xterm-256color, 80x24): the CPU time
and the bytes written to the terminal for

- word keys on one word of 8,000 characters (100 Alt-B and Alt-F each);
- 100 searches (Ctrl-R, two letters, Ctrl-G) that find nothing, over
  32,000 lines of history;
- 8,000 keys typed one a millisecond at the end of the line (as many as
  the editor's line holds).

Each figure is a session with the keys less the same session without them,
so that starting, pasting and ending count for neither. Reports only: the
times depend on the machine and its load.

Usage: editor_bench.py MZINSPECT"""
import os
import shutil
import sys
import tempfile
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
from pty_session import Session  # noqa: E402

PROMPT = "Please input the file's path:"
# readline on its built-in defaults, lines kept as the tool keeps them.
# A history to begin with is read from the file "lines" where there is one
# (bash takes a long time to have 32,000 lines typed at it).
BASH = ["bash", "--norc", "--noprofile", "-c",
        "stty -ixon; [ -f lines ] && history -r lines; "
        "while IFS= read -r -e -p \"%s\" line; do history -s -- \"$line\"; done" % PROMPT]
PASTE = b"\x1b[200~%s\x1b[201~"


def session_cost(argv, folder, before, keys, after, spaced=0.0, lines=0):
    """CPU seconds and bytes written of a session: `before` typed at once
    (and its `lines` taken), then `keys` (one every `spaced` seconds where
    given), then `after`."""
    env = {"PATH": "/usr/bin:/bin", "HOME": folder, "TERM": "xterm-256color", "LANG": "C.UTF-8",
           "LC_ALL": "C.UTF-8", "NO_COLOR": "1", "INPUTRC": "/dev/null"}
    s = Session(argv, folder, env)
    s.wait_for_prompts(1, 30)
    s.type(before)
    s.wait_until(lambda: s.out.count(PROMPT.encode()) > lines, "the lines before taken", 600)
    s.read_for(0.5)
    if spaced:
        # A key at a time: an escape sequence is one key.
        for key in keys.replace(b"\x1b", b" \x1b").split(b" ") if b"\x1b" in keys else [bytes([k]) for k in keys]:
            if key:
                s.type(key)
                time.sleep(spaced)
    else:
        s.type(keys)
    s.read_for(1.0)
    s.type(after)
    s.read_for(30)
    _, status, usage = os.wait4(s.pid, 0)
    s.status = status
    os.close(s.master)
    return usage.ru_utime + usage.ru_stime, len(s.out)


def compare(name, argv_of, before, keys, after, spaced=0.0, lines=0):
    """lines: `before` is that many lines of history, which bash reads from
    a file instead."""
    rows = []
    for program, argv in argv_of.items():
        folder = tempfile.mkdtemp(prefix="mzinspect-editor-bench-")
        typed, taken = before, lines
        if lines and argv is BASH:
            with open(os.path.join(folder, "lines"), "wb") as f:
                f.write(before.replace(b"\r", b"\n"))
            typed, taken = b"", 0
        try:
            base = session_cost(argv, folder, typed, b"", after, lines=taken)
            full = session_cost(argv, folder, typed, keys, after, spaced, taken)

        finally:
            shutil.rmtree(folder)
        rows.append((program, max(full[0] - base[0], 0.0), full[1] - base[1]))
    print(name)
    (_, tool_cpu, tool_bytes), (_, bash_cpu, bash_bytes) = rows
    for program, cpu, written in rows:
        print("  %-10s CPU %7.3f s, %9d bytes written" % (program, cpu, written))
    print("  ratio      CPU %s, bytes %s" % ("%.2f" % (tool_cpu / bash_cpu) if bash_cpu > 0 else "-",
                                            "%.2f" % (tool_bytes / bash_bytes) if bash_bytes > 0 else "-"))


def main():
    tool = os.path.abspath(sys.argv[1])
    programs = {"mzinspect": [tool], "readline": BASH}
    word = PASTE % (b"a" * 8000)
    # Each key on its own, 2 ms apart, so that each is drawn.
    compare("100 Alt-B and 100 Alt-F over one word of 8,000 characters", programs, word,
            b"\x1bb\x1bf" * 100, b"\x15\x04", spaced=0.002)
    # Two letters in turn, so that no line is the one before it again.
    history = b"".join(b"%c\r" % (b"ab"[i % 2]) for i in range(32000))
    compare("100 Ctrl-R searches that find nothing (Ctrl-R, z, z, Ctrl-G), over 32,000 lines", programs, history,
            b"\x12zz\x07" * 100, b"\x15\x04", spaced=0.002, lines=32000)
    # As many as the editor's line holds (8 KiB).
    compare("8,000 keys typed one a millisecond", programs, b"", b"x" * 8000, b"\x15\x04", spaced=0.001)


if __name__ == "__main__":
    main()
