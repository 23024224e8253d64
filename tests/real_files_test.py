#!/usr/bin/python3
"""Runs mzinspect, in one process, over real MZ and PE files that this project
did not make (those of Debian's MinGW-w64 and Wine packages, and any others
found under the folders below), and checks its report against an independent
reader, Debian's python3-pefile:

- the full dump against the file's first 500 bytes (zero past its end);
- the fifteen values of the table against pefile's DOS header;
- the PE verdict against the file's real signature at e_lfanew, for headers in
  the usual order (no relocation entries, e_lfanew at or past 0x40): the
  verdict where the signature lies within the window, the "cannot check"
  message where it does not.

Usage: real_files_test.py MZINSPECT [FOLDER...]"""
import os
import re
import struct
import subprocess
import sys

import pefile

ROOTS = ["/usr/lib/i386-linux-gnu/wine", "/usr/lib/x86_64-linux-gnu/wine", "/usr/lib/wine",
         "/usr/lib/gcc/i686-w64-mingw32", "/usr/lib/gcc/x86_64-w64-mingw32",
         "/usr/i686-w64-mingw32", "/usr/x86_64-w64-mingw32", "/usr/share", "/usr/lib/grub",
         "/usr/lib/python3", "/boot"]
MINIMUM_FILES = 100

PROMPT = b"Please input the file's path:"
TABLE_HEAD = "\n\n  地址     HEX     描述\n".encode("gbk")
PE_LINE = "\n\nPE标识：".encode("gbk")
BAD_PE = "\n\tPE标识不正确，非PE文件！\n".encode("gbk")
NOT_PE = "\n\t非PE文件！".encode("gbk")
OUT_OF_WINDOW = "\n\n\tPE标识不在前500字节内，无法检查！\n".encode("gbk")
FIELDS = ["e_magic", "e_cblp", "e_cp", "e_crlc", "e_cparhdr", "e_minalloc", "e_maxalloc",
          "e_ss", "e_sp", "e_csum", "e_ip", "e_cs", "e_lfarlc", "e_ovno", "e_res"]


def mz_files(roots):
    for root in roots:
        for folder, _, names in os.walk(root):
            for name in sorted(names):
                path = os.path.join(folder, name)
                # A path is one word of the tool's input.
                if re.search(rb"\s", os.fsencode(path)) or not os.path.isfile(path) or os.path.islink(path):
                    continue
                try:
                    with open(path, "rb") as f:
                        if f.read(2) == b"MZ":
                            yield path
                except OSError:
                    continue


def dos_header(data):
    """The fifteen table values, as pefile reads them."""
    header = pefile.Structure(pefile.PE.__IMAGE_DOS_HEADER_format__)
    header.__unpack__(data[:64].ljust(64, b"\0"))
    values = [getattr(header, name) for name in FIELDS]
    values[0] = struct.pack("<H", values[0])          # the two signature bytes
    values[-1] = struct.unpack("<H", values[-1][:2])[0]  # the first reserved word
    return header, values


def table_values(report):
    rows = report.split(b"\n")[:15]
    values = []
    for i, row in enumerate(rows):
        text = row.rsplit(b"\t", 1)[1]
        if i == 0:
            values.append(text)
        elif i <= 6:
            values.append(int(text))
        else:
            values.append(int(text.rstrip(b"H"), 16))
    return values


def dumped_bytes(dump):
    cells = []
    for row in dump.split(b"\n")[1:33]:
        cells += row[10:].split()
    return bytes(int(c, 16) for c in cells)


def check(path, output):
    with open(path, "rb") as f:
        data = f.read()
    problems = []
    window = data[:500].ljust(500, b"\0")
    if not output.startswith("  地址".encode("gbk")):
        return ["no dump"], False
    dump, _, report = output.partition(TABLE_HEAD)
    if dumped_bytes(dump) != window:
        problems.append("the dump differs from the file's first 500 bytes")
    header, expected = dos_header(data)
    try:
        shown = table_values(report)
    except (IndexError, ValueError):
        return problems + ["the table cannot be read"], False
    for name, want, got in zip(FIELDS, expected, shown):
        if want != got:
            problems.append(f"{name}: pefile reads {want!r}, the table shows {got!r}")
    usual_order = header.e_crlc == 0 and header.e_lfanew >= 0x40
    if header.e_lfanew == 0 and header.e_crlc == 0:
        if not report.endswith(NOT_PE + b"\n\n"):
            problems.append("e_lfanew is 0 but the report does not say not a PE")
    if usual_order:
        if header.e_lfanew + 4 > 500:
            if not report.endswith(OUT_OF_WINDOW + b"\n\n"):
                problems.append("the signature lies past the window but the report judges it")
        else:
            signature = data[header.e_lfanew:header.e_lfanew + 4]
            judged_bad = report.endswith(BAD_PE + b"\n\n")
            if PE_LINE not in report:
                problems.append("no signature line")
            if judged_bad != (signature != b"PE\0\0"):
                problems.append(f"real signature {signature!r}, verdict {'bad' if judged_bad else 'good'}")
    return problems, usual_order


def main():
    program, roots = sys.argv[1], sys.argv[2:] + ROOTS
    paths = sorted(set(mz_files(roots)))
    run = subprocess.run([program], input=b"".join(os.fsencode(p) + b"\n" for p in paths),
                         stdout=subprocess.PIPE, check=True, timeout=600)
    passes = run.stdout.split(PROMPT)[1:]
    if len(passes) != len(paths) + 1 or passes[-1] != b"\n":
        sys.exit(f"expected {len(paths)} passes and the end of input, got {len(passes)} pieces")
    failures = verdicts = 0
    for path, output in zip(paths, passes):
        problems, judged = check(path, output)
        verdicts += judged
        for problem in problems:
            print(f"{path}: {problem}")
        failures += bool(problems)
    print(f"real files: {len(paths)} checked, {verdicts} PE verdicts compared, {failures} disagreed")
    if failures or len(paths) < MINIMUM_FILES:
        sys.exit(f"fail: {failures} files disagree; {len(paths)} checked, at least {MINIMUM_FILES} wanted")


main()
