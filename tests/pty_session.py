"""A program in a pseudo-terminal of its own, driven as a person or a script
drives one: keys written at chosen moments, the window resized, signals
sent, every wait bounded. What the terminal got is kept, and so are the
terminal's modes from before the program started, to be compared with those
it leaves.

Shared by terminal_test.py and keystroke_fuzz.py."""
import errno
import fcntl
import os
import re
import select
import signal
import struct
import termios
import time

PROMPT = b"Please input the file's path:"

# The line editor draws its line as a move up to the prompt's row (where the
# line was drawn over several rows), CR, the prompt and the whole line, a
# line end where the line fills its last row, an erase to the screen's end,
# and a move up to the cursor's row, CR and a move to its column.
DRAWING = rb"(?:\x1b\[\d+A)?\r([^\r\x1b]*)(?:\r\n)?\x1b\[J(?:\x1b\[\d+A)?\r(?:\x1b\[\d+C)?"
# Bracketed paste turned on and off around the editor's run.
PASTE_MARKS = (b"\x1b[?2004h", b"\x1b[?2004l")


# The signals whose disposition a program inherits and this program looks at.
STARTING_SIGNALS = [signal.SIGINT, signal.SIGQUIT, signal.SIGHUP, signal.SIGTERM, signal.SIGTSTP, signal.SIGTTIN,
                    signal.SIGTTOU, signal.SIGPIPE, signal.SIGWINCH]


# Where only the cursor moves on the edit line: a move up or down, CR and a
# move right; and where the line only grows, its new characters written at
# its end.
CURSOR_MOVE = rb"(?:\x1b\[\d+[AB])?\r(?:\x1b\[\d+C)?(?!\n)"


def settled(out):
    """The terminal's bytes with each edit line's drawings replaced by what
    the last of them leaves: the prompt and the line as typed. A drawing of
    the whole line takes the place of the line drawn before it, text after
    a drawing adds to it, and a move of the cursor changes nothing; the line
    ends at the next line end. A bell is dropped."""
    for mark in PASTE_MARKS:
        out = out.replace(mark, b"")
    out = out.replace(b"\a", b"")
    settled_out, line, at = b"", None, 0
    drawing, move = re.compile(DRAWING), re.compile(CURSOR_MOVE)
    while at < len(out):
        whole = drawing.match(out, at)
        if whole:
            line = whole.group(1)
            at = whole.end()
            continue
        if line is not None:
            moved = move.match(out, at)
            if moved and moved.end() > at:
                at = moved.end()
                continue
            if out.startswith(b"\r\n", at) or out[at:at + 1] == b"\n":
                settled_out += line
                line = None
                continue
            line += out[at:at + 1]
        else:
            settled_out += out[at:at + 1]
        at += 1
    return settled_out + (line or b"")


def environment(term, lang, home, colour=False, inputrc="/dev/null"):
    """Only what the program may read, each set here: TERM (None: unset),
    the locale (None: unset), HOME, NO_COLOR unless colour is wanted, and
    INPUTRC (an empty file unless another is given: the machine's own
    /etc/inputrc is never read)."""
    env = {"PATH": "/usr/bin:/bin", "HOME": home, "INPUTRC": inputrc}
    if not colour:
        env["NO_COLOR"] = "1"
    if term is not None:
        env["TERM"] = term
    if lang is not None:
        env["LANG"] = env["LC_ALL"] = lang
    return env


class Session:
    """argv started in folder with a new pseudo-terminal of rows x columns as
    its controlling terminal and its standard streams."""

    def __init__(self, argv, folder, env, rows=24, columns=80, job_control=False, echo=True, ignored=()):
        self.master, slave = os.openpty()
        self.resize(rows, columns)
        if not echo:
            # As Emacs's shell runs its programs: it shows the typed line itself.
            modes = termios.tcgetattr(slave)
            modes[3] &= ~termios.ECHO
            termios.tcsetattr(slave, termios.TCSANOW, modes)
        self.found_modes = termios.tcgetattr(slave)
        self.out = b""
        self.status = None
        self.job_control = job_control
        pid = os.fork()
        if pid == 0:
            try:
                os.close(self.master)
                os.setsid()
                fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
                for fd in (0, 1, 2):
                    os.dup2(slave, fd)
                if slave > 2:
                    os.close(slave)
                os.chdir(folder)
                # The program starts with the dispositions a terminal's shell
                # gives it, whatever this test was started with (nohup, or
                # `&` from a script, leave SIGHUP, SIGINT and SIGQUIT
                # ignored, and python ignores SIGPIPE); `ignored` as asked.
                for number in STARTING_SIGNALS:
                    signal.signal(number, signal.SIG_IGN if number in ignored else signal.SIG_DFL)
                if job_control:
                    self._act_as_shell(argv, env)
                os.execvpe(argv[0], argv, env)
            finally:
                os._exit(127)
        os.close(slave)
        self.pid = pid

    @staticmethod
    def _act_as_shell(argv, env):
        """As a shell with job control runs a command: in a process group of
        its own in the terminal's foreground, so that Ctrl-Z stops it (a
        stop is ignored in a process group with no parent in the session).
        Exits as the command does."""
        ready_read, ready_write = os.pipe()
        child = os.fork()
        if child == 0:
            os.close(ready_write)
            os.setpgid(0, 0)
            os.read(ready_read, 1)
            os.execvpe(argv[0], argv, env)
        os.close(ready_read)
        os.setpgid(child, child)
        os.tcsetpgrp(0, child)
        os.write(ready_write, b"x")
        while True:
            _, status = os.waitpid(child, os.WUNTRACED)
            if not os.WIFSTOPPED(status):
                break
        if os.WIFSIGNALED(status):
            signal.signal(os.WTERMSIG(status), signal.SIG_DFL)
            os.kill(os.getpid(), os.WTERMSIG(status))
        os._exit(os.WEXITSTATUS(status) if os.WIFEXITED(status) else 126)

    def program_pid(self):
        """The pid of the program itself: with job control, the shell's child."""
        if not self.job_control:
            return self.pid
        end = time.monotonic() + 10
        while time.monotonic() < end:
            try:
                with open("/proc/%d/task/%d/children" % (self.pid, self.pid)) as f:
                    children = f.read().split()
                if children:
                    return int(children[0])
            except OSError:
                pass
            time.sleep(0.01)
        raise AssertionError("no program started")

    def resize(self, rows, columns):
        fcntl.ioctl(self.master, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))

    def modes(self):
        return termios.tcgetattr(self.master)

    def read_for(self, seconds, until=None):
        """Takes what the terminal gets, for up to seconds or until until()
        holds; returns whether it holds (or the terminal closed, for None)."""
        end = time.monotonic() + seconds
        while True:
            if until is not None and until():
                return True
            left = end - time.monotonic()
            if left <= 0:
                return False
            ready, _, _ = select.select([self.master], [], [], min(left, 0.1))
            if not ready:
                continue
            if not self._take_output():
                return until is None

    def _take_output(self):
        """Reads what is there; returns False once the terminal has closed."""
        try:
            data = os.read(self.master, 65536)
        except BlockingIOError:
            return True
        except OSError as e:
            if e.errno != errno.EIO:
                raise
            data = b""
        self.out += data
        return bool(data)

    def wait_for_prompts(self, count, seconds=10):
        if not self.read_for(seconds, lambda: self.out.count(PROMPT) >= count):
            raise AssertionError("no prompt %d within %d s%s" % (count, seconds, self.tail()))

    def wait_until(self, condition, what, seconds=10):
        if not self.read_for(seconds, condition):
            raise AssertionError("%s: not within %d s%s" % (what, seconds, self.tail()))

    def type(self, keys):
        """Writes keys at once, reading meanwhile so that the program never
        waits for the terminal to be read. The writes do not block: a
        blocking write of a long paste waits for the program to read its
        input while the program waits for its output to be read, and
        neither ever goes on."""
        flags = fcntl.fcntl(self.master, fcntl.F_GETFL)
        fcntl.fcntl(self.master, fcntl.F_SETFL, flags | os.O_NONBLOCK)
        try:
            end = time.monotonic() + 60
            while keys:
                if time.monotonic() > end:
                    raise AssertionError("keys not taken within 60 s%s" % self.tail())
                try:
                    keys = keys[os.write(self.master, keys):]
                except BlockingIOError:
                    # The terminal's input is full. Its room is not always
                    # signalled to select, hence the short wait.
                    select.select([self.master], [self.master], [], 0.01)
                self._take_output()
        finally:
            fcntl.fcntl(self.master, fcntl.F_SETFL, flags)

    def finish(self, seconds=10):
        """Reads until the program has ended, for up to seconds; then kills
        it. Returns its wait status, or None where it had to be killed."""
        self.read_for(seconds)
        end = time.monotonic() + seconds
        while self.status is None and time.monotonic() < end:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid != 0:
                self.status = status
                break
            time.sleep(0.01)
        if self.status is None:
            self.kill()
            return None
        self.modes_left = self.modes()
        os.close(self.master)
        return self.status

    def kill(self):
        for pid in {self.pid, self.program_pid() if self.job_control else self.pid}:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        try:
            os.waitpid(self.pid, 0)
        except ChildProcessError:
            # Killed and waited for already (finish kills what outlives it).
            pass
        try:
            os.close(self.master)
        except OSError:
            pass

    def tail(self):
        return "; the terminal's last 2,000 bytes:\n%r" % self.out[-2000:]


def modes_differ(found, left):
    """The flags and control characters where the terminal was not left as
    it was found; empty when it was."""
    names = ["iflag", "oflag", "cflag", "lflag", "ispeed", "ospeed"]
    differences = [names[i] for i in range(6) if found[i] != left[i]]
    if found[6] != left[6]:
        differences.append("cc")
    return differences
