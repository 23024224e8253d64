#!/usr/bin/python3
"""The program at a real terminal, as a person uses it: started in a
pseudo-terminal, paths typed at its prompt, and what reaches the terminal
read back, as bytes (python's pty) or as the screen shows it (tmux).

Usage: terminal_test.py --native PROGRAM | --windows MZINSPECT.EXE

--native runs the Linux build in UTF-8 and GBK locales; --windows runs the
Windows build under Wine, which gives it a console in a pseudo-terminal, with
the ANSI code pages 936 and 1252. Needs the locales C.UTF-8, en_US.UTF-8,
zh_CN.UTF-8 and zh_CN.GBK, and tmux."""
import argparse
import itertools
import multiprocessing
import multiprocessing.pool
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time
import unicodedata
import unittest

# The tests leave the clone as they found it: no __pycache__ beside them.
sys.dont_write_bytecode = True
from fixtures import PE_OFFSET, usual_pe, with_relocations  # noqa: E402
from pty_session import PROMPT, Session, environment, modes_differ, settled  # noqa: E402

PROGRAM = None
TIMEOUT = 60
# TERM unset, a terminal that cannot move its cursor (no line editor), and
# one that can (the line editor).
TERMS = [None, "dumb", "xterm-256color"]
EDITING = "xterm-256color"
# Trials of each type-ahead case under each TERM: a fault that shows in 1
# run of 10 passes all of them 1 time in 70.
TRIALS = 40


def make_fixtures(folder):
    """Files named as users name them; each non-MZ one begins with two bytes
    of its own, which the report shows as text."""
    files = {
        "测试.exe": b"Q1",
        "中x/plain.exe": b"Q5",
        "中文目录/测试二.exe": b"Q6",
        "中文目录/说明.txt": b"Q6",
        "空 格/a.exe": b"Q7",
        # Named in GBK bytes, as unzip leaves a zip made on Chinese Windows.
        "gbk测试.exe".encode("gbk"): b"Q8",
        "资料/内容.exe".encode("gbk"): b"Q9",
        "café.exe": b"Q2",
        "my files/a b.exe": b"Q3",
        "plain.exe": b"Q4",
        "usual.exe": usual_pe(),
        "reloc.exe": with_relocations(usual_pe(), 2, 0x24),
        # Bytes that are not GBK text: 0xFF, and a lead byte that the line
        # end cuts off.
        "notgbk1.bin": b"\xffA",
        "notgbk2.bin": b"\xff\x81",
    }
    files.update(("many/f%03d" % i, b"QM") for i in range(120))
    for name, data in files.items():
        path = os.path.join(os.fsencode(folder), name if isinstance(name, bytes) else name.encode())
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)


def piped_output(argv, folder, typed):
    """What the program writes to a pipe for the typed text."""
    run = subprocess.run(argv, cwd=folder, input=typed, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                         env=environment(EDITING, "C.UTF-8", folder))
    assert run.returncode in (0, 2), run.returncode  # 2: a path could not be read
    return run.stdout


def start(folder, term=EDITING, lang="C.UTF-8", **options):
    return Session([PROGRAM], folder, environment(term, lang, folder), **options)


def pass_marks(out):
    """What each pass showed: the two bytes of a non-MZ fixture (Q1 ...), MZ
    for a table, unreadable, or "" for none (the last prompt's). The prompt
    line that the editor leaves above a list of choices begins no pass."""
    marks = []
    for part in settled(out).split(PROMPT)[1:]:
        mark = re.search(rb"\n\t(Q\d)\r?\n", part)
        marks.append(mark.group(1).decode() if mark else "MZ" if "EXE文件标识".encode() in part
                     else "unreadable" if b"Can not read the file!" in part else "")
    return [mark for mark in marks[:-1] if mark] + marks[-1:]


def typed_lines(out):
    """The line after each prompt, as the editor left it."""
    return [part.split(b"\r\n")[0].decode("utf-8", "replace") for part in settled(out).split(PROMPT)[1:]]


def gbk_to_terminal(data, charset):
    """GBK as the program converts it: a byte that is not GBK becomes '.', a
    character the terminal's set lacks one '?' a column (a byte)."""
    shown, i = b"", 0
    while i < len(data):
        for size in (1, 2):
            try:
                character = data[i:i + size].decode("gbk")
            except UnicodeDecodeError:
                continue
            try:
                shown += character.encode(charset)
            except UnicodeEncodeError:
                shown += b"?" * size
            i += size
            break
        else:
            shown += b"."
            i += 1
    return shown


class NativeTerminal(unittest.TestCase):
    """The Linux build in a pseudo-terminal: the bytes the terminal gets."""

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="mzinspect-tty-")
        make_fixtures(self.folder)

    def tearDown(self):
        shutil.rmtree(self.folder)

    def typed_lines(self, lang, lines, term=EDITING):
        """Each line typed once its prompt shows, then Ctrl-D; the terminal's
        bytes with the editor's drawings settled."""
        s = start(self.folder, term, lang)
        for count, line in enumerate(lines, 1):
            s.wait_for_prompts(count)
            s.type(line + b"\r")
        s.wait_for_prompts(len(lines) + 1)
        s.type(b"\x04")
        self.assertEqual(s.finish(), 0, s.tail())
        self.assertEqual(modes_differ(s.found_modes, s.modes_left), [])
        return settled(s.out)

    def expected_on_terminal(self, lines, charset):
        """The piped output converted for the terminal, with the terminal's
        echo of each typed line after its prompt and CR LF line ends."""
        piped = piped_output([PROGRAM], self.folder, b"".join(l + b"\n" for l in lines))
        passes = piped.split(PROMPT)
        shown = b""
        for i, text in enumerate(passes[1:]):
            echo = lines[i] + b"\n" if i < len(lines) else b""
            shown += PROMPT + echo + text
        shown = gbk_to_terminal(shown, charset) if charset != "gbk" else shown
        return shown.replace(b"\n", b"\r\n")

    def test_output_converted_for_the_terminals_character_set(self):
        cases = [
            ("C.UTF-8", "utf-8", [b"usual.exe", b"reloc.exe", b"plain.exe"]),
            ("zh_CN.GBK", "gbk", [b"usual.exe", b"notgbk1.bin"]),
            # No locale: one '?' a column of each Chinese character.
            (None, "ascii", [b"usual.exe", b"plain.exe"]),
        ]
        for lang, charset, lines in cases:
            for term in ["dumb", EDITING]:
                with self.subTest(lang=lang, term=term):
                    out = self.typed_lines(lang, lines, term)
                    self.assertEqual(out, self.expected_on_terminal(lines, charset))
        self.assertIn("EXE文件标识：\tMZ".encode(), self.typed_lines("C.UTF-8", [b"usual.exe"]))
        self.assertIn(b"  ????    0  1", self.typed_lines(None, [b"usual.exe"]))

    def test_bytes_that_are_not_gbk_show_as_dots(self):
        out = self.typed_lines("C.UTF-8", [b"notgbk1.bin", b"notgbk2.bin"])
        self.assertIn(b"\r\n\t.A\r\n", out)
        self.assertIn(b"\r\n\t..\r\n", out)

    def test_typed_names_open(self):
        cases = [
            ("chinese name", "测试.exe".encode(), "Q1"),
            ("accented name", "café.exe".encode(), "Q2"),
            ("double-quoted path with a space", b'"my files/a b.exe"', "Q3"),
            ("single-quoted path as dropped", b"'" + self.folder.encode() + b"/my files/a b.exe' ", "Q3"),
            ("backspace over a chinese character", "测试测".encode() + b"\x7f.exe", "Q1"),
            # Files and folders named in GBK, typed in UTF-8.
            ("a file named in GBK", "gbk测试.exe".encode(), "Q8"),
            ("a folder and file named in GBK", "资料/内容.exe".encode(), "Q9"),
            ("a UTF-8 folder by its own name", "中x/plain.exe".encode(), "Q5"),
        ]
        for term in TERMS:
            for what, keys, mark in cases:
                with self.subTest(what, term=term):
                    self.assertEqual(pass_marks(self.typed_lines("C.UTF-8", [keys], term)), [mark, ""])

    def test_why_a_path_failed_follows_its_message(self):
        cases = [
            ("a missing file", "nosuch.exe", "mzinspect: nosuch.exe: No such file or directory"),
            ("a chinese name", "不存在.exe", "mzinspect: 不存在.exe: No such file or directory"),
            ("a byte the terminal cannot show", "\udcff.exe", "mzinspect: \\xFF.exe: No such file or directory"),
            ("a folder", "中x", "mzinspect: 中x: Is a directory"),
        ]
        for term in TERMS:
            for what, typed, reason in cases:
                with self.subTest(what, term=term):
                    s = start(self.folder, term)
                    s.wait_for_prompts(1)
                    s.type(typed.encode("utf-8", "surrogateescape") + b"\r")
                    s.wait_for_prompts(2)
                    s.type(b"\x04")
                    self.assertEqual(s.finish(), 2 << 8, s.tail())
                    self.assertIn(b"Can not read the file!\r\n" + reason.encode() + b"\r\n" + PROMPT, settled(s.out))

    def test_pipes_and_files_keep_the_bytes_of_a_path(self):
        """Only a path typed at a terminal is looked for under its GBK name."""
        out = piped_output([PROGRAM], self.folder, "gbk测试.exe\n".encode())
        self.assertIn(b"Can not read the file!", out)

    def test_output_to_a_file_gets_the_gbk_bytes(self):
        """Typed at a terminal with the output going to a file: no line
        editor, no conversion, the bytes that a pipe gets."""
        output = os.path.join(self.folder, "report.txt")
        s = Session(["/bin/sh", "-c", '"$0" > "$1"', PROGRAM, output], self.folder,
                    environment(EDITING, "C.UTF-8", self.folder))
        s.type(b"usual.exe\r\x04")
        self.assertEqual(s.finish(), 0, s.tail())
        self.assertEqual(modes_differ(s.found_modes, s.modes_left), [])
        with open(output, "rb") as f:
            self.assertEqual(f.read(), piped_output([PROGRAM], self.folder, b"usual.exe\n"))


# ---- Keys typed ahead, as people and scripts type them ----

def backspace_then_ctrl_d(s, term):
    s.wait_for_prompts(1)
    s.type("abc\x7f\x7f\x7f测试.exe\r".encode())
    s.wait_for_prompts(2)
    s.type(b"\x04")


def three_paths_and_ctrl_d_in_one_write(s, term):
    s.wait_for_prompts(1)
    s.type("plain.exe\r测试.exe\rcafé.exe\r\x04".encode())


def ctrl_d_just_after_enter(s, term):
    s.wait_for_prompts(1)
    s.type(b"a.exe\r")
    time.sleep(0.0003)
    s.type(b"\x04")


def path_typed_while_a_pass_prints(s, term):
    s.wait_for_prompts(1)
    s.type(b"usual.exe\r")
    s.type(b"plain.exe\r")
    s.type(b"\x04")


def keys_after_the_answer_to_display_all(s, term):
    s.wait_for_prompts(1)
    s.type(b"many/f\t\t")
    if term == EDITING:
        s.wait_until(lambda: b"Display all 120 possibilities? (y or n)" in s.out, "the question")
    s.type(b"n\x15plain.exe\r\x04")


def long_line_then_tab(s, term):
    s.wait_for_prompts(1)
    s.type(b"a" * 3500 + b"\r")
    s.wait_for_prompts(2)
    s.type(b"\t\x15\x04")


def huge_repeat_count_then_tab(s, term):
    s.wait_for_prompts(1)
    s.type(b"\x1b999999G\t\x15\x04")


def resizes_just_after_enter(s, term):
    s.wait_for_prompts(1)
    s.type(b"x\r")
    for _ in range(20):
        s.resize(2, 5)
        s.read_for(0.01)
        s.resize(24, 80)
        s.read_for(0.01)
    s.wait_for_prompts(2)
    s.type(b"\x04")


# Each case: how it types, and what the passes then show.
TYPE_AHEAD = {
    "Backspace, then Ctrl-D as the next prompt shows": (backspace_then_ctrl_d, ["Q1", ""]),
    "three paths and Ctrl-D in one write": (three_paths_and_ctrl_d_in_one_write, ["Q4", "Q1", "Q2", ""]),
    "Ctrl-D 0.3 ms after Enter": (ctrl_d_just_after_enter, ["unreadable", ""]),
    "a path typed while the pass before prints": (path_typed_while_a_pass_prints, ["MZ", "Q4", ""]),
    "keys after the answer to Display all": (keys_after_the_answer_to_display_all, ["Q4", ""]),
}
# Key sequences that crashed the editor once.
CRASHES = {
    "a line of 3,500 bytes, then Tab": (long_line_then_tab, ["unreadable", ""]),
    "Esc 999999 G, then Tab": (huge_repeat_count_then_tab, [""]),
    "resizes just after Enter": (resizes_just_after_enter, ["unreadable", ""]),
}


def run_case(job):
    """One trial; a problem in words, or None."""
    table, name, term, folder, program = job
    drive, expected = (TYPE_AHEAD if table == "type-ahead" else CRASHES)[name]
    s = Session([program], folder, environment(term, "C.UTF-8", folder))
    where = "%s, TERM=%s: " % (name, term)
    try:
        drive(s, term)
    except AssertionError as e:
        s.kill()
        return where + str(e)
    status = s.finish()
    if status != (2 << 8 if "unreadable" in expected else 0):
        return where + "ended with status %r%s" % (status, s.tail())
    if modes_differ(s.found_modes, s.modes_left):
        return where + "terminal left with other %s" % modes_differ(s.found_modes, s.modes_left)
    if pass_marks(s.out) != expected:
        return where + "passes %r, not %r%s" % (pass_marks(s.out), expected, s.tail())
    if drive is path_typed_while_a_pass_prints and settled(s.out).count(b"plain.exe") != 1:
        return where + "keys typed ahead echoed into the output%s" % s.tail()
    return None


class WithFixtures(unittest.TestCase):
    """A class of tests that share one folder of fixture files."""

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="mzinspect-tty-")
        make_fixtures(cls.folder)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder)


class TypedAhead(WithFixtures):
    """Keys typed fast, ahead of the prompt and in pastes, in repeated
    trials under each TERM, on all cores."""

    def run_trials(self, table, names, trials):
        jobs = [(table, name, term, self.folder, PROGRAM) for name in names for term in TERMS
                for _ in range(trials)]
        with multiprocessing.get_context("fork").Pool(max(2, os.cpu_count())) as pool:
            problems = [p for p in pool.map(run_case, jobs, chunksize=1) if p is not None]
        self.assertEqual(problems[:5], [], "%d of %d trials failed" % (len(problems), len(jobs)))

    def test_keys_are_taken_as_typed(self):
        self.run_trials("type-ahead", TYPE_AHEAD, TRIALS)

    def test_keys_that_crashed_the_editor(self):
        self.run_trials("crashes", CRASHES, 10)


# ---- The ways out ----

def process_state(pid):
    with open("/proc/%d/stat" % pid) as f:
        return f.read().rsplit(")", 1)[1].split()[0]


class WaysOut(WithFixtures):
    """However the program ends or stops, the terminal is as it was found."""

    def test_signals_end_the_program_with_the_terminal_sane(self):
        cases = [
            ("Ctrl-C", lambda s: s.type(b"\x03"), signal.SIGINT),
            ("SIGTERM", lambda s: os.kill(s.pid, signal.SIGTERM), signal.SIGTERM),
            ("SIGHUP", lambda s: os.kill(s.pid, signal.SIGHUP), signal.SIGHUP),
            ("a crash", lambda s: os.kill(s.pid, signal.SIGSEGV), signal.SIGSEGV),
        ]
        for term in TERMS:
            for what, end, by in cases:
                with self.subTest(what, term=term):
                    s = start(self.folder, term)
                    s.wait_for_prompts(1)
                    s.type(b"pla")
                    s.read_for(0.1)
                    end(s)
                    status = s.finish()
                    self.assertTrue(status is not None and os.WIFSIGNALED(status), (status, s.tail()))
                    self.assertEqual(os.WTERMSIG(status), by)
                    self.assertEqual(modes_differ(s.found_modes, s.modes_left), [])

    def test_a_signal_ignored_at_start_stays_ignored(self):
        """As under nohup, or `&` from a script: the program keeps what its
        caller ignores, and ends by the end of input as usual."""
        for term in TERMS:
            with self.subTest(term=term):
                s = start(self.folder, term, ignored=(signal.SIGHUP, signal.SIGINT, signal.SIGQUIT))
                s.wait_for_prompts(1)
                s.type(b"pla")
                # Taken by the program (drawn, or echoed), not left for the
                # driver, which drops what is unread at Ctrl-C.
                s.wait_until(lambda: b"pla" in s.out, "the typed text shown")
                os.kill(s.pid, signal.SIGHUP)
                s.type(b"\x03\x1c")
                s.read_for(0.3)
                self.assertEqual(os.waitpid(s.pid, os.WNOHANG), (0, 0), s.tail())
                s.type(b"in.exe\r")
                s.wait_for_prompts(2)
                s.type(b"\x04")
                self.assertEqual(s.finish(), 0, s.tail())
                self.assertEqual(pass_marks(s.out), ["Q4", ""])
                self.assertEqual(modes_differ(s.found_modes, s.modes_left), [])

    def test_ctrl_z_and_fg_keep_the_edit_line(self):
        for term in TERMS:
            with self.subTest(term=term):
                s = start(self.folder, term, job_control=True)
                s.wait_for_prompts(1)
                s.type(b"plain")
                # Ctrl-Z drops what the program has not read yet, as it does
                # at bash's prompt: the word must have been taken first.
                if term == EDITING:
                    s.wait_until(lambda: settled(s.out).endswith(PROMPT + b"plain"), "the typed text drawn")
                else:
                    s.wait_until(lambda: PROMPT + b"plain" in s.out, "the typed text echoed")
                pid = s.program_pid()
                s.type(b"\x1a")
                s.wait_until(lambda: process_state(pid) == "T", "stopped by Ctrl-Z")
                self.assertEqual(modes_differ(s.found_modes, s.modes()), [], "modes while stopped")
                shown = len(s.out)
                os.kill(pid, signal.SIGCONT)
                if term == EDITING:
                    s.wait_until(lambda: PROMPT + b"plain\x1b[J" in s.out[shown:], "the edit line drawn again")
                    self.assertFalse(s.modes()[3] & termios.ECHO, "the editor's modes again")
                # The line typed so far is kept, under every TERM.
                s.type(b".exe\r")
                s.wait_for_prompts(2)
                s.type(b"\x04")
                self.assertEqual(s.finish(), 0, s.tail())
                self.assertEqual(pass_marks(s.out), ["Q4", ""])
                self.assertEqual(modes_differ(s.found_modes, s.modes_left), [])


class TerminalAsAFile(WithFixtures):
    """The terminal itself typed as the path: read as cat reads it, in its
    own line mode with its echo, until Ctrl-D; then the prompt as before."""

    def test_the_terminal_is_read_in_its_own_line_mode(self):
        for term in TERMS:
            for path in [b"/dev/tty", b"/dev/stdin"]:
                with self.subTest(term=term, path=path):
                    s = start(self.folder, term)
                    s.wait_for_prompts(1)
                    s.type(path + b"\r")
                    s.wait_until(lambda: s.modes()[3] & termios.ICANON and s.modes()[3] & termios.ECHO,
                                 "the terminal in its own line mode")
                    shown = len(s.out)
                    s.type(b"hi there\r")
                    # Echoed by the terminal, as typed.
                    s.wait_until(lambda: b"hi there\r\n" in s.out[shown:], "the typed line echoed")
                    s.type(b"\x04")
                    # The dump of what was typed, Enter as the line mode makes it.
                    s.wait_until(lambda: b"00000000: 68 69 20 74 68 65 72 65 0A 00 00" in s.out, "the typed bytes dumped")
                    # The editor's modes again, and its reading.
                    s.wait_until(lambda: not s.modes()[3] & (termios.ICANON | termios.ECHO), "the program's modes")
                    s.type(b"plain.exe\r")
                    s.wait_until(lambda: b"\tQ4" in s.out, "the next path inspected")
                    s.type(b"\x04")
                    self.assertEqual(s.finish(), 0, s.tail())
                    self.assertEqual(pass_marks(s.out)[-2:], ["Q4", ""])
                    self.assertEqual(modes_differ(s.found_modes, s.modes_left), [])


class Completion(WithFixtures):
    """Tab at a terminal, typed in one write with the keys after it."""

    def typed(self, keys):
        s = start(self.folder)
        s.wait_for_prompts(1)
        s.type(keys.encode() if isinstance(keys, str) else keys)
        s.wait_for_prompts(2)
        s.type(b"\x15\x04")
        self.assertEqual(s.finish(), 0, s.tail())
        return s

    def test_tab_completes_what_was_typed_without_taking_any_of_it(self):
        cases = [
            ("a file in a chinese folder", "中x/p\t\r", "中x/plain.exe", "Q5"),
            ("a chinese name in a chinese folder", "中文目录/测\t\r", "中文目录/测试二.exe", "Q6"),
            ("a quoted folder with a space", "'空 格/\t\r", "'空 格/a.exe'", "Q7"),
            ("a folder with a space gets quoted", "空\ta\t\r", "'空 格/a.exe'", "Q7"),
            ("a file named in GBK, shown converted", "gbk\t\r", "gbk测试.exe", "Q8"),
            ("a folder and file named in GBK", "资\t内\t\r", "资料/内容.exe", "Q9"),
            ("a name with a space", "my\ta\t\r", "'my files/a b.exe'", "Q3"),
            ("the second word of a line", "plain.exe 测\t\r", "plain.exe 测试.exe", "Q4"),
        ]
        for what, keys, line, mark in cases:
            with self.subTest(what):
                s = self.typed(keys)
                self.assertEqual(typed_lines(s.out)[0].rstrip(), line)
                self.assertEqual(pass_marks(s.out)[0], mark)

    def test_choices_are_listed_by_their_last_part(self):
        s = self.typed("中文目录/\t\t\x15plain.exe\r")
        self.assertRegex(settled(s.out).decode(), r"\r\n测试二\.exe\s+说明\.txt\r\n")

    def test_no_list_after_a_tab_that_completed(self):
        s = start(self.folder)
        s.wait_for_prompts(1)
        # The folder's two names have nothing in common.
        s.type("中文\t\t".encode())
        s.wait_until(lambda: settled(s.out).endswith(PROMPT + "中文目录/".encode()), "the folder completed")
        s.read_for(0.3)
        self.assertNotIn("说明".encode(), s.out)
        s.type(b"\t")
        s.wait_until(lambda: re.search("测试二.exe +说明.txt".encode(), s.out), "the list")
        s.type(b"\x15\x04")
        self.assertEqual(s.finish(), 0, s.tail())

class LargeFolders(unittest.TestCase):
    """Tab counts every name of a folder, however many."""

    def test_every_name_counts(self):
        for count in [5000, 100000]:
            with self.subTest(count=count):
                folder = tempfile.mkdtemp(prefix="mzinspect-many-")
                try:
                    for i in range(count):
                        open(os.path.join(folder, "a%06d.exe" % i), "wb").close()
                    with open(os.path.join(folder, "b.exe"), "wb") as f:
                        f.write(b"QB")
                    s = start(folder)
                    s.wait_for_prompts(1)
                    # Nothing in common: the first Tab puts in nothing (not an
                    # "a", as if every name began with it), the second asks.
                    s.type(b"\t\t")
                    question = b"Display all %d possibilities? (y or n)" % (count + 1)
                    s.wait_until(lambda: question in s.out, "the question", 60)
                    s.type(b"n")
                    s.type(b"b\t\r")
                    s.wait_until(lambda: b"\tQB" in s.out, "the one b name completed and opened", 60)
                    s.type(b"\x04")
                    self.assertEqual(s.finish(), 0, s.tail())
                    self.assertTrue(settled(s.out).startswith(PROMPT + b"\r\n" + question), s.out[:300])
                finally:
                    shutil.rmtree(folder)


class Edges(WithFixtures):
    """What reaches the terminal from names on disk and typed lines: nothing
    that a terminal acts on, and no line cut into a path that opens."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        folder = os.fsencode(cls.folder)
        for name in [b"ctl/x\x1b[31m.exe", b"ctl/x\xc2\x9b2J", b"ctl/x\xc2\x9d0;pwned\xc2\x9c", b"ctl/x\xff.exe",
                     b"c1/only\xc2\x9b.exe", b"latin/y\x9b2J", "bidi/invoice\u202egpj.exe".encode(),
                     "bidi/zero\u200bwidth.exe".encode()]:
            os.makedirs(os.path.dirname(os.path.join(folder, name)), exist_ok=True)
            with open(os.path.join(folder, name), "wb") as f:
                f.write(b"Q0")
        cls.pasted = []
        for i in range(500):
            name = "paste/a file with a longer name %03d.exe" % i
            os.makedirs(os.path.join(cls.folder, "paste"), exist_ok=True)
            with open(os.path.join(cls.folder, name), "wb") as f:
                f.write(b"Q0")
            cls.pasted.append(name)

    def session(self, keys, lang="C.UTF-8", term=EDITING, **options):
        s = start(self.folder, term, lang, **options)
        s.wait_for_prompts(1)
        s.type(keys)
        s.wait_for_prompts(2)
        s.type(b"\x15\x04")
        status = s.finish()
        self.assertIn(status, (0, 2 << 8), s.tail())
        self.assertEqual(modes_differ(s.found_modes, s.modes_left), [])
        return s

    def test_control_characters_of_names_are_escaped(self):
        # (what is typed, the locale, what must show, bytes that must never
        # reach the terminal, the pass's mark)
        cases = [
            ("Tab's list, UTF-8", b"ctl/x\t\t\x15plain.exe\r", "C.UTF-8",
             [b"x\\x1B[31m.exe", b"x\\xC2\\x9B2J", b"x\\xC2\\x9D0;pwned\\xC2\\x9C", b"x\\xFF.exe"], "Q4"),
            ("Tab's list, Chinese UTF-8", b"ctl/x\t\t\x15plain.exe\r", "zh_CN.UTF-8",
             [b"x\\x1B[31m.exe", b"x\\xC2\\x9B2J", b"x\\xC2\\x9D0;pwned\\xC2\\x9C"], "Q4"),
            ("a name completed in the line", b"c1/o\t\r", "C.UTF-8", [b"c1/only\\xC2\\x9B.exe"], "Q0"),
            ("a raw C1 byte in an 8-bit locale", b"latin/y\t\r", "en_US.ISO-8859-1", [b"latin/y\\x9B2J"], "Q0"),
            ("standard error", b"'nope\xc2\x9b'\r", "C.UTF-8", [b"mzinspect: nope\\xC2\\x9B: No such file"],
             "unreadable"),
            # Characters that reorder or hide text, which the terminal would
            # show as if printable: an .exe shown as a .jpg.
            ("disguising names in Tab's list", b"bidi/\t\t\x15plain.exe\r", "C.UTF-8",
             [b"invoice\\xE2\\x80\\xAEgpj.exe", b"zero\\xE2\\x80\\x8Bwidth.exe"], "Q4"),
            ("a disguising name completed in the line", b"bidi/i\t\r", "C.UTF-8",
             [b"bidi/invoice\\xE2\\x80\\xAEgpj.exe"], "Q0"),
            ("a disguising name on standard error", b"'nope\xe2\x80\xae'\r", "C.UTF-8",
             [b"mzinspect: nope\\xE2\\x80\\xAE: No such file"], "unreadable"),
            # No locale at all: names beyond ASCII are listed escaped, and
            # complete to their bytes.
            ("no locale, the list", "中文目录/\t\t\x15plain.exe\r".encode(), None,
             [b"\\xE6\\xB5\\x8B\\xE8\\xAF\\x95\\xE4\\xBA\\x8C.exe"], "Q4"),
            ("no locale, completed", "中文目录/测\t\r".encode(), None,
             [b"\\xE4\\xB8\\xAD\\xE6\\x96\\x87\\xE7\\x9B\\xAE\\xE5\\xBD\\x95/\\xE6\\xB5\\x8B\\xE8\\xAF\\x95"], "Q6"),
        ]
        for what, keys, lang, shown, mark in cases:
            with self.subTest(what):
                s = self.session(keys, lang)
                for text in shown:
                    self.assertIn(text, s.out, s.tail())
                # What the editor and standard error wrote, before any dump
                # (whose Chinese holds bytes such as 0x9D in UTF-8).
                before_dump = s.out.split(b"00000000:")[0]
                raw = [b"\x1b[31m", b"\xc2\x9b", b"\xc2\x9d", b"\xc2\x9c", b"\xff", b"\xe2\x80\xae", b"\xe2\x80\x8b"]
                for byte in raw + ([b"\x9b"] if lang and "ISO" in lang else []):
                    self.assertNotIn(byte, before_dump, s.tail())
                self.assertEqual(pass_marks(s.out)[0], mark)

    def test_a_pasted_line_of_500_paths_gives_500_reports(self):
        # Quoted for their spaces: a path cut anywhere names no file.
        line = " ".join("'%s'" % name for name in self.pasted).encode()
        self.assertGreater(len(line), 16000)
        for term in TERMS:
            with self.subTest(term=term):
                s = start(self.folder, term)
                s.wait_for_prompts(1)
                s.type(line + b"\r")
                s.wait_for_prompts(501, seconds=60)
                s.type(b"\x04")
                self.assertEqual(s.finish(), 0, s.tail())
                self.assertEqual(pass_marks(s.out), ["Q0"] * 500 + [""])
                self.assertNotIn(b"\a", s.out)
                self.assertNotIn(b"Can not read the file!", s.out)

    def test_typed_keys_are_echoed_once_where_the_terminal_echoes(self):
        for term in (None, "dumb"):
            for echo in (True, False):
                with self.subTest(term=term, echo=echo):
                    s = start(self.folder, term, echo=echo)
                    s.wait_for_prompts(1)
                    s.type("plain.exe 测试.exe\rabc\x7f\x7f\x7fusual.exe\r".encode())
                    s.wait_for_prompts(4)
                    s.type(b"\x04")
                    self.assertEqual(s.finish(), 0, s.tail())
                    self.assertEqual(pass_marks(s.out), ["Q4", "Q1", "MZ", ""])
                    self.assertEqual(s.out.count("plain.exe 测试.exe".encode()), 1 if echo else 0, s.tail())
                    self.assertEqual(s.out.count(b"usual.exe"), 1 if echo else 0, s.tail())


def shown(text):
    """A line as the editor draws it: control bytes as \\xHH."""
    return re.sub(rb"[\x00-\x1f\x7f]", lambda m: b"\\x%02X" % m.group(0)[0], text)


class Readline(WithFixtures):
    """The keys of bash's prompt, as readline has them: the same keys typed
    at bash's `read -e` (readline itself) and at the program give the same
    line."""

    def readline_line(self, keys):
        env = environment(EDITING, "C.UTF-8", self.folder)
        env["INPUTRC"] = "/dev/null"
        s = Session(["bash", "--norc", "--noprofile", "-c", 'IFS= read -e -r -p "> " line; printf "\\n[%s]\\n" "$line"'],
                    self.folder, env)
        s.wait_until(lambda: b"> " in s.out, "bash's prompt")
        s.type(keys + b"\r")
        s.wait_until(lambda: re.search(rb"\n\[(.*)\]\r?\n", s.out, re.S), "bash's line")
        s.finish()
        return re.search(rb"\n\[(.*)\]\r?\n", s.out, re.S).group(1)

    def program_lines(self, *lines, **options):
        """Each line typed once its prompt shows; the lines as the editor
        left them, and the session."""
        s = start(self.folder, **options)
        for count, keys in enumerate(lines, 1):
            s.wait_for_prompts(count)
            s.type(keys)
        # The next prompt; or, after a line with no path, the cursor on a row
        # of its own, where the reading goes on with no prompt of its own.
        s.wait_until(lambda: s.out.count(PROMPT) > len(lines) or settled(s.out).endswith(b"\r\n"), "the line taken")
        s.type(b"\x15\x04")
        self.assertIn(s.finish(), (0, 2 << 8), s.tail())
        self.assertEqual(modes_differ(s.found_modes, s.modes_left), [])
        return [line.encode() for line in typed_lines(s.out)], s

    def test_keys_give_the_line_readline_gives(self):
        cases = [
            ("Alt-B twice", b"abc def\x1bb\x1bbX"),
            ("Alt-B stops at a slash", b"abc/def\x1bbX"),
            ("Alt-F", b"one two\x01\x1bf\x1bfX"),
            ("Ctrl-Left and Ctrl-Right", b"abc def\x1b[1;5D\x1b[1;5DX\x1b[1;5CY"),
            ("Alt-Backspace stops at a dot", b"abc/def.exe\x1b\x7f"),
            ("Alt-D", b"abc def\x01\x1bdX"),
            ("Ctrl-W and Ctrl-Y", b"abc def\x17\x19\x19"),
            ("Ctrl-U and Ctrl-Y", b"abc\x15xyz\x19"),
            ("Ctrl-K and Ctrl-Y", b"abcdef\x02\x02\x0b\x01\x19"),
            ("kills one after another make one", b"aa bb cc\x17\x17\x19"),
            ("Ctrl-T at the end", b"ab\x14"),
            ("Ctrl-T inside", b"abcd\x02\x02\x14"),
            ("Ctrl-_ undoes typing", b"abc\x1f"),
            ("Ctrl-_ undoes a kill", b"abc def\x17\x1f"),
            ("Ctrl-V Tab", b"us\x16\tx"),
            ("Delete and Ctrl-D inside", b"abcd\x02\x02\x1b[3~\x04"),
        ]
        for what, keys in cases:
            with self.subTest(what):
                lines, s = self.program_lines(keys + b"\r")
                self.assertEqual(lines[0], shown(self.readline_line(keys)), s.tail())

    def test_recalled_lines_the_last_word_and_search(self):
        lines, s = self.program_lines(b"plain.exe\r", "测试.exe\r".encode(),
                                      # Up, an edit, away and back: the edit is kept until Enter.
                                      b"\x1b[A\x01x\x1b[B\x1b[A\x15plain.exe\r",
                                      # After Enter the lines are as typed again.
                                      b"\x1b[A\x1b[A\r",
                                      # Alt-. puts in the last word of the line before.
                                      b"x \x1b.\r",
                                      # Ctrl-R finds a line by what it holds; Ctrl-R again an older one.
                                      b"\x12.ex\x12\r",
                                      b"\x12plai\x07\x15plain.exe\r")
        # "x 测试.exe" is two paths.
        self.assertEqual(pass_marks(s.out), ["Q4", "Q1", "Q4", "Q1", "unreadable", "Q1", "Q1", "Q4", ""])
        self.assertEqual(lines[2], b"plain.exe")
        self.assertEqual(lines[3].decode(), "测试.exe")
        self.assertEqual(lines[4].decode(), "x 测试.exe")
        # The search as it is drawn while it goes on.
        s = start(self.folder)
        s.wait_for_prompts(1)
        s.type(b"plain.exe\r")
        s.wait_for_prompts(2)
        s.type(b"\x12pla")
        s.wait_until(lambda: b"(reverse-i-search)`pla': plain.exe\x1b[J" in s.out, "the search drawn")
        s.type(b"\x12")
        s.wait_until(lambda: b"(failed reverse-i-search)`pla': plain.exe\x1b[J" in s.out, "no older match")
        s.type(b"\r")
        s.wait_for_prompts(3)
        s.type(b"\x04")
        self.assertEqual(s.finish(), 0, s.tail())
        self.assertEqual(pass_marks(s.out), ["Q4", "Q4", ""])

    def test_pastes_are_text(self):
        lines, s = self.program_lines(b"\x1b[200~x us\tnotmz.txt\x1b[201~\r",
                                      b"\x1b[200~many/f\t\tplain.exe\x1b[201~\r")
        self.assertEqual(lines[0], b"x us\\x09notmz.txt")
        self.assertNotIn(b"Display all", s.out)
        self.assertEqual(pass_marks(s.out), ["unreadable", "unreadable", "unreadable", "unreadable", "Q4", ""])
        self.assertIn(b"\x1b[?2004h", s.out)
        self.assertTrue(s.out.rstrip(b"\r\n").endswith(b"\x1b[?2004l"), s.tail())

    def test_escape_sequences_whole_over_a_slow_link(self):
        for pause in (0.08, 0.2, 0.4):
            with self.subTest(pause=pause):
                s = start(self.folder)
                s.wait_for_prompts(1)
                # Left, then Delete, each split by the pause.
                s.type(b"plain.exeZ\x1b")
                s.read_for(pause)
                s.type(b"[D\x1b")
                s.read_for(pause)
                s.type(b"[3~\r")
                s.wait_for_prompts(2)
                s.type(b"\x04")
                self.assertEqual(s.finish(), 0, s.tail())
                self.assertEqual(pass_marks(s.out), ["Q4", ""])

    def test_more_choices_than_the_window_holds_are_paged(self):
        # Three names a row, 40 rows, in a window of 15.
        s = start(self.folder, rows=15, columns=20)
        s.wait_for_prompts(1)
        s.type(b"many/f\t\t")
        s.wait_until(lambda: b"Display all 120 possibilities? (y or n)" in s.out, "the question")
        s.type(b"y")
        s.wait_until(lambda: b"--More--" in s.out, "the pager")
        self.assertNotIn(b"f119", s.out)
        s.type(b" ")
        s.wait_until(lambda: s.out.count(b"--More--") >= 2, "the next page")
        s.type(b"q")
        s.read_for(0.3)
        s.type(b"\x15plain.exe\r")
        s.wait_for_prompts(2)
        s.type(b"\x04")
        self.assertEqual(s.finish(), 0, s.tail())
        self.assertEqual(pass_marks(s.out), ["Q4", ""])
        self.assertNotIn(b"many/fq", s.out)


class TmuxScreen:
    """The program in a tmux window (200 columns unless asked): what the
    screen shows."""

    # next() on a count is one step, also from several threads at once.
    started = itertools.count(1)

    def __init__(self, command, folder, lang, columns=200, rows=50, term="screen"):
        """lang None: no locale at all, as in a minimal container; term the
        TERM that tmux gives the program (screen: 8 colours)."""
        # A server of its own each time: one just killed may linger.
        self.socket = "mzinspect-test-%d-%d" % (os.getpid(), next(TmuxScreen.started))
        self.conf = os.path.join(folder, ".tmux.conf")
        with open(self.conf, "w") as f:
            f.write("set -g history-limit 50000\nset -g default-terminal %s\n" % term)
        locale = ("LANG=%s LC_ALL=%s" % (lang, lang)) if lang else "-u LANG -u LC_ALL"
        # tmux 3.8 sets COLORTERM=truecolor in its panes, which would give
        # 256 colours whatever the TERM.
        self.tmux("new-session", "-d", "-x", str(columns), "-y", str(rows), "-c", folder,
                  "env -u COLORTERM %s TERM=%s HOME=%s INPUTRC=/dev/null %s" % (locale, term, folder, command))

    def tmux(self, *args):
        # With colours: the screen tests run as a person's terminal does.
        return subprocess.run(["tmux", "-L", self.socket, "-f", self.conf] + list(args), check=True,
                              stdout=subprocess.PIPE, env=environment("xterm-256color", "C.UTF-8", "/", True)).stdout

    def screen(self, styles=False):
        """The whole screen and its history; with styles, with tmux's colour
        sequences."""
        flags = ["-p", "-e"] if styles else ["-p"]
        return expand_tabs(self.tmux("capture-pane", *flags, "-S", "-").decode())

    def settled_screen(self, styles=False):
        """The screen once it has not changed for half a second: a console
        that colours text through its attributes paints them after the
        text."""
        end = time.time() + TIMEOUT
        last = self.screen(styles)
        while time.time() < end:
            time.sleep(0.5)
            now = self.screen(styles)
            if now == last:
                break
            last = now
        return last

    def wait_for_prompts(self, count):
        end = time.time() + TIMEOUT
        while self.screen().count(PROMPT.decode()) < count and time.time() < end:
            time.sleep(0.1)
        if self.screen().count(PROMPT.decode()) < count:
            raise AssertionError("no prompt %d on the screen:\n%s" % (count, self.screen()))

    def wait_until_reading(self):
        """Wine sets the terminal to raw mode once the program first reads."""
        tty = self.tmux("display-message", "-p", "#{pane_tty}").decode().strip()
        fd = os.open(tty, os.O_RDWR | os.O_NOCTTY)
        end = time.time() + TIMEOUT
        while termios.tcgetattr(fd)[3] & termios.ECHO and time.time() < end:
            time.sleep(0.05)
        os.close(fd)

    def type_line(self, text):
        self.tmux("send-keys", "-l", text)
        self.tmux("send-keys", "Enter")

    def type_keys(self, *keys):
        """Each key typed on its own, named as tmux names them or ("l", text)."""
        for key in keys:
            if isinstance(key, tuple):
                self.tmux("send-keys", "-l", key[1])
            else:
                self.tmux("send-keys", key)
            time.sleep(0.2)

    def close(self):
        subprocess.run(["tmux", "-L", self.socket, "kill-server"], stderr=subprocess.DEVNULL)


def expand_tabs(captured):
    """The screen as the cells show it: tmux 3.5's capture-pane writes the
    spaces a Tab moved over, 3.8's the Tab itself. Stops every 8 columns, a
    wide character two columns, colour sequences none."""
    lines = []
    for line in captured.split("\n"):
        column, pieces = 0, []
        for piece in re.split(r"(\x1b\[[0-9;:]*m|\t)", line):
            if piece == "\t":
                piece = " " * (8 - column % 8)
            if not piece.startswith("\x1b"):
                column += display_width(piece)
            pieces.append(piece)
        lines.append("".join(pieces))
    return "\n".join(lines)


def screen_of_two_reports(command, lang, wine=False):
    """The tmux screen once the usual PE and a relocation case are reported,
    each typed at its prompt (under Wine, once its console reads)."""
    folder = tempfile.mkdtemp(prefix="mzinspect-tmux-")
    make_fixtures(folder)
    screen = TmuxScreen(command, folder, lang)
    try:
        for count, path in enumerate(["usual.exe", "reloc.exe"], 1):
            screen.wait_for_prompts(count)
            if wine:
                screen.wait_until_reading()
            screen.type_line(path)
        screen.wait_for_prompts(3)
        return screen.screen()
    finally:
        screen.close()
        shutil.rmtree(folder)


def display_width(text):
    return sum(2 if unicodedata.east_asian_width(c) in "WF" else 1 for c in text)


def first_cell_column(row):
    """The screen column of a dump row's first byte."""
    return 10 + len(row[10:]) - len(row[10:].lstrip(" "))


def no_chinese(text):
    """Chinese as a terminal without a locale shows it: '?' a column."""
    return "".join("??" if display_width(c) == 2 else c for c in text)


def layout_problems(screen, shown=lambda text: text):
    """What breaks the layout on the screen: column labels not over the first
    digit of their cells, the first row of the walk (the relocation block or
    the gap) not at the cell of 0x1E, table values not at column 32. shown
    gives a caption as the screen shows it."""
    problems = []
    lines = screen.split("\n")
    table_rows = headers = 0
    for line in lines:
        if line.startswith(shown("  地址")) and "HEX" not in line:
            headers += 1
            at = 0
            for digit, label in enumerate("0123456789ABCDEF"):
                at = line.index(label, at + 1)
                if display_width(line[:at]) != 10 + 3 * digit:
                    problems.append("label %s at column %d" % (label, display_width(line[:at])))
        match = re.match(r"000000[01][0-9A-F]: .. .. \S*" + re.escape(shown("：")) + r"\s+", line)
        if match:
            table_rows += 1
            if display_width(match.group(0)) != 32:
                problems.append("value at column %d: %r" % (display_width(match.group(0)), line))
    walks = [lines[i + 2] for i, line in enumerate(lines) if line.startswith("0000001C: ") and shown("保留：") in line]
    for row in walks:
        if not row.startswith("00000010: ") or first_cell_column(row) != 52:
            problems.append("the walk's first row: %r" % row)
    if not walks or table_rows != 15 * len(walks) or headers < 4 * len(walks):
        problems.append("%d tables, %d table rows, %d headers" % (len(walks), table_rows, headers))
    return problems


class NativeScreenLayout(unittest.TestCase):
    """The layout on a real terminal screen."""

    def test_columns_line_up(self):
        for lang, shown in [("C.UTF-8", lambda text: text), (None, no_chinese)]:
            with self.subTest(lang=lang):
                text = screen_of_two_reports(PROGRAM, lang)
                self.assertEqual(layout_problems(text, shown), [], text)
                self.assertEqual(len(re.findall("^0000001C: .. .. " + re.escape(shown("保留：")), text, re.M)), 2, text)
                self.assertIn(shown("重定位项2："), text)


def resized_while_typing(command, folder, seed):
    """A wrapped line typed five bytes at a time, the window resized after
    each chunk (widths 20-80, heights 5-25), then settled at 50x20: the line
    typed, the screen and its history, and the number of prompts on it."""
    import random
    s = TmuxScreen(command, folder, "C.UTF-8", columns=80, rows=24, term="xterm-256color")
    try:
        s.tmux("set-option", "-g", "window-size", "manual")
        s.wait_for_prompts(1)
        rng = random.Random(seed)
        text = "".join(rng.choice("abcdefgh/.") for _ in range(150))
        for at in range(0, len(text), 5):
            s.tmux("send-keys", "-l", text[at:at + 5])
            time.sleep(0.1)
            s.tmux("resize-window", "-x", str(rng.randint(20, 80)), "-y", str(rng.randint(5, 25)))
            time.sleep(0.1)
        s.tmux("resize-window", "-x", "50", "-y", "20")
        time.sleep(1)
        screen = s.screen()
        s.type_line("")
        # Rows that wrapped joined: the line read, as either side prints it.
        joined = lambda: s.tmux("capture-pane", "-p", "-J", "-S", "-").decode()
        end = time.time() + TIMEOUT
        while "mzinspect: " + text not in joined() and "<%s>" % text not in joined() and time.time() < end:
            time.sleep(0.1)
        return text, screen, joined()
    finally:
        s.close()


class Resizes(unittest.TestCase):
    """The window resized while a line is typed, in tmux, beside bash's
    read -e in the same run: the line stays whole and is read as typed, and
    the copies of the prompt left on the screen are no more than readline
    leaves. One run leaves a copy more or less on either side (where tmux
    puts the cursor after a reflow, and when the resize lands), so the
    copies are counted over several runs."""

    def test_the_line_survives_resizes(self):
        folder = tempfile.mkdtemp(prefix="mzinspect-resize-")
        with open(os.path.join(folder, "readline.sh"), "w") as f:
            f.write("read -e -p \"%s\" line\nprintf '<%%s>\\n' \"$line\"\nsleep 60\n" % PROMPT.decode())
        seeds = [int(time.time()) % 100000 + i for i in range(4)]
        jobs = [(command, seed) for seed in seeds
                for command in [PROGRAM, "bash --norc --noprofile readline.sh"]]
        with multiprocessing.pool.ThreadPool(len(jobs)) as pool:
            runs = pool.starmap(lambda command, seed: resized_while_typing(command, folder, seed), jobs)
        shutil.rmtree(folder)
        prompt = PROMPT.decode()
        copies = {"tool": 0, "bash": 0}
        for (command, seed), (text, screen, after) in zip(jobs, runs):
            side = "tool" if command == PROGRAM else "bash"
            copies[side] += screen.count(prompt)
            if side == "tool":
                rows = [row for row in screen.split("\n") if row.strip()]
                # The last prompt, and the whole line after it, at 50 columns.
                drawn = prompt + text
                expected = [drawn[i:i + 50] for i in range(0, len(drawn), 50)]
                self.assertEqual(rows[-len(expected):], expected, "seed %d:\n%s" % (seed, screen))
                self.assertIn("mzinspect: %s: No such file or directory" % text, after, "seed %d" % seed)
        self.assertLessEqual(copies["tool"], copies["bash"] + len(seeds) // 2,
                             "prompts left over %d runs (seeds %s): %s" % (len(seeds), seeds, copies))
        print("prompts left over %d runs: %s" % (len(seeds), copies), file=sys.stderr)


# ---- Colour at a terminal ----

# What each region's cells look like: (bold, dim, foreground).
# Each region's style as (bold, dim, underlined, colour), the colour as its
# SGR number (31, 94) or 1000 and its number of the 256.
REGION_STYLES_BASIC = {
    "plain": (False, False, False, None),
    "mz signature": (True, False, False, 35),
    "header fields": (False, False, False, 35),
    "pe pointer": (True, False, False, 34),
    "dos stub": (False, False, False, 34),
    "relocations": (False, False, True, 35),
    "pe signature": (True, False, True, 34),
}
REGION_STYLES_256 = {
    "plain": (False, False, False, None),
    "mz signature": (True, False, False, 1026),
    "header fields": (False, False, False, 1030),
    "pe pointer": (True, False, False, 1164),
    "dos stub": (False, False, False, 1097),
    "relocations": (False, False, False, 1094),
    "pe signature": (True, False, False, 1028),
}


def luminance(rgb):
    def channel(c):
        c /= 255
        return c / 12.92 if c <= 0.03928 else ((c + 0.055) / 1.055) ** 2.4
    return 0.2126 * channel(rgb[0]) + 0.7152 * channel(rgb[1]) + 0.0722 * channel(rgb[2])


def contrast(a, b):
    """WCAG's contrast ratio of two colours."""
    high, low = sorted([luminance(a), luminance(b)], reverse=True)
    return (high + 0.05) / (low + 0.05)


# The Windows console's legacy colour table, in its attributes' order (1
# blue, 2 green, 4 red, 8 bright), as (red, green, blue).
CONSOLE_LEGACY_TABLE = [(0, 0, 0), (0, 0, 128), (0, 128, 0), (0, 128, 128), (128, 0, 0), (128, 0, 128),
                        (128, 128, 0), (192, 192, 192), (128, 128, 128), (0, 0, 255), (0, 255, 0),
                        (0, 255, 255), (255, 0, 0), (255, 0, 255), (255, 255, 0), (255, 255, 255)]

XTERM_BASIC = [(0, 0, 0), (205, 0, 0), (0, 205, 0), (205, 205, 0), (0, 0, 238), (205, 0, 205), (0, 205, 205),
               (229, 229, 229), (127, 127, 127), (255, 0, 0), (0, 255, 0), (255, 255, 0), (92, 92, 255),
               (255, 0, 255), (0, 255, 255), (255, 255, 255)]


def drawn_colour(style):
    """The colour a style draws its text in, as xterm's default palette has
    it (bold brightens the eight basic colours); None for the default."""
    bold, _, _, colour = style
    if colour is None:
        return None
    if colour >= 1000:
        n = colour - 1000
        if n < 16:
            return XTERM_BASIC[n]
        if n < 232:
            n -= 16
            levels = [0, 95, 135, 175, 215, 255]
            return (levels[n // 36], levels[n // 6 % 6], levels[n % 6])
        grey = 8 + 10 * (n - 232)
        return (grey, grey, grey)
    if 90 <= colour <= 97:
        return XTERM_BASIC[colour - 90 + 8]
    return XTERM_BASIC[colour - 30 + (8 if bold else 0)]


def regions(file):
    """The region of each window position, by the README's rule: header
    fields, pointer and stub, then relocation entries and the PE signature
    over them."""
    w = (bytes(file) + bytes(500))[:500]
    region = ["plain"] * 500
    if w[0:2] != b"MZ":
        return region

    def paint(first, last, name):
        for p in range(max(first, 0), min(last, 499) + 1):
            region[p] = name
    paint(0, 1, "mz signature")
    paint(2, 0x3B, "header fields")
    paint(0x3C, 0x3F, "pe pointer")
    pe = struct.unpack_from("<I", w, 0x3C)[0]
    if pe > 0x40:
        paint(0x40, pe - 1, "dos stub")
    count, table = struct.unpack_from("<H", w, 0x06)[0], struct.unpack_from("<H", w, 0x18)[0]
    for i in range(count):
        if table + 4 * i >= 500:
            break
        paint(table + 4 * i, table + 4 * i + 3, "relocations")
    if pe != 0 and pe + 3 <= 499:
        paint(pe, pe + 3, "pe signature")
    return region


def styled_lines(captured):
    """tmux's capture-pane -e as lines of (character, (bold, dim, underlined,
    colour)) a column; a wide character takes two, the second with no
    character. tmux writes only what changes, so the style runs on across
    lines."""
    bold = dim = underline = False
    fg = None
    lines = []
    for text in captured.split("\n"):
        cells = []
        for piece in re.split(r"(\x1b\[[0-9;]*m)", text):
            if piece.startswith("\x1b["):
                codes = [int(c) if c else 0 for c in piece[2:-1].split(";")]
                i = 0
                while i < len(codes):
                    code = codes[i]
                    if code == 0:
                        bold = dim = underline = False
                        fg = None
                    elif code == 1:
                        bold = True
                    elif code == 2:
                        dim = True
                    elif code == 4:
                        underline = True
                    elif code == 22:
                        bold = dim = False
                    elif code == 24:
                        underline = False
                    elif 30 <= code <= 37 or 90 <= code <= 97:
                        fg = code
                    elif code == 38 and i + 2 < len(codes) and codes[i + 1] == 5:
                        fg = 1000 + codes[i + 2]
                        i += 2
                    elif code == 39:
                        fg = None
                    i += 1
                continue
            for character in piece:
                style = (bold, dim, underline, fg)
                # A wide character's second column holds no character.
                cells += [(character, style)] + [("", style)] * (display_width(character) - 1)
        lines.append(cells)
    return lines


def colour_problems(captured, file, styles=REGION_STYLES_BASIC, label_style=(False, True, False, None)):
    """Each cell of each dump and table row not in its region's style, and
    each row label not in the labels' style."""
    expected = regions(file)
    problems, rows = [], 0
    for cells in styled_lines(captured):
        text = "".join(c for c, _ in cells)
        label = re.match(r"([0-9A-F]{8}): ", text)
        if not label:
            continue
        rows += 1
        if cells[0][1] != label_style:
            problems.append("label in %s: %r" % (cells[0][1], text))
        base = int(label.group(1), 16)
        for k in range(16):
            at = 10 + 3 * k
            if not re.fullmatch(r"[0-9A-F]{2}", text[at:at + 2]):
                if text[at:at + 2] == "  ":
                    continue
                break
            want = styles[expected[base + k]]
            if cells[at][1] != want or cells[at + 1][1] != want:
                problems.append("%08X: %s, not %s" % (base + k, cells[at][1], expected[base + k]))
    return problems if rows else ["no rows"]


def line_style(captured, text):
    """The style of the first character of the line that holds text."""
    for cells in styled_lines(captured):
        line = "".join(c for c, _ in cells)
        if text in line:
            return cells[display_width(line[:line.index(text)])][1]
    return None


class Colours(unittest.TestCase):
    """At a terminal each region of the header in one colour, wherever it
    shows; verdicts in theirs; never on a pipe or with NO_COLOR or TERM=dumb."""

    def screen_of(self, files, term="screen"):
        """Each file's pass, typed at a terminal of its own: the screen with
        its colour sequences."""
        screens = {}
        for name, data in files.items():
            folder = tempfile.mkdtemp(prefix="mzinspect-colour-")
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)
            screen = TmuxScreen(PROGRAM, folder, "C.UTF-8", term=term)
            try:
                screen.wait_for_prompts(1)
                screen.type_line(name)
                screen.wait_for_prompts(2)
                screens[name] = screen.screen(styles=True)
            finally:
                screen.close()
                shutil.rmtree(folder)
        return screens

    def test_each_region_in_its_colour(self):
        files = {"usual.exe": usual_pe(), "reloc.exe": with_relocations(usual_pe(), 2, 0x24),
                 "across.exe": with_relocations(usual_pe(), 8, 0x30)}
        for term, styles, label in [("screen", REGION_STYLES_BASIC, (False, True, False, None)),
                                    ("tmux-256color", REGION_STYLES_256, (False, False, False, 1244))]:
            for name, captured in self.screen_of(files, term).items():
                with self.subTest(name, term=term):
                    self.assertEqual(colour_problems(captured, files[name], styles, label), [])

    def verdict_screens(self, term):
        not_pe = bytearray(usual_pe())
        not_pe[PE_OFFSET:PE_OFFSET + 4] = b"PE\x01\x00"
        far = bytearray(usual_pe())
        struct.pack_into("<I", far, 0x3C, 0x400)
        files = {"usual.exe": usual_pe(), "notpe.exe": bytes(not_pe), "far.exe": bytes(far), "plain.exe": b"Q4",
                 "reloc.exe": with_relocations(usual_pe(), 2, 0x24)}
        return self.screen_of(files, term)

    def test_every_colour_reads_on_black_and_on_white(self):
        """With 256 colours, every coloured character of every report at a
        contrast of 3:1 or more on a black and on a white background, as
        read off the screen; the regions told apart, and none in the
        default colour."""
        seen = {}
        for name, captured in self.verdict_screens("tmux-256color").items():
            for cells in styled_lines(captured):
                for character, style in cells:
                    if character.strip() and drawn_colour(style) is not None:
                        seen.setdefault(style, character)
        self.assertGreaterEqual(len(seen), 9, seen)
        for style in seen:
            colour = drawn_colour(style)
            on_white, on_black = contrast(colour, (255, 255, 255)), contrast(colour, (0, 0, 0))
            self.assertGreaterEqual(min(on_white, on_black), 3, "%s: %.2f on white, %.2f on black" %
                                    (style, on_white, on_black))
        self.assertEqual(len(set(REGION_STYLES_256.values())), len(REGION_STYLES_256))

    def test_verdicts_in_their_colours(self):
        # (the text, the file, its style with 8 colours, with 256: green,
        # red and amber keep their meaning)
        cases = [("PE标识：PE", "usual.exe", (True, False, True, 34), (True, False, False, 1028)),
                 ("PE标识不正确", "notpe.exe", (False, False, False, 31), (False, False, False, 1160)),
                 ("PE标识不在前500字节内", "far.exe", (False, False, False, 33), (False, False, False, 1166)),
                 ("MZ标识不正确", "plain.exe", (False, False, False, 31), (False, False, False, 1160)),
                 ("插桩程序：", "usual.exe", (False, False, False, 34), (False, False, False, 1097)),
                 ("  地址", "usual.exe", (False, True, False, None), (False, False, False, 1244))]
        basic, wide = self.verdict_screens("screen"), self.verdict_screens("tmux-256color")
        for text, name, in_basic, in_256 in cases:
            with self.subTest(text):
                self.assertEqual(line_style(basic[name], text), in_basic)
                self.assertEqual(line_style(wide[name], text), in_256)

    def test_no_colour_where_it_must_be_off(self):
        folder = tempfile.mkdtemp(prefix="mzinspect-colour-")
        make_fixtures(folder)
        try:
            # vt100 and vt220 have no colours in their terminfo entries.
            for term, colour in [("dumb", True), (None, True), (EDITING, False), ("vt100", True), ("vt220", True)]:
                with self.subTest(term=term, colour=colour):
                    s = Session([PROGRAM], folder, environment(term, "C.UTF-8", folder, colour))
                    s.wait_for_prompts(1)
                    s.type(b"usual.exe\rplain.exe\r\x04")
                    self.assertEqual(s.finish(), 0, s.tail())
                    self.assertNotRegex(s.out, rb"\x1b\[[0-9;]*m")
                    if term in ("dumb", None):
                        self.assertNotIn(b"\x1b", s.out)
            # The Linux console keeps its eight.
            s = Session([PROGRAM], folder, environment("linux", "C.UTF-8", folder, True))
            s.wait_for_prompts(1)
            s.type(b"usual.exe\r\x04")
            self.assertEqual(s.finish(), 0, s.tail())
            self.assertIn(b"\x1b[0;36m", s.out)
            # On, it changes nothing but the sequences.
            shown = {}
            for colour in [False, True]:
                s = Session([PROGRAM], folder, environment(EDITING, "C.UTF-8", folder, colour))
                s.wait_for_prompts(1)
                s.type(b"usual.exe\rreloc.exe\rplain.exe\r\x04")
                self.assertEqual(s.finish(), 0, s.tail())
                shown[colour] = settled(s.out)
            self.assertRegex(shown[True], rb"\x1b\[0;38;5;30m")
            self.assertEqual(re.sub(rb"\x1b\[[0-9;]*m", b"", shown[True]), shown[False])
        finally:
            shutil.rmtree(folder)


class ColourWaysOut(WithFixtures):
    """A signal in the middle of a coloured report: the terminal is left in
    its default colour, with no character and no escape sequence cut in
    half, whatever the point it comes at; after Ctrl-Z and fg the colour is
    the one the report was in."""

    PLAIN = (False, False, False, None)
    # 200 reports of the usual PE, about 1 MB at a terminal of 256 colours.
    LINE = b" ".join([b"reloc.exe", b"usual.exe"] * 100) + b"\r"

    def coloured(self, job_control=False):
        s = Session([PROGRAM], self.folder, environment(EDITING, "C.UTF-8", self.folder, colour=True),
                    job_control=job_control)
        s.wait_for_prompts(1)
        s.type(self.LINE)
        return s

    def after_texts(self, streams):
        """Each stream shown by a terminal (tmux), each followed by an
        echo: the cells of each echo's text. A stream left in a colour gives
        its echo that colour; one cut in a sequence swallows its start."""
        folder = tempfile.mkdtemp(prefix="mzinspect-ways-")
        try:
            for i, stream in enumerate(streams):
                with open(os.path.join(folder, "s%d" % i), "wb") as f:
                    f.write(stream)
            # After each echo, CAN and a reset, so that a fault of one stream
            # shows only in its own echo.
            script = "; ".join("cat s%d; printf 'AFTER%d.\\n\\030\\033[0m\\n'" % (i, i) for i in range(len(streams)))
            screen = TmuxScreen("sh -c \"%s; printf DONE; sleep 60\"" % script, folder, "C.UTF-8", columns=120,
                                rows=40, term="xterm-256color")
            try:
                end = time.time() + TIMEOUT
                while "DONE" not in screen.screen() and time.time() < end:
                    time.sleep(0.1)
                lines = styled_lines(screen.screen(styles=True))
            finally:
                screen.close()
        finally:
            shutil.rmtree(folder)
        texts = {}
        for cells in lines:
            row = "".join(character for character, _ in cells)
            for match in re.finditer(r"AFTER(\d+)\.", row):
                column = display_width(row[:match.start()])
                texts[int(match.group(1))] = cells[column:column + display_width(match.group(0))]
        return texts

    def assert_left_plain(self, streams, what, whole=None):
        """whole: which streams the terminal driver did not cut (it drops
        the output it holds when Ctrl-C is typed)."""
        texts = self.after_texts(streams)
        for i, (case, stream) in enumerate(zip(what, streams)):
            with self.subTest(case):
                if whole is None or whole[i]:
                    # No character cut in half: the whole stream is UTF-8.
                    stream.decode("utf-8")
                self.assertIn(i, texts, "the echo after %s is not on the screen" % case)
                self.assertEqual({style for _, style in texts[i]}, {self.PLAIN}, case)

    def test_a_signal_at_any_point_leaves_the_default_colour(self):
        ways = [("SIGTERM", lambda s: os.kill(s.pid, signal.SIGTERM), signal.SIGTERM),
                ("Ctrl-C", lambda s: s.type(b"\x03"), signal.SIGINT),
                ("SIGHUP", lambda s: os.kill(s.pid, signal.SIGHUP), signal.SIGHUP),
                ("SIGQUIT", lambda s: os.kill(s.pid, signal.SIGQUIT), signal.SIGQUIT)]
        streams, what, whole = [], [], []
        for name, send, by in ways:
            # Points in the first report and far into the batch, none on a
            # chosen byte: the program is mostly waiting for the terminal to
            # take its output there.
            for point in [1500, 4000, 7777, 30001, 120000, 400003]:
                s = self.coloured()
                s.read_for(TIMEOUT, lambda: len(s.out) > point)
                send(s)
                status = s.finish()
                case = "%s after %d bytes" % (name, point)
                self.assertTrue(status is not None and os.WIFSIGNALED(status) and os.WTERMSIG(status) == by,
                                (case, status, s.tail()))
                self.assertEqual(modes_differ(s.found_modes, s.modes_left), [], case)
                streams.append(s.out)
                what.append(case)
                whole.append(name != "Ctrl-C")
        self.assert_left_plain(streams, what, whole)

    def test_a_stop_ends_the_colour_and_fg_brings_it_back(self):
        """SIGTSTP as Ctrl-Z sends it, but by kill: Ctrl-Z typed also has
        the driver drop the output it holds, and then the stream cannot
        tell which colour was on (the typed key is WaysOut's)."""
        streams, what = [], []
        for point in [2500, 9000, 60001, 200003]:
            s = self.coloured(job_control=True)
            pid = s.program_pid()
            s.read_for(TIMEOUT, lambda: len(s.out) > point)
            os.kill(pid, signal.SIGTSTP)
            s.wait_until(lambda: process_state(pid) == "T", "stopped by Ctrl-Z")
            # All that the program wrote before it stopped.
            s.read_for(0.3)
            stopped = s.out
            streams.append(stopped)
            what.append("stopped after %d bytes" % point)
            os.kill(pid, signal.SIGCONT)
            s.wait_until(lambda: len(s.out) > len(stopped) + 2000, "the report going on after fg")
            # Before any text, the style that was on before the stop.
            styles = re.findall(rb"\x1b\[[0-9;]*m", stopped)
            self.assertGreater(len(styles), 1)
            self.assertTrue(stopped.endswith(b"\x18\x1b[0m\x1b[?2004l"), stopped[-40:])
            resumed = s.out[len(stopped):]
            self.assertTrue(resumed.startswith(styles[-2]) or resumed.startswith(b"\x1b[?2004h" + styles[-2]),
                            (styles[-2], resumed[:40]))
            os.kill(pid, signal.SIGTERM)
            s.finish()
            self.assertEqual(modes_differ(s.found_modes, s.modes_left), [])
        self.assert_left_plain(streams, what)


class CompletionListsBesideBash(unittest.TestCase):
    """Alt-=, Alt-? and Alt-* on a tmux screen beside bash's read -e
    (readline on its defaults: an empty inputrc), in one folder, at widths
    where the columns of the list change: the same rows of names, the line
    drawn again as it was, and the line Alt-* leaves. The names stand in a
    folder of their own, away from tmux's hidden .tmux.conf, which readline
    lists for an empty word and the tool does not."""

    FOLDERS = ["alpha", "alpine", "beta", "x y"]
    FILES = ["beta.exe"] + ["file%d.txt" % i for i in range(1, 13)]

    def shown(self, command, prompt, columns, keys):
        """What follows the first prompt on the screen once the keys are
        typed: the rows up to the next prompt, and the line after it (the
        rows it wraps over joined), the prompt left out."""
        folder = tempfile.mkdtemp(prefix="mzinspect-lists-")
        names = os.path.join(folder, "names")
        for name in self.FOLDERS:
            os.makedirs(os.path.join(names, name))
        for name in self.FILES:
            open(os.path.join(names, name), "w").close()
        with open(os.path.join(folder, "inputrc"), "w"):
            pass
        screen = TmuxScreen("sh -c 'cd names && exec env INPUTRC=../inputrc %s'" % command.replace("'", "'\\''"),
                            folder, "C.UTF-8", columns=columns, rows=30)
        try:
            end = time.time() + TIMEOUT
            while prompt not in screen.screen() and time.time() < end:
                time.sleep(0.1)
            screen.type_keys(*keys)
            screen.settled_screen()
            lines = screen.tmux("capture-pane", "-p", "-J").decode().rstrip("\n").split("\n")
        finally:
            screen.close()
            shutil.rmtree(folder)
        starts = [i for i, line in enumerate(lines) if line.startswith(prompt)]
        self.assertTrue(starts, "no prompt %r on the screen:\n%s" % (prompt, "\n".join(lines)))
        rows = [line.rstrip() for line in lines[starts[0] + 1:starts[-1]]]
        return rows, lines[starts[-1]][len(prompt):].rstrip()

    def test_lists_and_the_line_left_are_bashs(self):
        # A prompt without a space at its end, which the screen would not show.
        bash = "bash --norc --noprofile -c 'IFS= read -e -r -p readline: line; sleep 60'"
        for columns, keys in [(60, ["M-="]), (61, ["M-?"]), (73, ["M-="]), (60, [("l", "fi"), "M-?"]),
                              (80, [("l", "filx"), "C-b", "M-="]), (60, [("l", "il"), "C-b", "M-*"]),
                              (80, [("l", "al"), "M-*", ("l", "Q")])]:
            tool = self.shown(PROGRAM, PROMPT.decode(), columns, keys)
            readline = self.shown(bash, "readline:", columns, keys)
            self.assertEqual(tool, readline, (columns, keys))
            if "M-*" not in keys:
                self.assertTrue(tool[0], (columns, keys, "no list"))


class NativeLineEditing(unittest.TestCase):
    """Typing paths as a person does: completion, recall, editing keys."""

    def screen_after(self, *lines):
        """Each line is a list of keys, typed once its prompt is on the
        screen; returns the screen once the prompt after the last shows."""
        folder = tempfile.mkdtemp(prefix="mzinspect-edit-")
        make_fixtures(folder)
        screen = TmuxScreen(PROGRAM, folder, "C.UTF-8")
        try:
            for count, keys in enumerate(lines, 1):
                screen.wait_for_prompts(count)
                screen.type_keys(*keys)
            screen.wait_for_prompts(len(lines) + 1)
            return screen.screen()
        finally:
            screen.close()
            shutil.rmtree(folder)

    def passes(self, screen):
        """What each pass showed after its prompt: the typed line and the
        first two bytes of a non-MZ file, or the failure message."""
        shown = []
        for part in screen.split(PROMPT.decode())[1:]:
            marks = re.findall(r"^\s+(Q\d)$", part, re.M)
            shown.append((part.split("\n")[0].split("  地址")[0].rstrip(),
                          marks[0] if marks else "Can not read" if "Can not read" in part else "?"))
        return shown

    def test_tab_completes_and_the_completed_path_opens(self):
        screen = self.screen_after([("l", "pla"), "Tab", "Enter"], [("l", "测"), "Tab", "Enter"],
                                   [("l", "my"), "Tab", ("l", "a"), "Tab", "Enter"],
                                   [("l", "'my files/a"), "Tab", "Enter"])
        self.assertEqual(self.passes(screen)[:4], [("plain.exe", "Q4"), ("测试.exe", "Q1"),
                                                   ("'my files/a b.exe'", "Q3"), ("'my files/a b.exe'", "Q3")],
                         screen)

    def test_second_tab_lists_the_choices(self):
        screen = self.screen_after([("l", "notgbk"), "Tab", "Tab", ("l", "1.bin"), "Enter"])
        self.assertRegex(screen, r"notgbk1\.bin\s+notgbk2\.bin")

    def test_up_and_down_recall_the_lines_typed_before(self):
        screen = self.screen_after([("l", "plain.exe"), "Enter"], [("l", "café.exe"), "Enter"],
                                   ["Up", "Up", "Enter"], ["Up", "Up", "Up", "Down", "Enter"])
        self.assertEqual([mark for _, mark in self.passes(screen)[:4]], ["Q4", "Q2", "Q4", "Q2"], screen)

    def test_arrow_keys_edit_and_never_become_part_of_a_path(self):
        screen = self.screen_after(["Down", "Up", ("l", "plainXexe"), "Left", "Left", "Left", "BSpace",
                                    ("l", "."), "Right", "Right", "Right", "Enter"],
                                   [("l", "测试测"), "BSpace", ("l", ".exe"), "Enter"])
        self.assertEqual(self.passes(screen)[:2], [("plain.exe", "Q4"), ("测试.exe", "Q1")], screen)
        self.assertNotIn("\x1b", screen)

    def test_a_line_that_ends_at_the_edge_keeps_the_rows_above(self):
        """A line as wide as the window leaves the cursor on the next row:
        drawn again, it must not climb over the row above the prompt."""
        folder = tempfile.mkdtemp(prefix="mzinspect-edit-")
        screen = TmuxScreen("sh -c 'echo the row above; exec %s'" % PROGRAM, folder, "C.UTF-8", columns=80, rows=10)
        try:
            screen.wait_for_prompts(1)
            # 29 columns of prompt and 51 of line; one more and Backspace
            # draw it whole, the cursor at the edge; Left draws it again.
            screen.type_keys(("l", "a" * 52), "BSpace", "Left", "Left")
            shown = screen.screen()
            self.assertTrue(shown.startswith("the row above\nPlease input the file's path:" + "a" * 51 + "\n"), shown)
        finally:
            screen.close()
            shutil.rmtree(folder)

    def test_long_lines_wrap_over_rows(self):
        """In 60 columns: every character of a line wider than the window,
        the one under the cursor too, while it is edited and after Enter."""
        folder = tempfile.mkdtemp(prefix="mzinspect-edit-")
        line = "a" * 56 + "HIJK"
        chinese = "测" * 40
        screen = TmuxScreen(PROGRAM, folder, "C.UTF-8", columns=60, rows=30)
        try:
            def rows():
                return [row.rstrip() for row in screen.screen().split("\n")]
            screen.wait_for_prompts(1)
            screen.type_keys(("l", line), "Left", "Left", "Left")
            drawn = rows()
            start = next(i for i, row in enumerate(drawn) if row.startswith(PROMPT.decode()))
            self.assertEqual("".join(drawn[start:start + 2]), PROMPT.decode() + line, drawn)
            screen.type_keys("DC", "Enter")
            screen.wait_for_prompts(2)
            self.assertEqual("".join(rows()[start:start + 2]), PROMPT.decode() + "a" * 56 + "HJK")
            screen.type_keys(("l", chinese))
            drawn = rows()
            start = max(i for i, row in enumerate(drawn) if row.startswith(PROMPT.decode()))
            # 29 columns of prompt and 15 characters; the 16th, which would
            # straddle the edge, begins the next row.
            self.assertEqual(drawn[start], PROMPT.decode() + "测" * 15, drawn)
            self.assertEqual(drawn[start + 1], "测" * 25, drawn)
            screen.type_keys("Enter")
            screen.wait_for_prompts(3)
            self.assertEqual(rows()[start:start + 3], [PROMPT.decode() + "测" * 15, "测" * 25, "Can not read the file!"])
        finally:
            screen.close()
            shutil.rmtree(folder)

    def test_second_word_of_a_line_gets_its_own_prompt(self):
        screen = self.screen_after([("l", "plain.exe 测试.exe"), "Enter"])
        self.assertEqual(self.passes(screen)[:2], [("plain.exe 测试.exe", "Q4"), ("", "Q1")], screen)


def console_cells(path):
    """The console's buffer as console_attributes_probe --cells wrote it:
    a row a line, each a list of (character, attributes) a cell."""
    rows = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            attributes, text = line.rstrip("\n").split("\t", 1)
            codes = [int(attributes[i:i + 4], 16) for i in range(0, len(attributes), 4)]
            assert len(codes) == len(text), (len(codes), len(text), text)
            rows.append(list(zip(text, codes)))
    return rows


# The texts of a report that the verdict and messages' style colours.
VERDICT_TEXTS = {"MZ标识不正确，非可执行文件！": "verdict", "PE标识不正确，非PE文件！": "verdict",
                 "PE标识不在前500字节内，无法检查！": "cannot check"}
# Texts in the console's own colours.
PLAIN_TEXTS = ["Please input the file's path:", "Can not read the file!", "mzinspect: nosuch.exe: No such file"]
# No row of the reports reaches this column of a window 120 wide (the
# longest, a prompt with the column header after it where the paths are not
# typed, ends at 83).
PAST_EVERY_LINE = 90


def buffer_problems(rows, found, file):
    """What is wrong with the cells of a console whose attributes were found
    at start, the last dump in it being the file's: a coloured cell that
    does not read at 3:1 on its own cell's background (the legacy table:
    Wine reports sixteen blacks) or is in that background's colour; a
    region in more attributes than one, or in those of another region or
    of the plain text; a plain text not in the attributes found; a cell past
    every line's end not in them; a cell in attributes that no region has."""
    problems, seen = [], {}
    texts = ["".join(c for c, _ in row) for row in rows]
    # The full dump: its column header (after the prompt, where the paths
    # are not typed) and 32 rows from 00000000.
    dumps = [y for y in range(len(rows) - 32) if "  地址    0  1" in texts[y] and texts[y + 1].startswith("00000000: ")]
    if not dumps:
        return ["no dump in the buffer"]
    header = dumps[-1]
    expected = regions(file)
    seen["label"] = {a for c, a in rows[header][texts[header].index("  地址"):] if c != " "}
    for y in range(header + 1, header + 33):
        label = re.match(r"([0-9A-F]{8}): ", texts[y])
        seen["label"].update(a for _, a in rows[y][:9])
        for k in range(16 if label else 0):
            at = 10 + 3 * k
            if re.fullmatch(r"[0-9A-F]{2}", texts[y][at:at + 2]):
                name = expected[int(label.group(1), 16) + k]
                seen.setdefault(name, set()).update(rows[y][at + i][1] for i in range(2))
    for y, text in enumerate(texts):
        for words, name in VERDICT_TEXTS.items():
            at = text.find(words)
            if at >= 0:
                seen.setdefault(name, set()).update(a for _, a in rows[y][at:at + len(words)])
        for words in PLAIN_TEXTS:
            at = text.find(words)
            if at >= 0:
                seen.setdefault("plain", set()).update(a for _, a in rows[y][at:at + len(words)])
    for name in ["label", "mz signature", "header fields", "pe pointer", "dos stub", "relocations",
                 "pe signature", "verdict", "cannot check", "plain"]:
        if len(seen.get(name, ())) != 1:
            problems.append("%s in %s" % (name, sorted("%02X" % a for a in seen.get(name, ()))))
    if seen.get("plain") != {found}:
        problems.append("plain text not in the attributes found, %02X" % found)
    owners = {}
    for name, attributes in seen.items():
        for a in attributes:
            owners.setdefault(a, []).append(name)
    problems += ["%s share %02X" % (" and ".join(sorted(names)), a) for a, names in owners.items() if len(names) > 1]
    for y, row in enumerate(rows):
        for x, (character, a) in enumerate(row):
            colour, cell = a & 0x0F, (a >> 4) & 0x0F
            ratio = contrast(CONSOLE_LEGACY_TABLE[colour], CONSOLE_LEGACY_TABLE[cell])
            if a != found and (colour == cell or ratio < 3):
                problems.append("row %d cell %d %r: %02X reads at %.2f" % (y, x, character, a, ratio))
            if x >= PAST_EVERY_LINE and a != found:
                problems.append("row %d ends in %02X from cell %d: %r" % (y, a, x, texts[y].rstrip()))
                break
            if a not in owners:
                problems.append("row %d cell %d %r: %02X, no region's" % (y, x, character, a))
                break
    return problems


def write_reloc_batch(folder, count):
    """A relocation case, reloc.exe, and paths.txt naming it count times."""
    with open(os.path.join(folder, "reloc.exe"), "wb") as f:
        f.write(with_relocations(usual_pe(), 2, 0x24))
    with open(os.path.join(folder, "paths.txt"), "w") as f:
        f.write("reloc.exe\n" * count)


class WindowsConsole(unittest.TestCase):
    """The Windows build under Wine in a pseudo-terminal, which Wine turns
    into a console: the program writes with WriteConsoleW and reads with
    ReadConsoleW there."""

    def run_typed(self, lang, lines, files=None, until=None):
        """The lines typed, each once the console reads; files, more files
        (name: bytes) beside the fixtures; until, bytes that the output
        ends with, for a run whose console draws a prompt again (Wine's
        does for a line it wrapped)."""
        folder = tempfile.mkdtemp(prefix="mzinspect-wine-")
        make_fixtures(folder)
        for name, data in (files or {}).items():
            path = os.path.join(folder, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(data)
        s = Session(["wine", PROGRAM], folder, dict(environment(EDITING, lang, folder), **WINE))
        try:
            for count, line in enumerate(lines, 1):
                s.wait_for_prompts(count, TIMEOUT)
                # Wine's console switches the terminal to raw mode only when
                # the program first reads; what is typed before is mangled.
                s.wait_until(lambda: not s.modes()[3] & termios.ECHO, "Wine's console reading", TIMEOUT)
                s.type(line.replace(b"FOLDER", folder.encode()) + b"\r")
            s.wait_for_prompts(len(lines) + 1, TIMEOUT)
            if until is not None:
                s.wait_until(lambda: until in s.out, repr(until), TIMEOUT)
        finally:
            s.kill()
            shutil.rmtree(folder)
        # What Wine's console draws, less its cursor and erase sequences.
        return re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]", b"", s.out).decode("utf-8", "replace")

    def test_captions_are_legible(self):
        screen = self.run_typed("C.UTF-8", [b"usual.exe", b"plain.exe"])
        for caption in ["  地址    0  1", "EXE文件标识：", "重定位项偏移：", "插桩程序：", "PE标识：PE",
                        "MZ标识不正确，非可执行文件！"]:
            self.assertIn(caption, screen)

    def test_typed_names_open_whatever_the_ansi_code_page(self):
        for lang in ["zh_CN.UTF-8", "en_US.UTF-8"]:  # ANSI code pages 936 and 1252
            with self.subTest(lang):
                screen = self.run_typed(lang, ["测试.exe".encode(), "café.exe".encode(), b'"my files/a b.exe"',
                                               b'"FOLDER/my files/a b.exe"'])
                self.assertNotIn("Can not read the file!", screen)
                for mark in ["Q1", "Q2", "Q3"]:
                    self.assertRegex(screen, r"\n\s*" + mark + r"\s*\r?\n")
                self.assertEqual(screen.count("MZ标识不正确"), 4)

    def test_tab_completes_at_the_console(self):
        """As cmd.exe completes: the name before the cursor, a folder and
        then a name in it (the backslash typed), a name with a space in
        double quotes; Tab again the next name; Up still recalls the line."""
        screen = self.run_typed("C.UTF-8", [b"usu\t", "中文目\t\\测\t".encode(), "空\t\\a\t".encode(),
                                            b"notgbk\t\t", b"\x1b[A"])
        self.assertNotIn("Can not read the file!", screen)
        self.assertEqual(screen.count("EXE文件标识"), 1, screen)
        for mark in ["Q6", "Q7"]:
            self.assertRegex(screen, r"\n\s*" + mark + r"\s*\r?\n")
        self.assertIn("中文目录\\测试二.exe", screen)
        self.assertIn('"空 格\\a.exe"', screen)
        # The first Tab wrote the first name, the second the second (the
        # screen, its cursor moves taken out, shows each writing in turn),
        # and Up recalled that line.
        self.assertEqual(screen.count("MZ标识不正确"), 4, screen)
        self.assertIn("path:notgbknotgbk1.binnotgbk2.bin\n", screen.replace("\r", ""))
        self.assertIn("path:notgbk2.bin\n", screen.replace("\r", ""))

    def test_tab_as_cmd_quotes_and_cycles(self):
        """cmd's way: a path with any of cmd's characters quoted whole, and
        nothing added after it; quotes anywhere in the word only hide white
        space ("my files"\\a); Tab in the middle of a line drops the text
        after the cursor; the names of a folder cycle in cmd's order, case
        ignored, ASCII first; and a path past 260 characters completes."""
        specials = " &()[]{}^=;!'+,`~"
        # Each file's two bytes, which its report shows: Sa, Sb, ...
        files = {"n%02d%sx.exe" % (i, c): b"S" + bytes([97 + i]) for i, c in enumerate(specials)}
        order = ["Abc0.txt", "ABC1.exe", "abc2.exe", "中文abc.exe", "文件abc.exe"]
        files.update(("o/" + name, b"O%d" % i) for i, name in enumerate(order))
        deep = "/".join(["d" * 60] * 5)
        files[deep + "/deep.exe"] = b"QD"
        lines = [("n%02d\t" % i).encode() for i in range(len(specials))]
        lines += [b'"my files"\\a\t', b"unireloc.exe" + b"\x1b[D" * 9 + b"\t\t"]
        lines += [b"o\\" + b"\t" * k for k in range(1, len(order) + 1)]
        lines += [(deep.replace("/", "\\") + "\\de\t").encode(), b"plain.exe"]
        screen = self.run_typed("C.UTF-8", lines, dict(files, **{"uniquely-named-sample.exe": b"QU"}),
                                until="Q4".encode())
        self.assertNotIn("Can not read the file!", screen)
        marks = re.findall(r"\n\s*(S[a-z]|Q3|QU|O\d|QD|Q4)\s*\r?\n", screen)
        self.assertEqual(marks, ["S" + chr(97 + i) for i in range(len(specials))] + ["Q3", "QU"] +
                         ["O%d" % i for i in range(len(order))] + ["QD", "Q4"], screen)
        for i, c in enumerate(specials):
            self.assertIn('"n%02d%sx.exe"' % (i, c), screen)
        self.assertIn('"my files\\a b.exe"', screen)

    def test_tab_at_the_bottom_row_writes_the_line_once(self):
        """With the prompt on the last row, as after any report, a line wider
        than the window and Tab after Tab: the console scrolls, and each Tab
        writes the line where it now stands."""
        folder = tempfile.mkdtemp(prefix="mzinspect-wine-")
        make_fixtures(folder)
        for i in range(1, 4):
            with open(os.path.join(folder, "aaaa%d.exe" % i), "wb") as f:
                f.write(b"A%d" % i)
        words = " ".join("%s=%s" % kv for kv in WINE.items())
        screen = TmuxScreen("env %s wine %s" % (words, PROGRAM), folder, "C.UTF-8", columns=40, rows=12)
        try:
            screen.wait_for_prompts(1)
            screen.wait_until_reading()
            screen.type_line("usual.exe")
            screen.wait_for_prompts(2)
            long_word = "x" * 30
            screen.type_keys(("l", long_word + " aaaa"), "Tab", "Tab", "Tab")
            time.sleep(0.5)
            shown = screen.screen()
            screen.type_keys("Enter")
            screen.wait_for_prompts(3)
            # (Wine's console writes a wrapped line row by row, so no copy
            # of it is one row of the capture: its name is counted.)
            self.assertEqual(shown.count(" aaaa"), 1, shown)
            self.assertRegex(screen.screen(), r"\n\s*A3\s*\n")
        finally:
            screen.close()
            shutil.rmtree(folder)

    def test_why_a_path_failed_shows_at_the_console(self):
        screen = self.run_typed("C.UTF-8", ["不存在.exe".encode()])
        self.assertRegex(screen, r"Can not read the file!\r*\nmzinspect: 不存在\.exe: No such file or directory\r*\n")

    def test_a_disguising_name_is_escaped_at_the_console(self):
        """A right-to-left override would show the name as "nopeexe.jpg"."""
        screen = self.run_typed("C.UTF-8", ["nope\u202egpj.exe".encode()])
        # (The console's own echo of the typed line is the console's.)
        self.assertIn("mzinspect: nope\\xE2\\x80\\xAEgpj.exe: No such file or directory", screen)

    def wine_colour_screen(self, file, **environment):
        """The screen, with its colour sequences, of the file's pass in
        Wine's console, the program started with the environment given."""
        folder = tempfile.mkdtemp(prefix="mzinspect-wine-")
        with open(os.path.join(folder, "reloc.exe"), "wb") as f:
            f.write(file)
        words = " ".join("%s=%s" % kv for kv in dict(WINE, **environment).items())
        screen = TmuxScreen("env %s wine %s" % (words, PROGRAM), folder, "C.UTF-8")
        try:
            screen.wait_for_prompts(1)
            screen.wait_until_reading()
            screen.type_line("reloc.exe")
            screen.wait_for_prompts(2)
            return screen.settled_screen(styles=True)
        finally:
            screen.close()
            shutil.rmtree(folder)

    def test_colours_in_wines_console(self):
        """Wine's console takes the terminal's sequences (the mode Windows 10
        calls virtual-terminal processing), as a real console does."""
        file = with_relocations(usual_pe(), 2, 0x24)
        self.assertEqual(colour_problems(self.wine_colour_screen(file), file), [])

    def test_colours_where_the_console_refuses_terminal_sequences(self):
        """As on Windows 7 and 8.1: the console's text attributes, chosen for
        its black background, region by region (Wine shows them as the
        bright and plain colours of a terminal). Blue (2.44) and magenta
        (2.23) do not read on black in the legacy table: the stub is bright
        white, the relocations bright magenta."""
        file = with_relocations(usual_pe(), 2, 0x24)
        captured = self.wine_colour_screen(file, MZINSPECT_LEGACY_CONSOLE="1")
        attributes = {"plain": (False, False, False, None), "mz signature": (False, False, False, 96),
                      "header fields": (False, False, False, 36), "pe pointer": (False, False, False, 93),
                      "dos stub": (False, False, False, 97), "relocations": (False, False, False, 95),
                      "pe signature": (False, False, False, 92)}
        self.assertEqual(colour_problems(captured, file, attributes, (False, False, False, 90)), [])
        self.assertEqual(line_style(captured, "Please input the file's path:"), (False, False, False, None))

    def test_each_region_its_colour_on_a_blue_background(self):
        """Where the console refuses terminal sequences and its background
        is not black (cmd's `color 1E`: bright yellow on blue, set by the
        probe), each region keeps a colour of its own, none the text's own,
        each at a contrast of 3:1 or more against that background in
        Windows' own colour table. (Wine's console reports a table of black
        colours; tmux draws the attributes in its own palette.)"""
        windows_table = CONSOLE_LEGACY_TABLE
        # Wine draws the console's colours as the 16 of SGR (30-37, 90-97).
        ansi_to_console = [0, 4, 2, 6, 1, 5, 3, 7]

        def console_colour(style):
            # White, the console's default, Wine draws in the terminal's.
            code = style[3]
            return 7 if code is None else ansi_to_console[code % 10] + (8 if code >= 90 else 0)

        probe = os.path.join(os.path.dirname(PROGRAM), "console_attributes_probe.exe")
        folder = tempfile.mkdtemp(prefix="mzinspect-wine-")
        file = with_relocations(usual_pe(), 2, 0x24)
        with open(os.path.join(folder, "reloc.exe"), "wb") as f:
            f.write(file)
        words = " ".join("%s=%s" % kv for kv in dict(WINE, MZINSPECT_LEGACY_CONSOLE="1").items())
        screen = TmuxScreen("env %s wine %s --attributes 1E %s" % (words, probe, PROGRAM), folder, "C.UTF-8")
        try:
            screen.wait_for_prompts(1)
            screen.wait_until_reading()
            screen.type_line("reloc.exe")
            screen.wait_for_prompts(2)
            captured = screen.settled_screen(styles=True)
        finally:
            screen.close()
            shutil.rmtree(folder)
        expected = regions(file)
        seen = {}
        for cells in styled_lines(captured):
            text = "".join(c for c, _ in cells)
            label = re.match(r"([0-9A-F]{8}): ", text)
            if not label:
                continue
            seen.setdefault("label", set()).add(cells[0][1])
            for k in range(16):
                at = 10 + 3 * k
                if not re.fullmatch(r"[0-9A-F]{2}", text[at:at + 2]):
                    break
                seen.setdefault(expected[int(label.group(1), 16) + k], set()).add(cells[at][1])
        names = ["plain", "label", "mz signature", "header fields", "pe pointer", "dos stub", "relocations",
                 "pe signature"]
        self.assertEqual(sorted(seen), sorted(names), captured)
        for name in names:
            self.assertEqual(len(seen[name]), 1, "%s: %s" % (name, seen[name]))
        colours = {name: console_colour(next(iter(seen[name]))) for name in names}
        self.assertEqual(colours["plain"], 0xE, colours)
        self.assertEqual(len(set(colours.values())), len(names), colours)
        for name in names:
            self.assertGreaterEqual(contrast(windows_table[colours[name]], windows_table[1]), 3, (name, colours))

    def test_every_background_reads_in_the_buffer(self):
        """On each of the sixteen backgrounds (cmd's `color XX`, set by the
        probe, each with a text colour of its own), the console refusing
        terminal sequences: read back from the console's buffer (the screen
        shows Wine's drawing of the attributes, in the terminal's palette),
        every region readable in attributes of its own, the plain text in
        the console's own, and every row's end too, in a window that the
        reports scroll (a row brought in by scrolling ended in 00 or 07):
        paths that fill the window first, then a file that is no PE, one
        whose signature lies past the window, one that is no MZ, two
        missing ones, and one that shows every region."""
        probe = os.path.join(os.path.dirname(PROGRAM), "console_attributes_probe.exe")
        pe = usual_pe()
        files = {"notpe.exe": pe[:PE_OFFSET] + b"NE" + pe[PE_OFFSET + 2:],
                 "far.exe": pe[:0x3C] + struct.pack("<I", 498) + pe[0x40:], "plain.exe": b"Q4",
                 "reloc.exe": with_relocations(pe, 2, 0x24)}
        # The long missing path's message wraps: the row its wrap brings
        # in is Wine's (07) where the message is not painted.
        paths = ["plain.exe", "plain.exe", "notpe.exe", "far.exe", "plain.exe", "nosuch.exe",
                 "nosuch-%s.exe" % ("x" * 150), "reloc.exe"]

        def cells_on(colours):
            folder = tempfile.mkdtemp(prefix="mzinspect-wine-")
            try:
                for name, data in files.items():
                    with open(os.path.join(folder, name), "wb") as f:
                        f.write(data)
                with open(os.path.join(folder, "paths.txt"), "w") as f:
                    f.write("".join(path + "\n" for path in paths))
                env = dict(environment(EDITING, "C.UTF-8", folder, colour=True), MZINSPECT_LEGACY_CONSOLE="1",
                           WINEDEBUG="-all", **{k: v for k, v in WINE.items() if k != "WINEDEBUG"})
                command = 'exec wine "$0" --attributes %s --cells cells.txt "$1" < paths.txt' % colours
                s = Session(["sh", "-c", command, probe, PROGRAM], folder, env, rows=130, columns=120)
                try:
                    # (Wine draws a blank as a move of the cursor.)
                    s.wait_until(lambda: re.search(rb"status ?[0-9A-F]{8}",
                                                   re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]", b"", s.out)),
                                 "the probe's line", TIMEOUT)
                finally:
                    s.kill()
                return console_cells(os.path.join(folder, "cells.txt"))
            finally:
                shutil.rmtree(folder)

        backgrounds = ["07", "1E", "2F", "30", "4F", "5F", "60", "70", "8F", "9F", "A0", "B0", "C0", "D0", "E0",
                       "F0"]
        with multiprocessing.pool.ThreadPool(4) as pool:
            buffers = pool.map(cells_on, backgrounds)
        for colours, rows in zip(backgrounds, buffers):
            with self.subTest(colours=colours):
                self.assertEqual(buffer_problems(rows, int(colours, 16), files["reloc.exe"]), [])

    def test_tab_folds_case_as_ntfs_does(self):
        """Names compared as Windows compares them, for every script: ü Tab
        offers Über2.exe beside über.exe, Ü Tab über.exe beside Über2.exe,
        ä finds Äpfel.exe and σ Σίγμα.exe; and a folder's names cycle in
        NTFS's order, each in capitals (ASCII, then Ü, Ω, Chinese)."""
        files = {"über.exe": b"U1", "Über2.exe": b"U2", "Äpfel.exe": b"A1", "Σίγμα.exe": b"G1"}
        order = ["Abc.exe", "über.exe", "Über2.exe", "ωmega.exe", "中文.exe"]
        files.update(("c/" + name, b"C%d" % i) for i, name in enumerate(order))
        lines = [t.encode() for t in ["ü\t", "ü\t\t", "Ü\t", "Ü\t\t", "ä\t", "σ\t"]]
        lines += [b"c\\" + b"\t" * k for k in range(1, len(order) + 1)]
        screen = self.run_typed("C.UTF-8", lines, files)
        self.assertNotIn("Can not read the file!", screen)
        marks = re.findall(r"\n\s*([UAGC]\d)\s*\r?\n", screen)
        self.assertEqual(marks, ["U1", "U2", "U1", "U2", "A1", "G1"] + ["C%d" % i for i in range(len(order))], screen)

    def test_attributes_as_fast_as_sequences(self):
        """150 reports coloured through the console's attributes against the
        same reports coloured with sequences (the first prompt to the last,
        each kind run in turn, the median of five pairs): a change of
        attributes a run of cells was a call the console answers, and they
        took 5 to 7 times as long; painted a write at a time, 1.8 to 2.2
        times under Wine, whose console is as tall as its window and so
        takes a write of 38 rows at most here; with the cursor asked of the
        console only every eighth write, medians of 1.2 to 1.5. The bound is
        the most the legacy consoles may take, and catches a call a run
        again."""
        folder = tempfile.mkdtemp(prefix="mzinspect-wine-")
        try:
            write_reloc_batch(folder, 150)

            def seconds(legacy):
                env = dict(environment(EDITING, "C.UTF-8", folder, colour=True), MZINSPECT_LEGACY_CONSOLE=legacy,
                           **WINE)
                s = Session(["sh", "-c", 'exec wine "$0" < paths.txt', PROGRAM], folder, env, rows=40, columns=120)
                try:
                    s.wait_for_prompts(1, TIMEOUT)
                    start = time.time()
                    s.wait_for_prompts(151, TIMEOUT)
                    return time.time() - start
                finally:
                    s.kill()

            ratios = sorted(seconds("1") / seconds("0") for _ in range(5))
            self.assertLessEqual(ratios[2], 2.0, ratios)
        finally:
            shutil.rmtree(folder)

    def test_ctrl_c_leaves_the_console_in_the_colours_it_found(self):
        """Ctrl-C in the middle of a report, or at the prompt, ends the
        program as Ctrl-C ends a Windows program, with STATUS_CONTROL_C_EXIT
        (0xC000013A), and with the console in its own colours: where it
        refuses terminal sequences, its attributes as they were; where it
        takes them, the colour ended, so that the next program's text (the
        probe's, which starts it as cmd.exe does) is plain. The event comes
        in a thread of its own while a pass is being written, so it is a
        race: several trials."""
        probe = os.path.join(os.path.dirname(PROGRAM), "console_attributes_probe.exe")
        LINE = rb"attributes before ([0-9A-F]{4}) after ([0-9A-F]{4}), status ([0-9A-F]{8})"

        def shown(out):
            """The text, Wine's cursor moves over blanks (ESC [ n C) as
            blanks, and for each character whether a colour was on."""
            text, styled, colour = bytearray(), [], False
            for token in re.finditer(rb"\x1b\[([0-9;?]*)([A-Za-z])|[\s\S]", out):
                if token.group(2) == b"m":
                    colour = token.group(1) not in (b"", b"0")
                elif token.group(2) == b"C":
                    count = int(token.group(1) or b"1")
                    text += b" " * count
                    styled += [colour] * count
                elif token.group(2) is None:
                    text += token.group(0)
                    styled.append(colour)
            return bytes(text), styled

        folder = tempfile.mkdtemp(prefix="mzinspect-wine-")
        try:
            write_reloc_batch(folder, 1000)
            # Where the console takes sequences, a cut that leaves a colour
            # on came in one trial in four to one in two before the writing
            # was guarded.
            for trial in range(24):
                legacy, at_prompt = trial % 4 == 0, trial % 4 == 3
                env = dict(environment(EDITING, "C.UTF-8", folder, colour=True), **WINE)
                if legacy:
                    env["MZINSPECT_LEGACY_CONSOLE"] = "1"
                command = 'exec wine "$0" "$1"' + ("" if at_prompt else " < paths.txt")
                with self.subTest(trial=trial, legacy=legacy, at_prompt=at_prompt):
                    s = Session(["sh", "-c", command, probe, PROGRAM], folder, env)
                    try:
                        # Into the reports, at a different point each time.
                        s.wait_for_prompts(1 if at_prompt else 2 + trial, TIMEOUT)
                        if at_prompt:
                            s.wait_until(lambda: not s.modes()[3] & termios.ECHO, "Wine's console reading", TIMEOUT)
                        s.type(b"\x03")
                        s.wait_until(lambda: re.search(LINE, shown(s.out)[0]), "the probe's line", TIMEOUT)
                    finally:
                        s.kill()
                    text, styled = shown(s.out)
                    found = re.search(LINE, text)
                    self.assertIsNotNone(found, s.tail())
                    self.assertEqual(found.group(3), b"C000013A", s.tail())
                    if legacy:
                        self.assertEqual(found.group(2), found.group(1), s.tail())
                    else:
                        self.assertFalse(styled[found.start()], s.tail())
                    # Ended by the Ctrl-C, not at the end of its input.
                    self.assertLess(s.out.count(PROMPT), 1000, s.tail())
        finally:
            shutil.rmtree(folder)

    def test_columns_line_up_in_wines_console(self):
        """Wine's console counts a Chinese character one column when it
        expands a tab; the program writes the tabs as spaces."""
        text = screen_of_two_reports("env %s wine %s" % (" ".join("%s=%s" % kv for kv in WINE.items()), PROGRAM),
                                     "C.UTF-8", wine=True)
        self.assertEqual(layout_problems(text), [], text)
        # A zero byte shows as a blank, as a real console shows it, and not
        # as Wine shows a zero (??); Wine's screen drops the blanks at a
        # line's end.
        self.assertRegex(text, r"\nPE标识：PE *\n")
        self.assertNotIn("PE标识：PE?", text)


# Wine's own prefix and quiet, as the test command sets them up.
WINE = {name: os.environ[name] for name in ["WINEPREFIX", "WINEDEBUG"] if name in os.environ}


def main():
    global PROGRAM
    parser = argparse.ArgumentParser()
    which = parser.add_mutually_exclusive_group(required=True)
    which.add_argument("--native")
    which.add_argument("--windows")
    args, rest = parser.parse_known_args()
    PROGRAM = os.path.abspath(args.native or args.windows)
    cases = ([NativeTerminal, TypedAhead, WaysOut, TerminalAsAFile, Completion, LargeFolders, Edges, Readline, NativeScreenLayout, Resizes, Colours,
              ColourWaysOut, NativeLineEditing, CompletionListsBesideBash]
             if args.native else [WindowsConsole])
    suite = unittest.TestSuite(unittest.defaultTestLoader.loadTestsFromTestCase(c) for c in cases)
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    sys.exit(0 if result.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
