#!/usr/bin/env bash
# Builds the benchmarks in a Release tree and runs them; prints their figures.
#   bench/run.sh [BUILD_DIR]     (default: build-bench beside the sources)
set -eu
src=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$src/build-bench}
cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSURK_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target overview_bench -j2
echo
QT_QPA_PLATFORM=offscreen "$build/bench/overview_bench" 10000 100000 1000000
