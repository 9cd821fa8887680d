#!/usr/bin/env bash
# Builds the benchmarks in a Release tree and runs them; prints their figures.
#   bench/run.sh [BUILD_DIR]     (default: build-bench beside the sources)
# SURK_BENCH_SIZES overrides the overview sizes, e.g. "10000 100000" for a quick run, and
# SURK_BENCH_DB_DIR keeps their filled databases there for the next run; SURK_BENCH_EXPORT the
# records of the export database, half of which are exported (default 100000); SURK_BENCH_RECORDS
# the records each writer stores in the server benchmark (default 500); SURK_BENCH_REPORT the
# records of the "Auswertung" benchmark (default 1000000); the soak of twenty workstations with
# server restarts, stops and lost commit answers runs until SURK_SOAK_FAULTS of each (default
# 100, a few minutes; 0: no faults, SURK_SOAK_SECONDS long, default 600); SURK_SOAK_SECONDS=0
# leaves it out.
set -eu
src=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$src/build-bench}
"$src/scripts/deps"
cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSURK_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target overview_bench export_bench server_bench report_bench soak_bench -j2
export QT_QPA_PLATFORM=offscreen
echo
echo "== Overview list and record lifecycle =="
# shellcheck disable=SC2086
"$build/bench/overview_bench" ${SURK_BENCH_SIZES:-10000 100000 1000000}
echo
echo "== Export =="
"$build/bench/export_bench" "${SURK_BENCH_EXPORT:-100000}"
echo
echo "== Several workstations on a Firebird server =="
"$build/bench/server_bench" "${SURK_BENCH_RECORDS:-500}"
echo
echo "== Auswertung: the summary of a year =="
"$build/bench/report_bench" "${SURK_BENCH_REPORT:-1000000}"

if [ "${SURK_SOAK_SECONDS:-}" != 0 ]; then
  echo
  echo "== A department on a Firebird server, with faults (soak) =="
  "$build/bench/soak_bench"
fi
