#!/usr/bin/env bash
# test.sh: builds and runs every test, then again under ASan and UBSan with the
# editor's heap forwarding to the system allocator, and every fuzz target for a few
# seconds on each heap (tests/fuzz/README.md).
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
"$top/scripts/build.sh" "$top/build"
(cd "$top/build" && ctest --output-on-failure -j"$jobs")
"$top/scripts/build.sh" "$top/build-asan" -DKOB_SANITIZE=ON -DKOB_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
(cd "$top/build-asan" && KOB_HEAP=system KOB_SOAK_STEPS=2000 ASAN_OPTIONS=detect_leaks=0 ctest --output-on-failure -j"$jobs")
# A fixed seed keeps the short runs the same from one run of the tests to the next.
KOB_FUZZ_SEED=1 "$top/tests/fuzz/run.sh" 5
KOB_FUZZ_SEED=1 KOB_FUZZ_OWN_HEAP=1 KOB_FUZZ_RUNS="$top/build-fuzz/runs-own-heap" "$top/tests/fuzz/run.sh" 5
