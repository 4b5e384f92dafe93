#!/usr/bin/env bash
# run.sh SECONDS [TARGET...]: runs each fuzz target (all by default) for the
# given time on a copy of its seed corpus, in parallel; fails on a finding.
# Findings are kept as crash-*/leak-*/timeout-* files in the run directory.
# KOB_FUZZ_SEED fixes the random seed (0, the default, picks one).
set -eu
top=$(cd "$(dirname "$0")/../.." && pwd)
seconds=${1:-5}; shift || true
build=${KOB_FUZZ_BUILD:-$top/build-fuzz}
"$top/tests/fuzz/build.sh" "$build"
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in "$top"/tests/fuzz/*_fuzz.cpp; do targets+=("$(basename "$f" .cpp)"); done
fi
runs=${KOB_FUZZ_RUNS:-$build/runs}
pids=()
for t in "${targets[@]}"; do
  work="$runs/$t"
  mkdir -p "$work/corpus"
  [ -d "$top/tests/fuzz/corpus/$t" ] && cp -n "$top/tests/fuzz/corpus/$t"/* "$work/corpus/" 2>/dev/null || true
  (cd "$work" && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
     "$build/$t" -max_total_time="$seconds" -seed="${KOB_FUZZ_SEED:-0}" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
     corpus >"$work/log" 2>&1) &
  pids+=($!)
done
status=0
for i in "${!pids[@]}"; do
  t=${targets[$i]}
  if wait "${pids[$i]}"; then
    echo "$t: $(grep -E '^stat::number_of_executed_units' "$runs/$t/log" | awk '{print $2}') runs, no finding"
  else
    echo "$t: FINDING, see $runs/$t/log"; tail -30 "$runs/$t/log"; status=1
  fi
done
exit $status
