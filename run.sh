#!/usr/bin/env bash
# Builds mzinspect and starts it in this terminal. The captions are GBK: a
# terminal that does not speak GBK gets them through luit.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/packages.sh

need_packages cmake g++ make x11-utils locales

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DMZINSPECT_TESTS=OFF >/dev/null
cmake --build build >/dev/null

case "$(locale charmap 2>/dev/null)" in
    GBK | GB18030 | GB2312 | CP936) exec build/mzinspect ;;
    *) exec luit -encoding GBK build/mzinspect ;;
esac
