#!/usr/bin/python3
"""The batch recipes of the README and of doc/batches.md, run exactly as
they are printed (each code block after a `<!-- recipe: NAME -->` line),
one after another in a folder of names with spaces, each quote, Chinese, a
folder that find lists, and a decoy that a misread path would open. The
folder stands for the clone after `bash run.sh`, with the program at
build/mzinspect, and for a machine where it is installed (on PATH).

Also the samples: the program's output for the usual PE, as the README
shows it (converted to UTF-8, the zero bytes of the signature line as dots,
`...` for rows left out) and as doc/sample.md shows it whole.

Usage: recipes_test.py MZINSPECT"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

# The tests leave the clone as they found it: no __pycache__ beside them.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fixtures import usual_pe  # noqa: E402

TOP = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
README = os.path.join(TOP, "README.md")
BATCHES = os.path.join(TOP, "doc", "batches.md")
WHOLE_SAMPLE = os.path.join(TOP, "doc", "sample.md")
PROGRAM = None


# Each .exe file begins with a mark of its own, which its report shows; the
# PE's report shows its table.
FILES = {
    "usual.exe": usual_pe(),
    "plain.exe": b"Q1",
    "my file.exe": b"Q2",
    'x" y.exe': b"Q3",
    "it's here.exe": b"Q4",
    "中文.exe": b"Q5",
    "sub dir/deep.exe": b"Q6",
    # What "./x" y.exe" would open if the quote in the name closed the path.
    "x": b"QX",
}


def recipes():
    """NAME -> the shell lines of its code block, from both documents."""
    found, name = {}, None
    text = open(README, encoding="utf-8").read() + "\n" + open(BATCHES, encoding="utf-8").read()
    for line in text.split("\n"):
        match = re.match(r"<!-- recipe: (\S+) -->$", line)
        if match:
            name = match.group(1)
            found[name] = []
        elif name is not None and line.startswith("    "):
            found[name].append(line[4:])
        elif name is not None and found[name]:
            name = None
    return found


def sample(path):
    """The lines of the document's first ``` block."""
    text = open(path, encoding="utf-8").read()
    return text.split("```\n", 2)[1].rstrip("\n").split("\n")


def parts_left_out(shown, lines):
    """What is wrong with shown as the lines with runs of them left out,
    each run as one line "...": every other line in order, the first and
    the last kept; None where nothing is."""
    parts, part = [], []
    for line in shown:
        if line == "...":
            parts.append(part)
            part = []
        else:
            part.append(line)
    parts.append(part)
    at = 0
    for number, part in enumerate(parts):
        if not part:
            return "an empty part before or after '...'"
        found = next((i for i in range(at, len(lines) - len(part) + 1) if lines[i:i + len(part)] == part), None)
        if found is None:
            return "part %d, from %r, is not the output's from line %d on" % (number + 1, part[0], at + 1)
        if (number == 0 and found != 0) or (number > 0 and found == at):
            return "part %d, from %r, does not follow what is left out" % (number + 1, part[0])
        at = found + len(part)
    return None if at == len(lines) else "the output goes on after the last part, at line %d" % (at + 1)


class Sample(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        folder = tempfile.mkdtemp(prefix="mzinspect-sample-")
        try:
            with open(os.path.join(folder, "usual.exe"), "wb") as f:
                f.write(usual_pe())
            run = subprocess.run([PROGRAM], cwd=folder, input=b"usual.exe\n", stdout=subprocess.PIPE, check=True)
        finally:
            shutil.rmtree(folder)
        cls.lines = run.stdout.replace(b"\0", b".").decode("gbk").rstrip("\n").split("\n")

    def test_the_readme_shows_the_programs_output_in_part(self):
        shown = sample(README)
        self.assertIn("...", shown)
        self.assertIsNone(parts_left_out(shown, self.lines))

    def test_the_whole_sample_is_the_programs_output(self):
        self.assertEqual(sample(WHOLE_SAMPLE), self.lines)


class Recipes(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="mzinspect-recipes-")
        for name, data in FILES.items():
            path = os.path.join(cls.folder, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(data)
        os.mkdir(os.path.join(cls.folder, "folder.exe"))
        # Where run.sh leaves the program, in the clone's folder.
        os.mkdir(os.path.join(cls.folder, "build"))
        os.symlink(PROGRAM, os.path.join(cls.folder, "build", "mzinspect"))
        cls.recipes = recipes()
        # As a person types them, one line after another: a status of 2
        # from the tool does not stop the next line.
        cls.results, cls.reports = {}, {}
        env = {"PATH": os.path.dirname(PROGRAM) + ":/usr/bin:/bin", "HOME": cls.folder, "LANG": "C.UTF-8"}
        for name in ["batch", "quote", "label", "search"]:
            cls.results[name] = subprocess.run(["sh", "-c", "\n".join(cls.recipes[name])], cwd=cls.folder,
                                               env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                               timeout=60)
            report = os.path.join(cls.folder, "report.txt")
            if os.path.exists(report):
                with open(report, "rb") as f:
                    cls.reports[name] = f.read()
                os.remove(report)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder)

    def read(self, name):
        with open(os.path.join(self.folder, name), "rb") as f:
            return f.read()

    def test_the_readmes_batch_reads_every_unquoted_name(self):
        # Names with white space break into words in the README's plain
        # list (doc/batches.md quotes them): status 2 for those and for
        # the folder, and every other name read.
        batch = self.results["batch"]
        self.assertEqual(batch.returncode, 2, batch.stderr)
        self.assertIn(b"mzinspect: ./folder.exe: Is a directory\n", batch.stderr)
        report = self.reports["batch"]
        self.assertEqual(report.count("EXE文件标识".encode("gbk")), 1)
        self.assertEqual(sorted(re.findall(rb"\n\t(Q\w)\n", report)), [b"Q1", b"Q5"])
        self.assertIn(b"mzinspect: ./sub: No such file or directory\n", batch.stderr)

    def test_every_name_arrives_whole(self):
        # The quoting recipe ends with the tool's run: status 2 for the folder.
        self.assertEqual(self.results["quote"].returncode, 2, self.results["quote"].stderr)
        report = self.reports["quote"]
        marks = re.findall(rb"\n\t(Q\w)\n", report)
        self.assertEqual(sorted(marks), [b"Q1", b"Q2", b"Q3", b"Q4", b"Q5", b"Q6"])
        self.assertEqual(report.count("EXE文件标识".encode("gbk")), 1)
        self.assertEqual(report.count(b"Can not read the file!"), 1)
        self.assertEqual(self.results["quote"].stderr, b"mzinspect: ./folder.exe: Is a directory\n")

    def test_each_report_is_labelled_with_its_path(self):
        self.assertEqual(self.results["label"].returncode, 0, self.results["label"].stderr)
        labelled = self.read("labelled.txt").decode("utf-8")
        reports = re.split(r"^==> (.*) <==$", labelled, flags=re.M)[1:]
        shown = {}
        for path, report in zip(reports[::2], reports[1::2]):
            mark = re.search(r"\n\t(Q\w)\n", report)
            shown[path] = (mark.group(1) if mark else "MZ" if "EXE文件标识" in report
                           else "refused" if "Can not read the file!" in report else "?")
        expected = {"./" + name: data[:2].decode() for name, data in FILES.items()
                    if name.endswith(".exe")}
        expected["./folder.exe"] = "refused"
        self.assertEqual(shown, expected)
        self.assertIn("EXE文件标识：", labelled)

    def test_search_finds_in_a_report_that_holds_zero_bytes(self):
        search = self.results["search"]
        self.assertEqual(search.returncode, 0, search.stderr)
        self.assertEqual(search.stdout.decode("utf-8"), "==> ./folder.exe <==\nCan not read the file!\n1\n")


def main():
    global PROGRAM
    PROGRAM = os.path.abspath(sys.argv[1])
    suite = unittest.TestSuite(unittest.defaultTestLoader.loadTestsFromTestCase(case) for case in (Recipes, Sample))
    sys.exit(0 if unittest.TextTestRunner(verbosity=2).run(suite).wasSuccessful() else 1)


if __name__ == "__main__":
    main()
