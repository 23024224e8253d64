#!/usr/bin/env python3
"""Writes the fuzz target's seed corpus (tests/fuzz/corpus): crafted DOS
headers, each as an input of the target: two bytes of file length, the file,
then words for standard input."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
STUB = (bytes.fromhex("0E1FBA0E00B409CD21B8014CCD21")
        + b"This program cannot be run in DOS mode.\r\r\n$")


def header(crlc=0, lfarlc=0x40, lfanew=0xD0, size=600):
    f = bytearray(size)
    f[0:2] = b"MZ"
    struct.pack_into("<13H", f, 2, 0x90, 3, crlc, 4, 0, 0xFFFF, 0, 0xB8, 0, 0, 0, lfarlc, 0)
    struct.pack_into("<I", f, 0x3C, lfanew)
    f[0x40:0x40 + len(STUB)] = STUB
    if lfanew + 4 <= size:
        f[lfanew:lfanew + 4] = b"PE\0\0"
    return bytes(f)


SEEDS = {
    "usual-pe": (header(), b""),
    "reloc-before-pointer": (header(crlc=2, lfarlc=0x28), b""),
    "reloc-across-pointer": (header(crlc=2, lfarlc=0x38), b""),
    "reloc-after-pointer": (header(crlc=2, lfarlc=0x40, lfanew=0x100), b""),
    "reloc-count-65535": (header(crlc=0xFFFF, lfarlc=0x1E), b""),
    "reloc-table-past-window": (header(crlc=1, lfarlc=0x300), b""),
    "lfanew-0": (header(lfanew=0), b""),
    "lfanew-below-0x40": (header(lfanew=0x20), b""),
    "lfanew-near-500": (header(lfanew=0x1F0), b""),
    "lfanew-past-500": (header(lfanew=0x300, size=0x400), b""),
    "lfanew-all-ones": (header(lfanew=0xFFFFFFFF), b""),
    "not-mz": (b"ZM\x90\x00" + bytes(60), b"missing.exe\n"),
    "empty-file-words": (b"", b"a b\tc\r\nd\0e\n"),
    "long-word": (b"MZ", b"x" * 4100 + b"\n"),
    "quoted-words": (header(), b"\"my file.exe\" 'it'\\''s.exe' 'file.exe'\n"),
    # A quoted path whose closing quote lies too far on to look across.
    "long-quoted-word": (b"MZ", b'"' + b"q" * 5000 + b' q"\n'),
    # More passes in one read of standard input than the output buffer
    # holds: the buffer is written out in the middle of a pass.
    "passes-beyond-the-buffer": (header(), b"file.exe " * 25 + b"\n"),
}

os.makedirs(os.path.join(HERE, "corpus"), exist_ok=True)
for name, (file, words) in SEEDS.items():
    with open(os.path.join(HERE, "corpus", name), "wb") as out:
        out.write(struct.pack("<H", len(file)) + file + words)
