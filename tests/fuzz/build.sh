#!/usr/bin/env bash
# build.sh [DIR]: builds the fuzz targets with clang (libFuzzer, ASan, UBSan)
# into DIR (default build-fuzz at the top of the tree).
set -eu
top=$(cd "$(dirname "$0")/../.." && pwd)
dir=${1:-$top/build-fuzz}
"$top/scripts/setup.sh"
if [ ! -f "$dir/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S "$top/tests/fuzz" -B "$dir" -G Ninja >/dev/null
fi
cmake --build "$dir" -j"$(nproc)"
