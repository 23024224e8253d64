#!/usr/bin/env bash
# Builds mzinspect and starts it in this terminal, in the folder this was run
# from. The tool itself shows its GBK captions in the terminal's own
# character set and reads the paths with its own line editing.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/scripts/packages.sh"

need_packages cmake g++ make

cmake -S "$here" -B "$here/build" -DCMAKE_BUILD_TYPE=Release -DMZINSPECT_TESTS=OFF >/dev/null
cmake --build "$here/build" >/dev/null
exec "$here/build/mzinspect"
