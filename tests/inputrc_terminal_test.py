#!/usr/bin/python3
"""The user's inputrc at a real terminal, beside GNU readline: each row's
file is given through INPUTRC both to the tool and to bash's `read -e`, in a
pseudo-terminal of its own, in a folder of the row's folders (a folder
cannot be read, so every word the tool reads is named on its standard
error), and the words each side read must be the same; where a row lists
Tab's choices, the rows of the listing must be the same too. Then what the
tool alone must do: its messages for a faulty file in its own form, the
prompt still working and the exit status 0 whatever the file holds, no file
read where standard input is a pipe, the file chosen as readline chooses it,
and C-x C-r reading it again.

Every wait is bounded; TERM, LANG, HOME and INPUTRC are set for each
session.

Usage: inputrc_terminal_test.py MZINSPECT"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pty_session import Session  # noqa: E402

PROGRAM = None
PROMPT = b"Please input the file's path:"

# Debian 12's /etc/inputrc as it ships (comments out), read here from the
# test's own copy: the machine's may differ.
DEBIAN = r'''set input-meta on
set output-meta on
$if mode=emacs
"\e[1~": beginning-of-line
"\e[4~": end-of-line
"\e[3~": delete-char
"\e[2~": quoted-insert
"\e[1;5C": forward-word
"\e[1;5D": backward-word
"\e[5C": forward-word
"\e[5D": backward-word
"\e\e[C": forward-word
"\e\e[D": backward-word
$if term=rxvt
"\e[7~": beginning-of-line
"\e[8~": end-of-line
"\eOc": forward-word
"\eOd": backward-word
$endif
$endif
'''

UP, LEFT, RIGHT, HOME, END = b"\x1b[A", b"\x1b[D", b"\x1b[C", b"\x1b[1~", b"\x1b[4~"

# (name, inputrc, folders, links (name, target), keys typed one after
# another, each Enter as "\r"). Keys that act the same in both on their
# defaults but for the file are the point of each row.
ROWS = [
    ("the arrow key users bind most finds lines that begin with what is typed",
     '"\\e[A": history-search-backward\n"\\e[B": history-search-forward\n', [], [],
     [b"abc1\r", b"xyz\r", b"abd2\r", b"ab" + UP + b"Q\r", b"ab" + UP + UP + b"R\r", b"x" + UP + b"\x1b[BS\r"]),
    ("a macro, and a key bound to another function",
     '"\\C-xq": "hello"\n"\\C-b": end-of-line\n', [], [],
     [b"ab\x02c\r", b"\x18q\r", b"1\x18q\x01\x18q\r"]),
    # The terminal's kill (Ctrl-U) and word erase (Ctrl-W) keep readline's
    # functions for them over the file's, as bind-tty-special-chars has it.
    ("key names, a function's name in any case, the terminal's own keys kept",
     'Control-u: kill-whole-line\nMeta-Rubout: backward-kill-word\n"\\C-x\\C-b": FORWARD-CHAR\n'
     '"\\C-w": backward-char\nControl-t: "T"\n',
     [], [], [b"ab cd\x01\x06\x15Z\r", b"ab cd\x1b\x7fE\r", b"ab\x01\x18\x02Q\r", b"ab cd\x17Z\r", b"x\x14\r"]),
    ("bind-tty-special-chars off: the file's bindings of the terminal's keys hold",
     'set bind-tty-special-chars off\nControl-u: kill-whole-line\n"\\C-w": backward-char\n', [], [],
     [b"ab cd\x01\x06\x15Z\r", b"ab cd\x17Z\r"]),
    ("macros with escapes, single quotes, octal and hex",
     '"\\C-xa": "a\\tb"\n"\\C-xb": \'q"r\'\n"\\C-xc": "\\101\\x42"\n"\\C-xd": "\\C-a<"\n',
     [], [], [b"\x18a\r", b"\x18b\r", b"\x18c\r", b"end\x18d\r"]),
    ("a key unbound by a colon out of place, or by an unknown function",
     '"\\C-a" : beginning-of-line\n"\\C-e": no-such-function\n"\\C-f": forward-char\n', [], [],
     [b"abc\x01X\r", b"abc\x02\x02\x05Y\r", b"ab\x02\x02\x06Z\r"]),
    ("the unbound functions users bind most: substring search, kills, copies",
     '"\\C-xs": history-substring-search-backward\n"\\C-xr": history-substring-search-forward\n'
     '"\\C-xk": kill-whole-line\n"\\C-xw": copy-backward-word\n"\\C-xf": copy-forward-word\n'
     '"\\C-xu": unix-filename-rubout\n"\\C-xx": kill-region\n"\\C-xc": copy-region-as-kill\n', [], [],
     [b"xabc1\r", b"yabc2\r", b"ab\x18s\x18sQ\r", b"ab\x18s\x18s\x18rR\r", b"one two\x18k3\r",
      b"one two\x18w\x19\r", b"one two\x01\x18f\x05\x19\r", b"a/b/c\x18u\r",
      b"abcdef\x01\x00\x06\x06\x18x\x05\x19\r", b"abcdef\x01\x00\x06\x06\x18c\x05\x19\r"]),
    ("menu-complete and menu-complete-backward cycle through the choices",
     '"\\C-xm": menu-complete\n"\\C-xn": menu-complete-backward\n', ["a1", "a2", "b"], [],
     [b"a\x18mQ\r", b"a\x18m\x18mQ\r", b"a\x18m\x18m\x18mQ\r", b"a\x18nQ\r", b"b\x18mQ\r"]),
    ("completion-ignore-case and completion-map-case",
     "set completion-ignore-case on\nset completion-map-case on\n", ["ABCx", "Abd1", "aBd2", "a-b_c"], [],
     [b"abc\tQ\r", b"abd\tR\r", b"a_b-\tS\r", b"Ab\tT\r"]),
    ("without completion-ignore-case the case counts", "", ["ABCx"], [], [b"abc\tQ\r"]),
    ("completion-ignore-case folds the locale's letters, completion-map-case not what is in common",
     "set completion-ignore-case on\nset completion-map-case on\n", ["Été1", "ÉTÉ2", "Ärger", "a_bx1", "A-Bx2"], [],
     ["é\tQ\r".encode(), "Ét\tR\r".encode(), "ä\tS\r".encode(), b"a-bx\tT\r"]),
    ("hidden names, links to folders and folders without their slash",
     "set mark-directories off\n", ["dd", ".hid", "real"], [("link", "real")],
     [b"d\tQ\r", b"d\t\tR\r", b".h\tS\r", b"li\tT\r"]),
    ("hidden names on readline's defaults; a link to a folder gets its slash once typed whole",
     "", [".hid", "real"], [("link", "real")], [b".h\tQ\r", b"li\tR\r", b"li\t\tS\r"]),
    ("match-hidden-files off, mark-symlinked-directories on",
     "set match-hidden-files off\nset mark-symlinked-directories on\n", [".hid", "real"], [("link", "real")],
     [b"\tQ\r", b"li\tR\r"]),
    ("skip-completed-text", "set skip-completed-text on\n", ["abcdef"], [], [b"abcdef\x02\x02\x02\tQ\r"]),
    ("show-all-if-ambiguous lists at the first Tab", "set show-all-if-ambiguous on\n", ["ab1", "ab2", "c"], [],
     [b"a\tQ\r", b"\tR\r"]),
    ("show-all-if-unmodified lists where nothing is put in", "set show-all-if-unmodified on\n",
     ["ab1", "ab2"], [], [b"a\tQ\r", b"ab\tR\r"]),
    ("completion-query-items asks at as many as it says",
     "set completion-query-items 3\n", ["a1", "a2", "a3"], [], [b"a\t\tnQ\r"]),
    ("the choices across the rows, their common start cut, no pager",
     "set print-completions-horizontally on\nset completion-prefix-display-length 2\nset page-completions off\n",
     ["long%02d" % i for i in range(30)], [], [b"lo\t\tQ\r"]),
    ("Debian's /etc/inputrc, its $if mode=emacs and $if term=rxvt",
     DEBIAN, [], [], [b"one two" + b"\x1b[1;5D" + b"X" + b"\x1b[1~" + b"Y" + b"\x1b[4~Z\r",
                      b"abc\x1b[D\x1b[3~\r", b"a b c\x1b\x1b[D\x1b\x1b[DQ\r"]),
    ("$if version, $if mzinspect's name against bash's, $else",
     '$if version >= 8.2\n"\\C-xv": "new"\n$else\n"\\C-xv": "old"\n$endif\n'
     '$if mzinspect\n"\\C-xa": "app"\n$else\n"\\C-xa": "other"\n$endif\n', [], [],
     [b"\x18v\r"]),
    ("revert-all-at-newline off: edits to lines not entered stay, the line entered is kept as it was",
     "set revert-all-at-newline off\n", [], [],
     [b"abc\r", b"def\r", UP + UP + b"X" + b"\x1b[B\x1b[BQ\r", UP + UP + UP + b"\r", UP + b"Y" + UP + UP + b"Z\r",
      UP + UP + UP + b"\r", b"\x12de\r"]),
    ("history-size keeps the newest lines, their edits with them",
     "set revert-all-at-newline off\nset history-size 2\n", [], [],
     [b"abc\r", b"def\r", UP + UP + b"X\x1b[B\x1b[BQ\r", b"R\r", UP + UP + UP + b"\r"]),
    ("keyseq-timeout: a bound key that may go on waits that long",
     'set keyseq-timeout 50\n"\\C-xa": "A"\n"\\C-xab": "B"\n', [], [], [b"\x18a", b"Z\r"]),
]


def make_folder(top, folders, links):
    folder = os.path.join(top, "folders")
    os.makedirs(folder)
    for name in folders:
        os.makedirs(os.path.join(folder, name))
    for name, target in links:
        os.symlink(target, os.path.join(folder, name))
    return folder


def env_for(top, inputrc_path, **more):
    env = {"PATH": "/usr/bin:/bin", "HOME": top, "TERM": "xterm-256color", "LANG": "C.UTF-8",
           "LC_ALL": "C.UTF-8", "NO_COLOR": "1"}
    if inputrc_path is not None:
        env["INPUTRC"] = inputrc_path
    env.update(more)
    return env


def played(argv, folder, env, keys, ready):
    s = Session(argv, folder, env)
    try:
        s.read_for(10, lambda: ready in s.out)
        for key in keys:
            s.type(key)
            s.read_for(0.2)
        s.type(b"\x15\x04")
        s.finish(10)
    finally:
        if s.status is None:
            s.kill()
    return s


BASH = ["bash", "--norc", "--noprofile", "-c",
        'stty -ixon; while IFS= read -e -r -p "> " line; do printf "\\n[%s]\\n" "$line"; '
        '[ -n "$line" ] && [ "$line" != "$last" ] && history -s -- "$line"; last=$line; done']


def bash_words(out):
    lines = [m.decode("utf-8", "replace") for m in re.findall(rb"\n\[(.*?)\]\r?\n", out, re.S)]
    return [w for line in lines for w in re.split(r"[ \t\r\n\v\f]+", line) if w]


def tool_words(out):
    return [m.decode("utf-8", "replace") for m in re.findall(rb"mzinspect: (.*?): [A-Z][a-z ]+\r?\n", out)]


def listing(out):
    """The rows of Tab's listings (of folders, each name with its '/', or
    its "..." where its start is cut) and questions, blanks at their ends
    dropped."""
    rows = []
    for row in re.split(rb"\r?\n", out):
        row = row.rstrip()
        if re.fullmatch(rb"(?:[^\x1b\r /]+/ +)*[^\x1b\r /]+/", row) or row.startswith(b"Display all"):
            rows.append(row)
    return rows


def both(inputrc, folders, links, keys):
    top = tempfile.mkdtemp(prefix="mzinspect-inputrc-")
    try:
        folder = make_folder(top, folders, links)
        path = os.path.join(top, "inputrc")
        with open(path, "w") as f:
            f.write(inputrc)
        bash = played(BASH, folder, env_for(top, path), keys, b"> ")
        tool = played([PROGRAM], folder, env_for(top, path), keys, PROMPT)
    finally:
        shutil.rmtree(top)
    return bash, tool


class BesideReadline(unittest.TestCase):
    def test_rows(self):
        for name, inputrc, folders, links, keys in ROWS:
            with self.subTest(name):
                bash, tool = both(inputrc, folders, links, keys)
                self.assertIn(tool.status, (0, 2 << 8), tool.tail())
                self.assertEqual(tool_words(tool.out), bash_words(bash.out), name)
                # The listings: the rows as bash's; the tool's words in its
                # listing are folders, readline's too.
                self.assertEqual(listing(tool.out), listing(bash.out), name)
                # No fault in these files but unknown functions.
                faults = re.findall(rb"mzinspect: [^\r\n]*: line \d+: ([^\r\n]*)", tool.out)
                self.assertEqual([f for f in faults if not f.endswith(b": unknown function name")], [], name)


def listing_row(out):
    """The first row of Tab's listing, bytes and all: after the first Tab's
    bell and its line end, up to the next line end."""
    m = re.search(rb"\r\n((?:(?!\r\n).)*?)\s*\r\n", out[out.find(b"\x07"):], re.S)
    return m.group(1).rstrip() if m else None


class ListingBesideReadline(unittest.TestCase):
    """visible-stats, colored-stats (LS_COLORS, GNU ls's colours for the
    types it leaves out) and colored-completion-prefix: the listing's row
    byte for byte as readline writes it; NO_COLOR leaves the tool's
    without colour."""

    def test_marks_and_colours(self):
        rows = [
            ("readline's defaults", "", {}),
            ("visible-stats", "set visible-stats on\n", {}),
            ("colored-stats with GNU ls's colours", "set colored-stats on\n", {}),
            ("colored-stats from LS_COLORS, a suffix among them", "set colored-stats on\n",
             {"LS_COLORS": "di=01;31:*le=04"}),
            ("colored-completion-prefix", "set colored-completion-prefix on\n", {}),
            ("colored-completion-prefix in the sockets' colour, the later entry", "set colored-completion-prefix on\n",
             {"LS_COLORS": "so=01;33:so=04;32"}),
            ("colored-completion-prefix in readline's own suffix's colour",
             "set colored-completion-prefix on\nset colored-stats on\n",
             {"LS_COLORS": "*readline-colored-completion-prefix=04;36:so=01;33:di=01;31:di=01;32"}),
            ("colored-completion-prefix of an empty entry", "set colored-completion-prefix on\n", {"LS_COLORS": "so="}),
            ("all three", "set colored-stats on\nset colored-completion-prefix on\nset visible-stats on\n",
             {"LS_COLORS": "di=01;31"}),
        ]
        for name, inputrc, colours in rows:
            with self.subTest(name):
                top = tempfile.mkdtemp(prefix="mzinspect-inputrc-")
                try:
                    folder = make_folder(top, ["adir"], [("alink", "adir"), ("aflink", "afile")])
                    open(os.path.join(folder, "afile"), "w").close()
                    open(os.path.join(folder, "aexe"), "w").close()
                    os.chmod(os.path.join(folder, "aexe"), 0o755)
                    os.mkfifo(os.path.join(folder, "afifo"))
                    path = os.path.join(top, "inputrc")
                    with open(path, "w") as f:
                        f.write(inputrc)
                    env = env_for(top, path, **colours)
                    del env["NO_COLOR"]
                    bash = played(BASH, folder, env, [b"a\t\t\r"], b"> ")
                    tool = played([PROGRAM], folder, env, [b"a\t\t\r"], PROMPT)
                    expected = listing_row(bash.out)
                    if name == "colored-completion-prefix in readline's own suffix's colour" and expected:
                        # The readline of bash 5.2.37 (Debian 13) passes over
                        # its own entry and takes the sockets' colour; 8.3's,
                        # as bash 5.2.15's (Debian 12), takes the entry's,
                        # which the tool follows.
                        expected = expected.replace(b"\x1b[01;33ma\x1b[0m", b"\x1b[04;36ma\x1b[0m")
                        self.assertIn(b"\x1b[04;36ma\x1b[0m", expected)
                    self.assertEqual(listing_row(tool.out), expected)
                    self.assertIsNotNone(listing_row(tool.out))
                    # The tool's choice: NO_COLOR wins (readline has no such rule).
                    plain = played([PROGRAM], folder, dict(env, NO_COLOR="1"), [b"a\t\t\r"], PROMPT)
                    self.assertNotIn(b"\x1b[0", listing_row(plain.out))
                    self.assertEqual(re.sub(rb"\x1b\[[0-9;]*[mK]", b"", listing_row(tool.out)), listing_row(plain.out))
                finally:
                    shutil.rmtree(top)


def echoed_at_signal(out):
    """What a side wrote after the line it drew last and before it unmarked
    pastes on its way out (or into a stop) by the signal: the cursor's moves
    and the CAN that ends a cut sequence left out."""
    before = out[:out.index(b"\x1b[?2004l")]
    return re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]|[\r\x18]", b"", before[before.rindex(b"ab") + 2:])


class SignalKeysBesideReadline(unittest.TestCase):
    """echo-control-characters: the key that signals (Ctrl-C, Ctrl-\\,
    Ctrl-Z) echoed as readline echoes it, the terminal's own key as the
    terminal's ECHOCTL would show it, only where ECHOCTL is on; none where
    the inputrc sets it off. bash ends at Ctrl-C as the tool does, goes on
    after Ctrl-Z in a session without job control as the tool does, and
    traps SIGQUIT so that readline sees it (bash ignores it otherwise)."""

    def test_the_signal_key_echoed(self):
        off = "set echo-control-characters off\n"
        rows = [
            ("Ctrl-C", "", "", b"\x03"),
            ("Ctrl-C, off", off, "", b"\x03"),
            ("Ctrl-\\", "", "", b"\x1c"),
            ("Ctrl-\\, off", off, "", b"\x1c"),
            ("Ctrl-Z", "", "", b"\x1a"),
            ("Ctrl-Z, off", off, "", b"\x1a"),
            ("the terminal's interrupt key", "", "intr ^X", b"\x18"),
            ("DEL as the interrupt key", "", "intr ^? erase ^H", b"\x7f"),
            ("the terminal's ECHOCTL off", "", "-echoctl", b"\x03"),
        ]
        for name, inputrc, stty, key in rows:
            with self.subTest(name):
                top = tempfile.mkdtemp(prefix="mzinspect-inputrc-")
                try:
                    folder = make_folder(top, [], [])
                    path = os.path.join(top, "inputrc")
                    with open(path, "w") as f:
                        f.write(inputrc)
                    setup = "stty -ixon %s; " % stty
                    bash = played(["bash", "--norc", "--noprofile", "-c",
                                   setup + 'trap : QUIT; read -e -r -p "> " line'],
                                  folder, env_for(top, path), [b"ab", key], b"> ")
                    tool = played(["sh", "-c", setup + 'exec "$0"', PROGRAM], folder, env_for(top, path),
                                  [b"ab", key], PROMPT)
                    expected = echoed_at_signal(bash.out)
                    self.assertEqual(echoed_at_signal(tool.out), expected, (tool.out, bash.out))
                    self.assertEqual(expected == b"", "off" in name or "-echoctl" in stty, bash.out)
                finally:
                    shutil.rmtree(top)


class TmuxPane:
    """A command in a tmux window of its own, `columns` wide: its first rows
    and the cursor's column as the screen shows them."""

    def __init__(self, top, name, columns, env, argv):
        self.socket = "mzinspect-inputrc-%d-%s" % (os.getpid(), name)
        command = " ".join("'%s'" % a.replace("'", "'\\''") for a in argv)
        setting = " ".join("%s='%s'" % item for item in env.items())
        self.tmux("new-session", "-d", "-x", str(columns), "-y", "5", "-c", top, "env -i %s %s" % (setting, command))

    def tmux(self, *args):
        return subprocess.run(["tmux", "-L", self.socket, "-f", "/dev/null"] + list(args), check=True,
                              stdout=subprocess.PIPE, timeout=10).stdout.decode()

    def shown(self):
        rows = self.tmux("capture-pane", "-p").split("\n")[:2]
        return rows, self.tmux("display-message", "-p", "#{cursor_x},#{cursor_y}").strip()

    def close(self):
        subprocess.run(["tmux", "-L", self.socket, "kill-server"], stderr=subprocess.DEVNULL, timeout=10)


class HorizontalScrollBesideReadline(unittest.TestCase):
    """horizontal-scroll-mode: a line longer than the window on one row,
    scrolled by thirds of the window with its '<' and '>', the screen and
    the cursor after each key the same as bash's read -e given the tool's
    prompt, in tmux at narrow widths: a long line typed, the cursor taken
    back across it and forward, deleted from its end."""

    def test_the_row_after_each_key(self):
        keys = [("l", chr(ord("a") + i % 26)) for i in range(45)] + ["C-b"] * 50 + ["C-f"] * 30
        keys += ["C-a", "C-e"] + ["BSpace"] * 20 + ["C-a", "M-f", "M-f", "C-k"]
        for columns in (20, 31, 40):
            with self.subTest(columns=columns):
                top = tempfile.mkdtemp(prefix="mzinspect-inputrc-")
                panes = []
                try:
                    path = os.path.join(top, "inputrc")
                    with open(path, "w") as f:
                        f.write("set horizontal-scroll-mode on\n")
                    env = env_for(top, path)
                    prompt = PROMPT.decode()
                    panes = [TmuxPane(top, "bash%d" % columns, columns, env,
                                      ["bash", "--norc", "--noprofile", "-c",
                                       'read -e -r -p "$0" line; sleep 10', prompt]),
                             TmuxPane(top, "tool%d" % columns, columns, env, [PROGRAM])]
                    bash, tool = panes
                    self.assertTrue(self.settle(lambda: prompt[-5:] in bash.shown()[0][0] + tool.shown()[0][0]
                                                and tool.shown() == bash.shown()), (bash.shown(), tool.shown()))
                    for step, key in enumerate(keys):
                        for pane in panes:
                            if isinstance(key, tuple):
                                pane.tmux("send-keys", "-l", key[1])
                            else:
                                pane.tmux("send-keys", key)
                        same = self.settle(lambda: tool.shown() == bash.shown())
                        self.assertTrue(same, (step, key, bash.shown(), tool.shown()))
                        self.assertEqual(tool.shown()[0][1], "", (step, key))
                finally:
                    for pane in panes:
                        pane.close()
                    shutil.rmtree(top)

    @staticmethod
    def settle(condition, seconds=3):
        """Whether condition holds within seconds."""
        end = time.monotonic() + seconds
        while not condition():
            if time.monotonic() > end:
                return False
            time.sleep(0.03)
        return True


def tool_session(top, inputrc_path, keys, stdin_pipe=False, **env):
    folder = os.path.join(top, "folders")
    os.makedirs(folder, exist_ok=True)
    return played([PROGRAM], folder, env_for(top, inputrc_path, **env), keys, PROMPT)


class TheToolsOwn(unittest.TestCase):
    def setUp(self):
        self.top = tempfile.mkdtemp(prefix="mzinspect-inputrc-")

    def tearDown(self):
        shutil.rmtree(self.top)

    def write(self, name, data):
        path = os.path.join(self.top, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def test_a_faulty_file_gets_its_messages_and_never_costs_the_prompt(self):
        big = b'"\\C-xq": "big"\n' + b"junk line\n" * 300000 + b'"\\C-xr": "end"\n'
        cases = [
            ("faults, the rest of the file still counting",
             b'set foo-bar on\n"\\C-xq": no-such-function\n"unterminated\n"\\C-xz": "m\n"\\C-xq": "kept"\n$bogus\n',
             [b"mzinspect: %s: line 1: foo-bar: unknown variable name",
              b"mzinspect: %s: line 2: no-such-function: unknown function name",
              b"mzinspect: %s: line 3: \"unterminated: no closing `\"' in key binding",
              b"mzinspect: %s: line 4: `\"m': missing closing quote for macro",
              b"mzinspect: %s: line 6: bogus: unknown parser directive"], b"\x18q\r", ["kept"]),
            ("binary bytes and control bytes, never sent to the terminal",
             b"\x7fELF\x02\x01\x00\x00\x1b[31m\xff\xfe\n\"\\C-xq\": \"kept\"\n",
             [b"mzinspect: %s: line 1: a zero byte (a binary file?); the line is skipped"], b"\x18q\r", ["kept"]),
            ("a file of megabytes: its messages stop at 100, the rest counted, its last line counts",
             big, [b"mzinspect: %s: line 2: junk line: no key sequence terminator",
                   b"mzinspect: 299900 more faults in the inputrc not shown"], b"\x18q\x18r\r", ["bigend"]),
        ]
        for name, data, messages, keys, words in cases:
            with self.subTest(name):
                path = self.write("inputrc", data)
                s = tool_session(self.top, path, [keys])
                # 2: a path could not be read, as without the file.
                self.assertEqual(s.status, 2 << 8, s.tail())
                for message in messages:
                    self.assertIn((message % path.encode()) if b"%s" in message else message, s.out)
                self.assertEqual(tool_words(s.out), words, s.tail())
                self.assertNotIn(b"\x1b[31m", s.out)
                self.assertIn(PROMPT, s.out)

    def test_files_that_cannot_be_read_or_include_themselves(self):
        self_path = os.path.join(self.top, "self")
        self.write("self", b'"\\C-xq": "one"\n$include ' + self_path.encode() + b'\n"\\C-xr": "two"\n')
        s = tool_session(self.top, self_path, [b"\x18q\x18r\r"])
        self.assertIn(b"mzinspect: %s: line 2: $include %s: the file includes itself"
                      % (self_path.encode(), self_path.encode()), s.out)
        self.assertEqual(tool_words(s.out), ["onetwo"])
        self.assertEqual(s.status, 2 << 8)
        for path, reason in [(self.top, b"Is a directory"), (os.path.join(self.top, "missing"),
                                                             b"No such file or directory")]:
            s = tool_session(self.top, path, [b"abc\r"])
            self.assertIn(b"mzinspect: " + path.encode() + b": " + reason, s.out)
            self.assertEqual(tool_words(s.out), [path, "abc"])
            self.assertEqual(s.status, 2 << 8)

    def test_the_file_chosen_as_readline_chooses_it(self):
        # No INPUTRC: ~/.inputrc.
        self.write(".inputrc", b'"\\C-xq": "home"\n')
        s = tool_session(self.top, None, [b"\x18q\r"])
        self.assertEqual(tool_words(s.out), ["home"])
        # An empty INPUTRC is none.
        s = tool_session(self.top, None, [b"\x18q\r"], INPUTRC="")
        self.assertEqual(tool_words(s.out), ["home"])
        # No ~/.inputrc: no message (/etc/inputrc is read, whatever it holds).
        os.unlink(os.path.join(self.top, ".inputrc"))
        s = tool_session(self.top, None, [b"abc\r"])
        self.assertNotIn(b".inputrc", s.out)
        self.assertEqual(tool_words(s.out), ["abc"])

    def test_a_pipe_reads_no_file(self):
        path = self.write("inputrc", b"set foo-bar on\n")
        folder = os.path.join(self.top, "folders")
        os.makedirs(folder)
        done = subprocess.run([PROGRAM], input=b"x\n", capture_output=True, timeout=10, cwd=folder,
                              env=env_for(self.top, path))
        self.assertNotIn(b"foo-bar", done.stderr)
        self.assertIn(b"mzinspect: x:", done.stderr)

    def test_c_x_c_r_reads_the_file_again(self):
        path = self.write("inputrc", b'"\\C-xq": "one"\n')
        folder = os.path.join(self.top, "folders")
        os.makedirs(folder)
        s = Session([PROGRAM], folder, env_for(self.top, path))
        try:
            s.read_for(10, lambda: PROMPT in s.out)
            s.type(b"\x18q\r")
            s.read_for(0.3)
            self.write("inputrc", b'"\\C-xq": "two"\nset bogus on\n')
            s.type(b"\x18\x12")
            s.wait_until(lambda: b"line 2: bogus: unknown variable name" in s.out, "the message of the read again")
            s.type(b"\x18q\r\x04")
            s.finish(10)
        finally:
            if s.status is None:
                s.kill()
        self.assertEqual(tool_words(s.out), ["one", "two"])
        self.assertEqual(s.status, 2 << 8)

    def test_bell_style_none_rings_no_bell(self):
        for inputrc, bell in [(b"", True), (b"set bell-style none\n", False), (b"set bell-style visible\n", False)]:
            path = self.write("inputrc", inputrc)
            s = tool_session(self.top, path, [b"\x07\x07\r"])
            self.assertEqual(b"\a" in s.out, bell, inputrc)

    def test_enable_bracketed_paste_off_leaves_pastes_unmarked(self):
        for inputrc, marked in [(b"", True), (b"set enable-bracketed-paste off\n", False)]:
            path = self.write("inputrc", inputrc)
            s = tool_session(self.top, path, [b"abc\r"])
            # Off: unmarked before the first prompt, and never marked again;
            # on: marked until the end.
            first = s.out.index(PROMPT)
            self.assertEqual(b"\x1b[?2004l" in s.out[:first], not marked, s.out[:first])
            self.assertEqual(b"\x1b[?2004h" in s.out[first:], False, s.out[first:])
            self.assertTrue(s.out.rstrip().endswith(b"\x1b[?2004l") == marked, s.out[-100:])
            self.assertEqual(tool_words(s.out), ["abc"])


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
