#!/usr/bin/env bash
# Builds mzinspect (Release) and the benchmark, and prints the figures:
# CPU time per file of mzinspect (a) and of the floor program (b), their
# ratio, peak resident memory of each, user-space instructions per file of
# each (callgrind), and mzinspect's system calls per pass.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
. "$here/scripts/packages.sh"
need_packages cmake ninja-build g++ strace valgrind

build=$here/build-bench
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMZINSPECT_TESTS=OFF \
    -DMZINSPECT_BENCH=ON >/dev/null
cmake --build "$build" >/dev/null
rm -rf "$build/batch"
"$build/bench/mzinspect_bench" "$build/mzinspect" "$build/bench/mzinspect_floor" \
    "$build/bench/mzinspect_reads_only" "$build/batch" "$@"
