#!/usr/bin/env bash
# Builds mzinspect and starts it in this terminal, in the folder this was run
# from. The captions are GBK: a terminal that does not use GBK gets them
# through luit, which needs the encoding tables of xfonts-encodings.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/scripts/packages.sh"

need_packages cmake g++ make x11-utils xfonts-encodings

cmake -S "$here" -B "$here/build" -DCMAKE_BUILD_TYPE=Release -DMZINSPECT_TESTS=OFF >/dev/null
cmake --build "$here/build" >/dev/null

case "$(locale charmap 2>/dev/null)" in
    GBK | GB18030 | GB2312 | CP936) exec "$here/build/mzinspect" ;;
    *) exec luit -encoding GBK "$here/build/mzinspect" ;;
esac
