#!/usr/bin/env bash
# Looks beyond the test command's fixed runs, for SECONDS each (300 when not
# given): the random keys beside bash's read -e on new seeds, the keystroke
# fuzzer on new sessions, and libFuzzer on every core from the tracked seeds
# and what earlier explorations kept. Each prints what it found with its
# reproducer: a seed or a shrunk sequence of keys (readline_diff.py), a
# session's seed and its file in build-test/keystroke-findings/, an input in
# build-test/fuzz-findings/. What is found goes into the fixed runs (a table
# row of the unit tests, FOUND in readline_diff.py, a session seed, a file of
# tests/fuzz/corpus) with its fix.
#
# Builds the native program and the fuzz target into build-test/ as the test
# command does; run that once first, for the packages it installs. Exits 1
# where any of the three found something.
#
# Usage: tests/explore.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-300}
out=$PWD/build-test
jobs=$(nproc)

cmake -S . -B "$out/g++" -G Ninja -DMZINSPECT_WERROR=ON -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=g++ >/dev/null
cmake --build "$out/g++" >/dev/null
cmake -S . -B "$out/fuzz" -G Ninja -DMZINSPECT_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DMZINSPECT_FUZZ=ON -DMZINSPECT_TESTS=OFF >/dev/null
cmake --build "$out/fuzz" >/dev/null

found=()
echo "== random keys beside bash's read -e, new seeds, for $seconds s"
python3 tests/readline_diff.py "$out/g++/mzinspect" --explore "$seconds" || found+=("readline_diff")

echo "== keystroke fuzzing, new sessions, for $seconds s"
mkdir -p "$out/keystroke-findings"
python3 tests/keystroke_fuzz.py "$out/g++/mzinspect" --explore "$seconds" --findings "$out/keystroke-findings" ||
    found+=("keystroke fuzzing")

# libFuzzer's fork mode, one process a core, each from a seed of its own;
# the corpus that explorations grow is kept, the tracked seeds added anew.
echo "== libFuzzer on $jobs cores for $seconds s"
mkdir -p "$out/explore-corpus" "$out/fuzz-findings"
cp tests/fuzz/corpus/* "$out/explore-corpus/"
"$out/fuzz/mzinspect_fuzz" -fork="$jobs" -max_total_time="$seconds" -max_len=12000 -timeout=10 \
    -print_final_stats=1 -artifact_prefix="$out/fuzz-findings/" "$out/explore-corpus" >"$out/explore-fuzz.log" 2>&1 ||
    { tail -40 "$out/explore-fuzz.log"; found+=("libFuzzer: reproducer in $out/fuzz-findings/"); }
echo "libFuzzer: $(grep -o '^#[0-9]*' "$out/explore-fuzz.log" | tail -1 | tr -d '#') runs in $seconds s," \
    "corpus $(ls "$out/explore-corpus" | wc -l) inputs; its log in $out/explore-fuzz.log"

[ ${#found[@]} -eq 0 ] || { printf 'found by: %s\n' "${found[@]}"; exit 1; }
echo "explored for 3 x $seconds s: nothing found"
