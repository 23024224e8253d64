#!/usr/bin/python3
"""The README's batch recipes, run exactly as the README prints them (each
code block after a `<!-- recipe: NAME -->` line), one after another in a
folder of names with spaces, each quote, Chinese, a folder that find lists,
and a decoy that a misread path would open.

Also the README's Sample: the program's output for the usual PE, as the
README shows it (converted to UTF-8, the zero bytes of the signature line
as dots, the middle rows of the full dump left out).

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

README = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "README.md")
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
    """NAME -> the shell lines of its code block."""
    found, name = {}, None
    for line in open(README, encoding="utf-8").read().split("\n"):
        match = re.match(r"<!-- recipe: (\S+) -->$", line)
        if match:
            name = match.group(1)
            found[name] = []
        elif name is not None and line.startswith("    "):
            found[name].append(line[4:])
        elif name is not None and found[name]:
            name = None
    return found


def sample():
    """The lines of the README's Sample block."""
    text = open(README, encoding="utf-8").read().split("\n## Sample\n", 1)[1]
    return text.split("```\n", 2)[1].rstrip("\n").split("\n")


class Sample(unittest.TestCase):
    def test_the_readme_shows_the_programs_output(self):
        folder = tempfile.mkdtemp(prefix="mzinspect-sample-")
        try:
            with open(os.path.join(folder, "usual.exe"), "wb") as f:
                f.write(usual_pe())
            run = subprocess.run([PROGRAM], cwd=folder, input=b"usual.exe\n", stdout=subprocess.PIPE, check=True)
        finally:
            shutil.rmtree(folder)
        lines = run.stdout.replace(b"\0", b".").decode("gbk").rstrip("\n").split("\n")
        first = next(i for i, line in enumerate(lines) if line.startswith("00000020: "))
        last = next(i for i, line in enumerate(lines) if line.startswith("000001E0: "))
        self.assertEqual(sample(), lines[:first] + ["..."] + lines[last:])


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
        cls.recipes = recipes()
        # As a person types them, one line after another: a status of 2
        # from the tool does not stop the next line.
        cls.results = {}
        env = {"PATH": os.path.dirname(PROGRAM) + ":/usr/bin:/bin", "HOME": cls.folder, "LANG": "C.UTF-8"}
        for name in ["quote", "label", "search"]:
            cls.results[name] = subprocess.run(["sh", "-c", "\n".join(cls.recipes[name])], cwd=cls.folder,
                                               env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                               timeout=60)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder)

    def read(self, name):
        with open(os.path.join(self.folder, name), "rb") as f:
            return f.read()

    def test_every_name_arrives_whole(self):
        # The quoting recipe ends with the tool's run: status 2 for the folder.
        self.assertEqual(self.results["quote"].returncode, 2, self.results["quote"].stderr)
        report = self.read("report.txt")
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
