#!/usr/bin/python3
"""Checks that an exe is what the Windows build must give: a PE32 image for
the Intel 386 and the console subsystem, read from its own headers (the
COFF header's machine and characteristics, the optional header's magic and subsystem), so that
no wording of one release's file(1) is relied on.

Usage: pe_kind.py EXE"""
import struct
import sys

IMAGE_FILE_MACHINE_I386 = 0x14C
IMAGE_FILE_EXECUTABLE_IMAGE = 0x0002
IMAGE_FILE_DLL = 0x2000
PE32_MAGIC = 0x10B
IMAGE_SUBSYSTEM_WINDOWS_CUI = 3


def problems(image):
    if image[:2] != b"MZ" or len(image) < 0x40:
        return ["no MZ header"]
    pe = struct.unpack_from("<I", image, 0x3C)[0]
    if image[pe:pe + 4] != b"PE\0\0" or len(image) < pe + 24 + 70:
        return ["no PE signature at 0x%X" % pe]
    found = []
    machine = struct.unpack_from("<H", image, pe + 4)[0]
    if machine != IMAGE_FILE_MACHINE_I386:
        found.append("machine 0x%X, not the Intel 386" % machine)
    characteristics = struct.unpack_from("<H", image, pe + 22)[0]
    if characteristics & (IMAGE_FILE_EXECUTABLE_IMAGE | IMAGE_FILE_DLL) != IMAGE_FILE_EXECUTABLE_IMAGE:
        found.append("characteristics 0x%X, not an executable image" % characteristics)
    optional = pe + 24
    magic = struct.unpack_from("<H", image, optional)[0]
    if magic != PE32_MAGIC:
        found.append("optional header magic 0x%X, not PE32" % magic)
    subsystem = struct.unpack_from("<H", image, optional + 68)[0]
    if subsystem != IMAGE_SUBSYSTEM_WINDOWS_CUI:
        found.append("subsystem %d, not the console" % subsystem)
    return found


def main():
    with open(sys.argv[1], "rb") as f:
        found = problems(f.read())
    for problem in found:
        print("%s: %s" % (sys.argv[1], problem))
    sys.exit(1 if found else 0)


if __name__ == "__main__":
    main()
