#!/usr/bin/env bash
# The analysis' cost on top of a bare parse of the same file, side by side
# in one process (bench/analysis/analysis_bench.cpp), on the sample demos and
# the generated full-length match.
#
#   bench/analysis/run.sh [extra.dem ...]
#
# Files: every CS2 demo of the shared sample folder (KESTRUM_SHARED_DEMOS, by
# default ../shared/demos beside the checkout), the big benchmark match
# (written by bench/demos/make-big-match.sh into the build folder) and any
# given as arguments. RUNS (default 5) is the number of runs per mode; the
# best of each counts. Run it under nice on a shared machine.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
runs="${RUNS:-5}"
shared="${KESTRUM_SHARED_DEMOS:-$(cd .. && pwd)/shared/demos}"
build=build-bench-analysis

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTRUM_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target analysis_bench demowriter >/dev/null

files=()
if [ -d "$shared" ]; then
  for f in "$shared"/*.dem; do files+=("$f"); done
fi
big="$root/$build/bench-demos/big_match.dem"
if [ ! -f "$big" ]; then
  bash bench/demos/make-big-match.sh "$root/$build/bench-demos" "$root/$build/tools/demowriter/demowriter" >/dev/null
fi
files+=("$big" "$@")

"$root/$build/bench/analysis_bench" --runs "$runs" "${files[@]}"
