#!/usr/bin/python3
"""The executables that the tests share, made in one place: the C++ tests
read the files that this writes (the build runs it), the Python tests call
it.

- usual.exe: the usual PE layout, as linkers write it and as the README's
  Sample shows it: the header's fields, no relocation entries, the DOS stub
  at 0x40, the PE signature at 0xD0, zeros up to 600 bytes.
- usual-traps.exe: the same, with bytes that text-mode reading would
  mangle (CR LF pairs, 0x1A) and high bytes between and after the regions,
  so that a byte shifted or dropped shows.

Usage: fixtures.py FOLDER (writes the files there)."""
import os
import struct
import sys

# The classic real-mode stub that prints its message and exits.
STUB = b"\x0e\x1f\xba\x0e\x00\xb4\x09\xcd\x21\xb8\x01\x4c\xcd\x21This program cannot be run in DOS mode.\r\r\n$"
PE_OFFSET = 0xD0


def usual_pe():
    f = bytearray(600)
    f[0:2] = b"MZ"
    # e_cblp e_cp e_crlc e_cparhdr e_minalloc e_maxalloc e_ss e_sp e_csum e_ip e_cs e_lfarlc e_ovno e_res
    struct.pack_into("<HHHHHHHHHHHHHH", f, 2, 0x90, 3, 0, 4, 0, 0xFFFF, 0, 0xB8, 0, 0, 0, 0x40, 0, 0)
    struct.pack_into("<I", f, 0x3C, PE_OFFSET)
    f[0x40:0x40 + len(STUB)] = STUB
    f[PE_OFFSET:PE_OFFSET + 4] = b"PE\0\0"
    return bytes(f)


def with_traps(file):
    f = bytearray(file)
    for i in range(0x80, PE_OFFSET):
        f[i] = 0x80 + i % 0x7F
    for i in range(PE_OFFSET + 4, len(f)):
        f[i] = (i * 7) & 0xFF
    f[0x100:0x105] = b"\r\n\x1a\r\n"
    return bytes(f)


def with_relocations(file, count, table):
    f = bytearray(file)
    struct.pack_into("<H", f, 0x06, count)
    struct.pack_into("<H", f, 0x18, table)
    return bytes(f)


FILES = {"usual.exe": usual_pe(), "usual-traps.exe": with_traps(usual_pe())}


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for name, data in FILES.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
