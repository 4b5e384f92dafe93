#!/usr/bin/env bash
# test.sh: builds and runs every test, then again under ASan and UBSan with the
# editor's heap forwarding to the system allocator, and every fuzz target for a few
# seconds on each heap (tests/fuzz/README.md). ctest runs each unit and scenario
# test in a process of its own; kob_tests then runs them all in one process, in
# three orders chosen anew each time, so that no test leans on what another left
# behind (KOB_SHUFFLE_SEED=N replays the orders of a run).
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
seed=${KOB_SHUFFLE_SEED:-$((RANDOM % 99999 + 1))}
echo "kob_tests in one process: --gtest_shuffle --gtest_random_seed=$seed --gtest_repeat=3"
shuffled="--gtest_shuffle --gtest_random_seed=$seed --gtest_repeat=3 --gtest_brief=1"
"$top/scripts/build.sh" "$top/build"
(cd "$top/build" && ctest --output-on-failure -j"$jobs")
(cd "$top/build" && ./kob_tests $shuffled)
"$top/scripts/build.sh" "$top/build-asan" -DKOB_SANITIZE=ON -DKOB_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
(cd "$top/build-asan" && KOB_HEAP=system KOB_SOAK_STEPS=2000 ASAN_OPTIONS=detect_leaks=0 ctest --output-on-failure -j"$jobs")
(cd "$top/build-asan" && KOB_HEAP=system KOB_SOAK_STEPS=2000 ASAN_OPTIONS=detect_leaks=0 ./kob_tests $shuffled)
# A fixed seed keeps the short runs the same from one run of the tests to the next.
KOB_FUZZ_SEED=1 "$top/tests/fuzz/run.sh" 5
KOB_FUZZ_SEED=1 KOB_FUZZ_OWN_HEAP=1 KOB_FUZZ_RUNS="$top/build-fuzz/runs-own-heap" "$top/tests/fuzz/run.sh" 5
