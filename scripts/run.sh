#!/usr/bin/env bash
# run.sh [file...]: builds kob alone (in build-run/, without the tests) and
# starts it on the shipped configuration.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
KOB_TARGET=kob "$top/scripts/build.sh" "$top/build-run" -DKOB_TESTS=OFF >&2
export EPATH="${EPATH:-$top/config/}"
exec "$top/build-run/kob" "$@"
