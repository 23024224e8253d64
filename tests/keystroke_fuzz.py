#!/usr/bin/python3
"""A keystroke fuzzer for the program at a terminal: random sessions in
pseudo-terminals under TERM unset, dumb, xterm and xterm-256color, with
random window sizes and resizes, random keys (names of the fixture files in
part or whole, Chinese and invalid UTF-8 text, control keys, escape
sequences, Tab, Backspace, long pastes) written at once, in chunks or byte
by byte. Each session ends with Ctrl-Q, Ctrl-U, Enter and Ctrl-D on the
empty line, and fails when the program crashes, is still running seconds
after that, ends with another status than 0 or 2, or leaves the terminal in other
modes than it found. A failed session's steps are kept as a reproducer.

The run is the same each time: the sessions of SESSION_SEEDS, each made
from its seed alone (the pacing within it from the session itself), spread
over the jobs. --explore N plays sessions of new seeds for N seconds
instead, from a seed drawn and printed; --session S plays the session of
seed S again, --replay FILE a kept one.

Usage: keystroke_fuzz.py PROGRAM [--jobs N] [--findings DIR]
       keystroke_fuzz.py PROGRAM --explore SECONDS [--jobs N] [--findings DIR]
       keystroke_fuzz.py PROGRAM --session SEED | --replay FILE

The keys that signal (Ctrl-C, Ctrl-Z, Ctrl-\\) are left out: they end or
stop the program by design and are tested on their own in terminal_test.py;
so is Ctrl-V, which in a terminal's own line mode makes the ending keys
literal."""
import argparse
import json
import multiprocessing
import os
import random
import shutil
import sys
import tempfile
import time

# The fuzzer leaves the clone as it found it: no __pycache__ beside it.
sys.dont_write_bytecode = True

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pty_session import Session, environment, modes_differ  # noqa: E402
from terminal_test import make_fixtures  # noqa: E402

TERMS = [None, "dumb", "xterm", "xterm-256color"]
NAMES = ["plain.exe", "usual.exe", "reloc.exe", "测试.exe", "café.exe", "'my files/a b.exe'", '"my files/',
         "中x/", "中文目录/测", "'空 格/", "gbk", "资", "many/f", "notgbk", "nosuch.exe", "my", ""]
CONTROL_KEYS = [bytes([c]) for c in range(0x20) if c not in (0x03, 0x1A, 0x1C)] + [b"\x7f"]
SEQUENCES = [b"\x1b[A", b"\x1b[B", b"\x1b[C", b"\x1b[D", b"\x1b[H", b"\x1b[F", b"\x1b[3~", b"\x1b[1~",
             b"\x1b[4~", b"\x1bOA", b"\x1bOD", b"\x1b[1;5C", b"\x1b[1;5D", b"\x1b", b"\x1b[", b"\x1b[200~",
             b"\x1b[201~", b"\x1bb", b"\x1bf", b"\x1bd", b"\x1b\x7f", b"\x1b.", b"\x1b_", b"\x1by",
             b"\x1b[200~plain.exe\tmany/f\t\t\r\x1b[201~", b"\x1b[200~" + "测试\r中".encode() + b"\x1b[201~"]
# Keys that readline has: kills and yanks, undo, transpose, search, quoted
# insert, in runs.
READLINE_KEYS = [b"\x17", b"\x15", b"\x0b", b"\x19", b"\x1by", b"\x1f", b"\x14", b"\x12", b"\x13", b"\x07",
                 b"\x16", b"\x1b.", b"\x1bb", b"\x1bf", b"\x1bd", b"\x1b\x7f"]
TEXTS = ["测试", "中文目录", "空 格", "é", "\u3000", "a b", "'", '"', "/", ".", " ", "x" * 20]
# The end of a paste, of a search (Ctrl-G), the line cleared, Enter and
# Ctrl-D on the empty line after it.
ENDING = b"\x1b[201~\x07\x11\x15\r\x04"
# The fixed run's sessions, by seed.
SESSION_SEEDS = range(1500)


def random_keys(rng):
    """One burst of keys."""
    kind = rng.randrange(11)
    if kind == 0:
        return rng.choice(NAMES).encode() + rng.choice([b"\t", b"\t\t", b"\r", b"\t\t\t", b""])
    if kind == 1:
        return rng.choice(TEXTS).encode()
    if kind == 2:
        return bytes(rng.choice([0xFF, 0xC3, 0xE6, 0xB5, 0x80, 0xB2, 0xE2]) for _ in range(rng.randint(1, 4)))
    if kind == 3:
        return rng.choice(CONTROL_KEYS)
    if kind == 4:
        return rng.choice(SEQUENCES)
    if kind == 5:
        return b"\x1b" + str(rng.choice([2, 99, 999999])).encode() + rng.choice([b"G", b"a", b"\t", b"x"])
    if kind == 6:
        return rng.choice([b"a", "测".encode(), b"ab "]) * rng.randint(100, 1400)
    if kind == 7:
        return rng.choice([b"\t", b"\x7f", b"\r", b"\x04"])
    if kind == 8:
        return b"\r".join(rng.choice(NAMES[:6]).encode() for _ in range(rng.randint(2, 5))) + b"\r"
    if kind == 9:
        return b"".join(rng.choice(READLINE_KEYS + [b"ab ", b"/x", "测".encode()]) for _ in range(rng.randint(1, 10)))
    return bytes(rng.randrange(0x20, 0x7F) for _ in range(rng.randint(1, 12)))


def random_session(rng):
    """A TERM, a window size and the steps: keys with their pacing, resizes."""
    steps = []
    for _ in range(rng.randint(1, 12)):
        if rng.random() < 0.15:
            steps.append(["resize", rng.randint(1, 60), rng.randint(1, 200)])
        elif rng.random() < 0.1:
            # An escape sequence split by a slow link.
            sequence = rng.choice(SEQUENCES[:13])
            cut = rng.randint(1, len(sequence) - 1)
            steps.append(["keys", sequence[:cut].decode("latin-1"), "write"])
            steps.append(["pause", rng.choice([0.05, 0.2, 0.6])])
            steps.append(["keys", sequence[cut:].decode("latin-1"), "write"])
        else:
            pacing = rng.choice(["write", "write", "chunks", "bytes"])
            steps.append(["keys", random_keys(rng).decode("latin-1"), pacing])
        if rng.random() < 0.3:
            steps.append(["pause", rng.choice([0.0003, 0.002, 0.02, 0.1])])
    return {"term": rng.choice(TERMS), "colour": rng.random() < 0.5, "rows": rng.randint(2, 60),
            "columns": rng.randint(2, 200), "steps": steps}


def type_keys(s, keys, pacing, rng):
    if pacing == "write":
        s.type(keys)
        return
    size = 1 if pacing == "bytes" else rng.randint(2, 64)
    for at in range(0, len(keys), size):
        s.type(keys[at:at + size])
        time.sleep(rng.choice([0, 0.0002, 0.001]))


def run_session(session, program, folder):
    """Plays the session; a problem in words, or None."""
    rng = random.Random(json.dumps(session))
    s = Session([program], folder, environment(session["term"], "C.UTF-8", folder, session.get("colour", False)),
                session["rows"], session["columns"])
    try:
        s.wait_for_prompts(1)
        for step in session["steps"]:
            if step[0] == "resize":
                s.resize(step[1], step[2])
            elif step[0] == "pause":
                s.read_for(step[1])
            else:
                type_keys(s, step[1].encode("latin-1"), step[2], rng)
        s.type(ENDING)
    except OSError:
        pass  # the program has ended already (Ctrl-D on an empty line)
    except AssertionError as e:
        s.kill()
        return "no prompt: %s" % e
    status = s.finish(seconds=5)
    if status is None:
        return "still running 5 s after the end of its input" + s.tail()
    if os.WIFSIGNALED(status):
        return "ended by signal %d" % os.WTERMSIG(status) + s.tail()
    if os.WEXITSTATUS(status) not in (0, 2):  # 2: a path could not be read
        return "exit status %d" % os.WEXITSTATUS(status) + s.tail()
    differ = modes_differ(s.found_modes, s.modes_left)
    if differ:
        return "terminal left with other %s" % ", ".join(differ)
    return None


def play_sessions(program, seeds, findings, until=None):
    """Plays the sessions of the seeds in a fixture folder of its own (or,
    where `until` is given, of seeds from seeds[0] on until that time);
    returns how many were played, and each failure with its reproducer."""
    folder = tempfile.mkdtemp(prefix="mzinspect-keys-")
    make_fixtures(folder)
    played, failures = 0, []
    try:
        for seed in seeds if until is None else range(seeds[0], seeds[0] + (1 << 40)):
            if until is not None and time.monotonic() >= until:
                break
            session = random_session(random.Random(seed))
            problem = run_session(session, program, folder)
            played += 1
            if problem is not None:
                path = os.path.join(findings, "session-%d.json" % seed)
                with open(path, "w") as f:
                    json.dump(dict(session, seed=seed, problem=problem[:300]), f)
                failures.append("session %d (%s): %s" % (seed, path, problem[:300]))
    finally:
        shutil.rmtree(folder)
    return played, failures


def worker(job):
    program, seeds, findings, until = job
    return play_sessions(program, seeds, findings, until)


def replay(program, session):
    folder = tempfile.mkdtemp(prefix="mzinspect-keys-")
    make_fixtures(folder)
    try:
        problem = run_session(session, program, folder)
    finally:
        shutil.rmtree(folder)
    print(problem or "the session passes")
    sys.exit(1 if problem else 0)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("--explore", type=float, metavar="SECONDS")
    # The sessions wait on the program far more than they compute: more
    # jobs than cores, where there are few.
    parser.add_argument("--jobs", type=int, default=max(len(os.sched_getaffinity(0)), 8))
    # Beside the test command's own findings, in the ignored build-test/.
    parser.add_argument("--findings", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..",
                                                           "build-test", "keystroke-findings"))
    parser.add_argument("--session", type=int)
    parser.add_argument("--replay")
    args = parser.parse_args()
    program = os.path.abspath(args.program)
    if args.session is not None:
        replay(program, random_session(random.Random(args.session)))
    if args.replay:
        with open(args.replay) as f:
            replay(program, json.load(f))
    os.makedirs(args.findings, exist_ok=True)
    start = time.monotonic()
    if args.explore is not None:
        # Each job its own run of seeds, a billion apart, from one drawn.
        first = random.randrange(1 << 40)
        until = start + args.explore
        jobs = [(program, [first + i * 10 ** 9], args.findings, until) for i in range(args.jobs)]
        what = "new seeds from %d" % first
    else:
        jobs = [(program, SESSION_SEEDS[i::args.jobs], args.findings, None) for i in range(args.jobs)]
        what = "the fixed sessions %d to %d" % (SESSION_SEEDS[0], SESSION_SEEDS[-1])
    with multiprocessing.get_context("fork").Pool(args.jobs) as pool:
        results = pool.map(worker, jobs, chunksize=1)
    sessions = sum(count for count, _ in results)
    failures = [failure for _, found in results for failure in found]
    for failure in failures[:10]:
        print(failure)
    print("keystroke fuzzing: %d sessions (%s) in %.0f s in %d jobs, %d failed" %
          (sessions, what, time.monotonic() - start, args.jobs, len(failures)))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
