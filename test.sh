#!/usr/bin/env bash
# Builds mzinspect and runs every test: the native builds (GCC and Clang),
# the 32-bit Windows build under Wine, and the packages. Installs what a
# fresh Debian 12 machine lacks.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/packages.sh

jobs=$(nproc)
top=$PWD
out=$top/build-test

native_tests() {
    need_packages cmake ninja-build g++ clang libgtest-dev
    local compiler
    for compiler in g++ clang++; do
        echo "== native build with $compiler"
        cmake -S . -B "$out/$compiler" -G Ninja -DCMAKE_BUILD_TYPE=Release \
            -DCMAKE_CXX_COMPILER="$compiler" >/dev/null
        cmake --build "$out/$compiler"
        ctest --test-dir "$out/$compiler" --output-on-failure -j "$jobs"
    done
}

windows_tests() {
    need_packages g++-mingw-w64-i686 wine wine32:i386 file binutils-mingw-w64-i686
    echo "== Windows build"
    cmake -S . -B "$out/win" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake >/dev/null
    cmake --build "$out/win"
    local exe=$out/win/mzinspect.exe
    file "$exe" | grep -q 'PE32 executable (console) Intel 80386' ||
        { echo "not a 32-bit console exe: $(file "$exe")"; return 1; }
    local dlls
    dlls=$(i686-w64-mingw32-objdump -p "$exe" | awk '/DLL Name:/ {print $3}' | sort | tr '\n' ' ')
    [ "$dlls" = "KERNEL32.dll msvcrt.dll " ] || { echo "needs DLLs beyond Windows' own: $dlls"; return 1; }

    export WINEPREFIX=$out/wineprefix WINEDEBUG=-all
    # Wine's server and services outlive the program that starts them: start
    # them here with their output closed, or they would hold ctest's pipes
    # open, and stop them when the tests end.
    local start=$SECONDS
    wine wineboot --init </dev/null >/dev/null 2>&1
    wineserver -w
    wineserver -p </dev/null >/dev/null 2>&1
    trap 'wineserver -k 2>/dev/null || true' EXIT
    wine "$exe" </dev/null >/dev/null 2>&1
    echo "Wine prefix ready in $((SECONDS - start)) s"

    echo "== end-to-end tests of mzinspect.exe under Wine"
    MZINSPECT_COMMAND="wine $exe" MZINSPECT_WINDOWS=1 \
        ctest --test-dir "$out/g++" --output-on-failure -j "$jobs" -R '^(Fixtures|Files)'
}

package_tests() {
    need_packages dpkg-dev man-db
    echo "== packages"
    rm -rf "$out/packages"
    cpack --config "$out/g++/CPackConfig.cmake" -B "$out/packages" >/dev/null
    cpack --config "$out/win/CPackConfig.cmake" -B "$out/packages" >/dev/null
    local deb zip
    deb=$(ls "$out"/packages/mzinspect_*.deb)
    zip=$(ls "$out"/packages/mzinspect-*-win32.zip)
    local listing
    listing=$(dpkg-deb -c "$deb" | awk '{print $6}')
    grep -qx './usr/bin/mzinspect' <<<"$listing" || { echo "no /usr/bin/mzinspect in $deb"; return 1; }
    grep -qx './usr/share/man/man1/mzinspect.1' <<<"$listing" || { echo "no man page in $deb"; return 1; }
    rm -rf "$out/deb-root" && dpkg-deb -x "$deb" "$out/deb-root"
    [ "$("$out/deb-root/usr/bin/mzinspect" </dev/null)" = "Please input the file's path:" ] ||
        { echo "the packaged binary does not run"; return 1; }
    local warnings
    warnings=$(MANWIDTH=80 man --warnings -l "$out/deb-root/usr/share/man/man1/mzinspect.1" 2>&1 >/dev/null)
    [ -z "$warnings" ] || { echo "man page warnings: $warnings"; return 1; }
    [ "$(cmake -E tar tf "$zip" | sort | tr '\n' ' ')" = "README.txt mzinspect.exe " ] ||
        { echo "unexpected ZIP contents: $(cmake -E tar tf "$zip")"; return 1; }
    echo "packages: $(basename "$deb") $(basename "$zip")"
}

native_tests
windows_tests
package_tests
echo "all tests passed"
