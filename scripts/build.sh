#!/usr/bin/env bash
# build.sh DIR [cmake options...]: configures (once) and builds into DIR;
# KOB_TARGET names one target to build instead of all of them.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
dir=$1; shift
"$top/scripts/setup.sh"
if [ ! -f "$dir/CMakeCache.txt" ]; then
  cmake -S "$top" -B "$dir" -G Ninja "$@" >/dev/null
fi
cmake --build "$dir" -j"$(nproc)" ${KOB_TARGET:+--target "$KOB_TARGET"}
