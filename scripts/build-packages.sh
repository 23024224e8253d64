#!/usr/bin/env bash
# Builds the two release packages into OUT (default build-packages/): the
# .deb from a build with Debian's hardening flags (dpkg-buildflags with
# hardening=+all: fortify, stack protector, relro and bindnow, PIE), and the
# Windows ZIP from a MinGW-w64 build. Both binaries are stripped. The ZIP is
# packed again with fixed times and no extra fields, so that two builds of
# one commit give the same bytes (CPack's ZIP keeps each file's build time).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
. "$here/scripts/packages.sh"
out=${1:-$here/build-packages}
# file: CPack's dpkg-shlibdeps step looks at the binary with it.
need_packages cmake ninja-build g++ dpkg-dev file g++-mingw-w64-i686 binutils-mingw-w64-i686 python3

(
    eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
    # CMake reads no CPPFLAGS; -fno-ident leaves out the compiler's .comment.
    export CXXFLAGS="$CPPFLAGS $CXXFLAGS -fno-ident"
    cmake -S "$here" -B "$out/deb-build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMZINSPECT_TESTS=OFF \
        -DCMAKE_STRIP="$here/scripts/strip-for-package.sh" >/dev/null
    cmake --build "$out/deb-build" >/dev/null
)
cmake -S "$here" -B "$out/win-build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMZINSPECT_TESTS=OFF \
    -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-i686.cmake" >/dev/null
cmake --build "$out/win-build" >/dev/null
cpack --config "$out/deb-build/CPackConfig.cmake" -B "$out" >/dev/null
cpack --config "$out/win-build/CPackConfig.cmake" -B "$out" >/dev/null
zip=$(ls "$out"/mzinspect-*-win32.zip)
/usr/bin/python3 - "$zip" <<'PYTHON'
import sys, zipfile
path = sys.argv[1]
with zipfile.ZipFile(path) as original:
    entries = [(info, original.read(info)) for info in original.infolist()]
with zipfile.ZipFile(path, "w") as fixed:
    for info, data in entries:
        # The release's date, as the changelog gives it.
        entry = zipfile.ZipInfo(info.filename, date_time=(2026, 12, 22, 12, 0, 0))
        entry.external_attr = info.external_attr
        fixed.writestr(entry, data, zipfile.ZIP_DEFLATED, 9)
PYTHON
ls "$out"/mzinspect_*.deb "$zip"
