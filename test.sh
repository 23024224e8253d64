#!/usr/bin/env bash
# Builds mzinspect with GCC and with Clang and runs every test against each
# build. Installs what a fresh Debian 12 machine lacks.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/packages.sh

need_packages cmake ninja-build g++ clang libgtest-dev

for compiler in g++ clang++; do
    dir=build-test/$compiler
    echo "== $compiler"
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER="$compiler" >/dev/null
    cmake --build "$dir"
    ctest --test-dir "$dir" --output-on-failure -j "$(nproc)"
done
