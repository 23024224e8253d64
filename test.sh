#!/usr/bin/env bash
# Builds mzinspect and runs every test: the native builds (GCC and Clang),
# the program in real terminals (pseudo-terminals and tmux), a build with
# AddressSanitizer and UndefinedBehaviorSanitizer, the 32-bit
# Windows build under Wine, real executables against python3-pefile, a fixed
# run of fuzzing, and the packages. Installs what a fresh Debian 12 machine
# lacks. Every generator of inputs runs a fixed set (seeds, sessions, runs),
# so that a commit passes or fails the same each time; tests/explore.sh
# looks beyond them.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/packages.sh

jobs=$(nproc)

# Each step says when it starts, so that a slow install or start-up shows.
step() { echo "== $* (at ${SECONDS} s)"; }
top=$PWD
out=$top/build-test

# Configures and builds the tree into build-test/NAME with the CMake options given.
build() {
    local dir=$out/$1
    shift
    cmake -S . -B "$dir" -G Ninja -DMZINSPECT_WERROR=ON "$@" >/dev/null
    cmake --build "$dir"
}

# The quick suites in ctest: the unit and end-to-end tests, and the README's
# recipes and Sample.
native_tests() {
    need_packages cmake ninja-build g++ clang libgtest-dev python3 findutils sed mawk libc-bin grep
    local compiler
    for compiler in g++ clang++; do
        step "native build with $compiler"
        build "$compiler" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER="$compiler"
        ctest --test-dir "$out/$compiler" --output-on-failure --no-tests=error -j "$jobs" -L quick
    done
}

# The standard-input cases under valgrind's memcheck: no message may be made
# of memory that was never written.
memcheck_tests() {
    need_packages valgrind
    step "standard-input cases under memcheck"
    MZINSPECT_COMMAND="valgrind -q --error-exitcode=99 $out/g++/mzinspect" \
        ctest --test-dir "$out/g++" --output-on-failure -j "$jobs" -R 'StandardInput'
}

# The locales that the terminal tests run the programs in; a minimal Debian
# has only C.UTF-8 built in.
terminal_locales() {
    need_packages locales
    local spec
    for spec in en_US:UTF-8:en_US.utf8 en_US:ISO-8859-1:en_US.iso88591 zh_CN:UTF-8:zh_CN.utf8 zh_CN:GBK:zh_CN.gbk; do
        IFS=: read -r source charset name <<<"$spec"
        locale -a | grep -qx "$name" || as_root localedef -i "$source" -f "$charset" "$name"
    done
}

terminal_tests() {
    need_packages python3 tmux
    terminal_locales
    step "the native build in real terminals"
    ctest --test-dir "$out/g++" --output-on-failure --no-tests=error -L terminal
    step "keystroke fuzzing, the fixed sessions"
    rm -rf "$out/g++/keystroke-findings"
    ctest --test-dir "$out/g++" --output-on-failure --no-tests=error -L keystrokes ||
        { echo "keystroke fuzzing found a fault: reproducers in $out/g++/keystroke-findings/"; return 1; }
}

sanitizer_tests() {
    need_packages clang libgtest-dev
    need_packages "$(clang_runtime_package)"
    step "AddressSanitizer and UndefinedBehaviorSanitizer build"
    build sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DMZINSPECT_SANITIZE=ON
    ctest --test-dir "$out/sanitize" --output-on-failure --no-tests=error -j "$jobs" -L quick
}

# Wine's server: on PATH on Debian 12 and 13; unstable installs it only in
# Wine's own folder.
wineserver_path() {
    command -v wineserver && return 0
    local path
    path=$(dpkg-query -S '*/wine/wineserver' 2>/dev/null | awk -F': ' 'NR == 1 {print $2}')
    [ -n "$path" ] && [ -x "$path" ] && echo "$path" && return 0
    echo "no wineserver in the Wine packages" >&2
    return 1
}

windows_tests() {
    need_packages g++-mingw-w64-i686 wine wine32:i386 file binutils-mingw-w64-i686 python3
    step "Windows build"
    build win -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake
    local exe=$out/win/mzinspect.exe
    # Read from the exe's own headers, as each release's file(1) words it
    # differently.
    /usr/bin/python3 tests/windows/pe_kind.py "$exe"
    local dlls
    dlls=$(i686-w64-mingw32-objdump -p "$exe" | awk '/DLL Name:/ {print $3}' | sort | tr '\n' ' ')
    [ "$dlls" = "KERNEL32.dll msvcrt.dll " ] || { echo "needs DLLs beyond Windows' own: $dlls"; return 1; }

    export WINEPREFIX=$out/wineprefix WINEDEBUG=-all
    # Wine's server and services outlive the program that starts them: start
    # them here with their output closed, or they would hold ctest's pipes
    # open, and stop them when the tests end.
    local start=$SECONDS
    wine wineboot --init </dev/null >/dev/null 2>&1
    wine_server=$(wineserver_path)
    "$wine_server" -w
    "$wine_server" -p </dev/null >/dev/null 2>&1
    trap '"$wine_server" -k 2>/dev/null || true' EXIT
    wine "$exe" </dev/null >/dev/null 2>&1
    echo "Wine prefix ready in $((SECONDS - start)) s"

    step "end-to-end tests of mzinspect.exe under Wine"
    MZINSPECT_COMMAND="wine $exe" MZINSPECT_WINDOWS=1 \
        ctest --test-dir "$out/g++" --output-on-failure -j "$jobs" -L quick-end_to_end

    need_packages python3
    terminal_locales
    step "mzinspect.exe in a Wine console"
    /usr/bin/python3 tests/terminal_test.py --windows "$exe"
}

# Real PE and MZ files that this project did not make, among them the DLLs
# of the Wine and MinGW-w64 packages that the Windows tests brought.
real_file_tests() {
    need_packages python3 python3-pefile
    step "real executables"
    /usr/bin/python3 tests/real_files_test.py "$out/g++/mzinspect" "$out/wineprefix"
}

# The test command's fuzzing: a fixed count of runs from a fixed seed, in one
# process. With the corpus never reloaded and the addresses the same each
# run (pointers that the code compares feed libFuzzer's mutations), one
# build tries the same inputs each time.
FUZZ_RUNS=25000
FUZZ_SEED=1

fuzz_tests() {
    # llvm: llvm-symbolizer, by which -print_coverage names the functions.
    need_packages clang llvm
    need_packages "$(clang_runtime_package)"
    step "fuzzing, $FUZZ_RUNS runs from seed $FUZZ_SEED"
    build fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DMZINSPECT_FUZZ=ON \
        -DMZINSPECT_TESTS=OFF
    # The seeds alone reach every function of the code under test: the core
    # and the console kept in memory (static initializers aside).
    local coverage unreached
    coverage=$("$out/fuzz/mzinspect_fuzz" -runs=0 -print_coverage=1 tests/fuzz/corpus 2>&1) ||
        { tail -20 <<<"$coverage"; echo "the fuzz target failed on its seeds"; return 1; }
    # Without a symbolizer nothing is named, and nothing would be found unreached.
    grep -q '^COVERED_FUNC: .* /' <<<"$coverage" ||
        { tail -5 <<<"$coverage"; echo "no function named in the seeds' coverage"; return 1; }
    unreached=$(grep '^UNCOVERED_FUNC:' <<<"$coverage" | grep -E " $top/(src/|tests/fuzz/console_memory\.cpp)" |
        grep -v '_GLOBAL__sub_I_' || true)
    [ -z "$unreached" ] || { echo "functions that the seeds do not reach:"; echo "$unreached"; return 1; }
    # New inputs go to a copy; a finding is left in fuzz-findings/.
    rm -rf "$out/fuzz-corpus" && mkdir -p "$out/fuzz-corpus" "$out/fuzz-findings"
    cp tests/fuzz/corpus/* "$out/fuzz-corpus/"
    # The files and the streams of a run are kept in memory. setarch -R
    # turns address randomization off, where the machine lets it.
    local same_addresses=(setarch "$(uname -m)" -R)
    "${same_addresses[@]}" true 2>/dev/null ||
        { same_addresses=(); echo "setarch -R refused here: the addresses, and so the inputs, differ each run"; }
    local start=$SECONDS
    "${same_addresses[@]}" "$out/fuzz/mzinspect_fuzz" -runs="$FUZZ_RUNS" -seed="$FUZZ_SEED" -reload=0 -max_len=12000 \
        -timeout=10 -print_final_stats=1 -artifact_prefix="$out/fuzz-findings/" \
        "$out/fuzz-corpus" >"$out/fuzz.log" 2>&1 ||
        { tail -40 "$out/fuzz.log"; echo "fuzzing found a fault: reproducer in $out/fuzz-findings/"; return 1; }
    echo "fuzzing: $FUZZ_RUNS runs from seed $FUZZ_SEED in $((SECONDS - start)) s," \
        "$(grep 'DONE' "$out/fuzz.log" | grep -o 'cov: [0-9]* ft: [0-9]*')," \
        "corpus $(ls "$out/fuzz-corpus" | wc -l) inputs (from $(ls tests/fuzz/corpus | wc -l) seeds)"
    # The inputrc's parser: its seeds reach every function of inputrc.cpp
    # but the choice of the user's file, which reads the environment (and
    # the one-line boolean test that the compiler folds into its callers);
    # then fuzzed like the core.
    step "fuzzing the inputrc for ${MZINSPECT_INPUTRC_FUZZ_SECONDS:=30} s"
    coverage=$("$out/fuzz/mzinspect_inputrc_fuzz" -runs=0 -print_coverage=1 tests/fuzz/inputrc_corpus 2>&1) ||
        { tail -20 <<<"$coverage"; echo "the inputrc fuzz target failed on its seeds"; return 1; }
    unreached=$(grep '^UNCOVERED_FUNC:' <<<"$coverage" | grep -E " $top/src/" |
        grep -vE ' (choose_inputrc|read_users_inputrc|inputrc_boolean)\(' || true)
    [ -z "$unreached" ] || { echo "functions that the inputrc seeds do not reach:"; echo "$unreached"; return 1; }
    rm -rf "$out/inputrc-fuzz-corpus" && mkdir -p "$out/inputrc-fuzz-corpus"
    cp tests/fuzz/inputrc_corpus/* "$out/inputrc-fuzz-corpus/"
    "$out/fuzz/mzinspect_inputrc_fuzz" -fork="$jobs" -max_total_time="$MZINSPECT_INPUTRC_FUZZ_SECONDS" \
        -max_len=70000 -timeout=10 -print_final_stats=1 -artifact_prefix="$out/fuzz-findings/inputrc-" \
        "$out/inputrc-fuzz-corpus" >"$out/inputrc-fuzz.log" 2>&1 ||
        { tail -40 "$out/inputrc-fuzz.log"; echo "inputrc fuzzing found a fault: reproducer in $out/fuzz-findings/"; return 1; }
    echo "inputrc fuzzing: $(grep -o '^#[0-9]*' "$out/inputrc-fuzz.log" | tail -1 | tr -d '#') runs" \
        "in $MZINSPECT_INPUTRC_FUZZ_SECONDS s on $jobs cores"
}

# A newcomer's path: the README's build by hand, the package script and
# run.sh each install every program they run.
install_steps_tests() {
    need_packages strace python3 apt
    step "install steps of the README and the scripts"
    /usr/bin/python3 tests/install_steps_test.py "$out/install-steps"
}

# The benchmark on a small batch: its instruction counts (at most the
# floor's per file) and system-call counts (one write in 16 passes) decide; its
# times are only shown.
bench_tests() {
    need_packages strace valgrind
    step "benchmark, small batch"
    bash bench/run.sh 1000 3
}

# The release packages as a distribution would take them: lintian finds
# nothing in the .deb, the ZIP holds a stripped exe and CR LF texts, two
# builds give the same ZIP, and the packaged programs run.
package_tests() {
    need_packages dpkg-dev man-db lintian python3
    step "packages"
    rm -rf "$out/packages" "$out/packages-again"
    bash scripts/build-packages.sh "$out/packages" >/dev/null
    local deb zip
    deb=$(ls "$out"/packages/mzinspect_*.deb)
    zip=$(ls "$out"/packages/mzinspect-*-win32.zip)
    local listing path
    listing=$(dpkg-deb -c "$deb" | awk '{print $6}')
    for path in ./usr/bin/mzinspect ./usr/share/man/man1/mzinspect.1.gz ./usr/share/doc/mzinspect/copyright \
        ./usr/share/doc/mzinspect/changelog.gz; do
        grep -qx "$path" <<<"$listing" || { echo "no $path in $deb"; return 1; }
    done
    local depends
    depends=$(dpkg-deb -f "$deb" Depends)
    [[ "$depends" == *libc6* && "$depends" != *libedit* ]] || { echo "$deb depends on: $depends"; return 1; }
    local tags
    tags=$(lintian -I "$deb" 2>&1 | grep -v '^running with root privileges' || true)
    [ -z "$tags" ] || { echo "lintian on $deb:"; echo "$tags"; return 1; }
    rm -rf "$out/deb-root" && dpkg-deb -x "$deb" "$out/deb-root"
    [ "$("$out/deb-root/usr/bin/mzinspect" </dev/null)" = "Please input the file's path:" ] ||
        { echo "the packaged binary does not run"; return 1; }
    local warnings
    warnings=$(MANWIDTH=80 man --warnings -l "$out/deb-root/usr/share/man/man1/mzinspect.1.gz" 2>&1 >/dev/null)
    [ -z "$warnings" ] || { echo "man page warnings: $warnings"; return 1; }

    rm -rf "$out/zip-root" && mkdir "$out/zip-root" && (cd "$out/zip-root" && cmake -E tar xf "$zip")
    [ "$(ls "$out/zip-root" | tr '\n' ' ')" = "LICENSE.txt README.txt mzinspect.exe " ] ||
        { echo "unexpected ZIP contents: $(ls "$out/zip-root")"; return 1; }
    ! i686-w64-mingw32-objdump -h "$out/zip-root/mzinspect.exe" | grep -q debug ||
        { echo "the ZIP's exe has debug sections"; return 1; }
    /usr/bin/python3 -c '
import sys
for path in sys.argv[1:]:
    text = open(path, "rb").read()
    if text.count(b"\n") == 0 or text.count(b"\n") != text.count(b"\r\n"):
        sys.exit(path + " does not end its lines with CR LF")' "$out"/zip-root/*.txt
    [ "$(wine "$out/zip-root/mzinspect.exe" </dev/null 2>/dev/null | tr -d "\r")" = "Please input the file's path:" ] ||
        { echo "the packaged exe does not run"; return 1; }
    bash scripts/build-packages.sh "$out/packages-again" >/dev/null
    cmp "$zip" "$out"/packages-again/mzinspect-*-win32.zip ||
        { echo "two builds of one commit give two ZIPs"; return 1; }
    echo "packages: $(basename "$deb") (lintian: nothing) $(basename "$zip") (reproducible)"
}

native_tests
memcheck_tests
terminal_tests
sanitizer_tests
windows_tests
real_file_tests
fuzz_tests
bench_tests
package_tests
install_steps_tests
echo "all tests passed in ${SECONDS} s"
