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
import os
import pty
import re
import select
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

PROMPT = b"Please input the file's path:"
CTRL_D_DRAWN = b"^D\b\b  \b\b"
PROGRAM = None
TIMEOUT = 60


def usual_pe():
    """The usual PE layout: no relocations, the stub at 0x40, PE at 0x80."""
    f = bytearray(600)
    f[0:2] = b"MZ"
    struct.pack_into("<HHHHHHHHHHHHHH", f, 2, 0x90, 3, 0, 4, 0, 0xFFFF, 0, 0xB8, 0, 0, 0, 0x40, 0, 0)
    struct.pack_into("<I", f, 0x3C, 0x80)
    stub = b"\x0e\x1f\xba\x0e\x00\xb4\x09\xcd\x21\xb8\x01\x4c\xcd\x21This program cannot be run in DOS mode.\r\r\n$"
    f[0x40:0x40 + len(stub)] = stub
    f[0x80:0x84] = b"PE\0\0"
    return bytes(f)


def with_relocations(file, count, table):
    f = bytearray(file)
    struct.pack_into("<H", f, 0x06, count)
    struct.pack_into("<H", f, 0x18, table)
    return bytes(f)


def make_fixtures(folder):
    """Files named as users name them; each non-MZ one begins with two bytes
    of its own, which the report shows as text."""
    files = {
        "测试.exe": b"Q1",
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
    for name, data in files.items():
        path = os.path.join(folder, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)


def piped_output(argv, folder, typed):
    """What the program writes to a pipe for the typed text."""
    return subprocess.run(argv, cwd=folder, input=typed, stdout=subprocess.PIPE, check=True,
                          env=dict(os.environ, LANG="C.UTF-8")).stdout


class PtySession:
    """The program in a new pseudo-terminal: lines are typed once it has
    printed as many prompts as lines went before, and all it writes is kept."""

    def __init__(self, argv, folder, lang, wait_for_raw_mode=False):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.chdir(folder)
            env = dict(os.environ, LANG=lang, LC_ALL=lang)
            os.execvpe(argv[0], argv, env)
        self.out = b""
        self.prompts_seen = 0
        self.wait_for_raw_mode = wait_for_raw_mode

    def read_until(self, condition):
        end = time.time() + TIMEOUT
        while not condition() and time.time() < end:
            ready, _, _ = select.select([self.fd], [], [], 0.2)
            if ready:
                try:
                    data = os.read(self.fd, 65536)
                except OSError:
                    return False
                if not data:
                    return False
                self.out += data
        return condition()

    def wait_for_prompt(self):
        self.prompts_seen += 1
        if not self.read_until(lambda: self.out.count(PROMPT) >= self.prompts_seen):
            raise AssertionError("no prompt %d; the terminal got:\n%r" % (self.prompts_seen, self.out[-2000:]))
        # Wine's console switches the terminal to raw mode only when the
        # program first reads; what is typed before that is mangled.
        if self.wait_for_raw_mode:
            end = time.time() + TIMEOUT
            while termios.tcgetattr(self.fd)[3] & termios.ECHO and time.time() < end:
                time.sleep(0.05)

    def type(self, keys):
        self.wait_for_prompt()
        os.write(self.fd, keys)

    def end_input(self):
        """Ctrl-D on an empty line; returns the exit status."""
        self.type(b"\x04")
        self.read_until(lambda: False)  # until the program has closed the terminal
        _, status = os.waitpid(self.pid, 0)
        return status

    def kill(self):
        os.kill(self.pid, signal.SIGKILL)
        os.waitpid(self.pid, 0)
        os.close(self.fd)


def gbk_to_terminal(data, charset):
    """GBK as the program converts it: a byte that is not GBK becomes '.'."""
    text, i = "", 0
    while i < len(data):
        for size in (1, 2):
            try:
                text += data[i:i + size].decode("gbk")
                i += size
                break
            except UnicodeDecodeError:
                continue
        else:
            text += "."
            i += 1
    return text.encode(charset)


class NativeTerminal(unittest.TestCase):
    """The Linux build in a pseudo-terminal."""

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="mzinspect-tty-")
        make_fixtures(self.folder)

    def tearDown(self):
        shutil.rmtree(self.folder)

    def session(self, lang):
        return PtySession([PROGRAM], self.folder, lang)

    def typed_lines(self, lang, lines):
        s = self.session(lang)
        for line in lines:
            s.type(line + b"\r")
        status = s.end_input()
        self.assertTrue(os.WIFEXITED(status) and os.WEXITSTATUS(status) == 0, status)
        # The line editor draws the Ctrl-D that ends the input and erases it.
        self.assertTrue(s.out.endswith(PROMPT + CTRL_D_DRAWN + b"\r\n"), s.out[-100:])
        return s.out.replace(CTRL_D_DRAWN, b"")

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

    def test_utf8_terminal_gets_the_captions_as_utf8(self):
        lines = [b"usual.exe", b"reloc.exe", b"plain.exe"]
        out = self.typed_lines("C.UTF-8", lines)
        self.assertEqual(out, self.expected_on_terminal(lines, "utf-8"))
        self.assertIn("EXE文件标识：\tMZ".encode(), out)
        self.assertIn("MZ标识不正确，非可执行文件！".encode(), out)

    def test_gbk_terminal_gets_the_bytes_unchanged(self):
        lines = [b"usual.exe", b"notgbk1.bin"]
        out = self.typed_lines("zh_CN.GBK", lines)
        self.assertEqual(out, self.expected_on_terminal(lines, "gbk"))
        self.assertIn("EXE文件标识".encode("gbk"), out)

    def test_bytes_that_are_not_gbk_show_as_dots(self):
        out = self.typed_lines("C.UTF-8", [b"notgbk1.bin", b"notgbk2.bin"])
        self.assertIn(b"\r\n\t.A\r\n", out)
        self.assertIn(b"\r\n\t..\r\n", out)

    def test_typed_names_open(self):
        cases = [
            ("chinese name", "测试.exe".encode(), b"\tQ1"),
            ("accented name", "café.exe".encode(), b"\tQ2"),
            ("double-quoted path with a space", b'"my files/a b.exe"', b"\tQ3"),
            ("single-quoted path as dropped", b"'" + self.folder.encode() + b"/my files/a b.exe' ", b"\tQ3"),
            # The terminal's own editing: Backspace takes a whole character.
            ("backspace over a chinese character", "测试测".encode() + b"\x7f.exe", b"\tQ1"),
        ]
        for what, keys, shown in cases:
            with self.subTest(what):
                out = self.typed_lines("C.UTF-8", [keys])
                self.assertIn(shown + b"\r\n", out)
                self.assertNotIn(b"Can not read the file!", out)


    def test_output_to_a_file_gets_the_gbk_bytes(self):
        """Typed at a terminal with the output going to a file: no line
        editor, no conversion, the bytes that a pipe gets."""
        output = os.path.join(self.folder, "report.txt")
        s = PtySession(["/bin/sh", "-c", '"$0" > "$1"', PROGRAM, output], self.folder, "C.UTF-8")
        os.write(s.fd, b"usual.exe\r")
        os.write(s.fd, b"\x04")
        s.read_until(lambda: False)
        _, status = os.waitpid(s.pid, 0)
        self.assertEqual(status, 0)
        with open(output, "rb") as f:
            self.assertEqual(f.read(), piped_output([PROGRAM], self.folder, b"usual.exe\n"))


class TmuxScreen:
    """The program in a tmux window of 200 columns: what the screen shows."""

    def __init__(self, command, folder, lang):
        self.socket = "mzinspect-test-%d" % os.getpid()
        self.conf = os.path.join(folder, ".tmux.conf")
        with open(self.conf, "w") as f:
            f.write("set -g history-limit 50000\n")
        self.tmux("new-session", "-d", "-x", "200", "-y", "50", "-c", folder, "-e", "LANG=" + lang,
                  "-e", "LC_ALL=" + lang, command)

    def tmux(self, *args):
        return subprocess.run(["tmux", "-L", self.socket, "-f", self.conf] + list(args), check=True,
                              stdout=subprocess.PIPE, env=dict(os.environ, LANG="C.UTF-8")).stdout

    def screen(self):
        return self.tmux("capture-pane", "-p", "-S", "-").decode()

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


def display_width(text):
    return sum(2 if unicodedata.east_asian_width(c) in "WF" else 1 for c in text)


def first_cell_column(row):
    """The screen column of a dump row's first byte."""
    return 10 + len(row[10:]) - len(row[10:].lstrip(" "))


def layout_problems(screen):
    """What breaks the layout on the screen: column labels not over the first
    digit of their cells, the first row of the walk (the relocation block or
    the gap) not at the cell of 0x1E, table values not at one column."""
    problems = []
    lines = screen.split("\n")
    table_rows = headers = 0
    for line in lines:
        if line.startswith("  地址") and "HEX" not in line:
            headers += 1
            at = 0
            for digit, label in enumerate("0123456789ABCDEF"):
                at = line.index(label, at + 1)
                if display_width(line[:at]) != 10 + 3 * digit:
                    problems.append("label %s at column %d" % (label, display_width(line[:at])))
        match = re.match(r"000000[01][0-9A-F]: .. .. \S+：\s+", line)
        if match:
            table_rows += 1
            if display_width(match.group(0)) != 32:
                problems.append("value at column %d: %r" % (display_width(match.group(0)), line))
    walks = [lines[i + 2] for i, line in enumerate(lines) if "保留：" in line]
    for row in walks:
        if not row.startswith("00000010: ") or first_cell_column(row) != 52:
            problems.append("the walk's first row: %r" % row)
    if not walks or table_rows != 15 * len(walks) or headers < 4 * len(walks):
        problems.append("%d tables, %d table rows, %d headers" % (len(walks), table_rows, headers))
    return problems


class NativeScreenLayout(unittest.TestCase):
    """The layout on a real terminal screen."""

    def test_columns_line_up(self):
        folder = tempfile.mkdtemp(prefix="mzinspect-tmux-")
        make_fixtures(folder)
        screen = TmuxScreen(PROGRAM, folder, "C.UTF-8")
        try:
            for count, path in enumerate(["usual.exe", "reloc.exe"], 1):
                screen.wait_for_prompts(count)
                screen.type_line(path)
            screen.wait_for_prompts(3)
            text = screen.screen()
        finally:
            screen.close()
            shutil.rmtree(folder)
        self.assertEqual(layout_problems(text), [], text)
        self.assertEqual(text.count("保留："), 2, text)
        self.assertIn("重定位项2：", text)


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

    def test_second_word_of_a_line_gets_its_own_prompt(self):
        screen = self.screen_after([("l", "plain.exe 测试.exe"), "Enter"])
        self.assertEqual(self.passes(screen)[:2], [("plain.exe 测试.exe", "Q4"), ("", "Q1")], screen)


class WindowsConsole(unittest.TestCase):
    """The Windows build under Wine in a pseudo-terminal, which Wine turns
    into a console: the program writes with WriteConsoleW and reads with
    ReadConsoleW there."""

    def run_typed(self, lang, lines):
        folder = tempfile.mkdtemp(prefix="mzinspect-wine-")
        make_fixtures(folder)
        s = PtySession(["wine", PROGRAM], folder, lang, wait_for_raw_mode=True)
        try:
            for line in lines:
                s.type(line.replace(b"FOLDER", folder.encode()) + b"\r")
            s.wait_for_prompt()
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


def main():
    global PROGRAM
    parser = argparse.ArgumentParser()
    which = parser.add_mutually_exclusive_group(required=True)
    which.add_argument("--native")
    which.add_argument("--windows")
    args, rest = parser.parse_known_args()
    PROGRAM = os.path.abspath(args.native or args.windows)
    cases = [NativeTerminal, NativeScreenLayout, NativeLineEditing] if args.native else [WindowsConsole]
    suite = unittest.TestSuite(unittest.defaultTestLoader.loadTestsFromTestCase(c) for c in cases)
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    sys.exit(0 if result.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
