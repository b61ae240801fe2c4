#!/usr/bin/env bash
# Storage benchmarks: cached catalog reads per second for a demo with 50
# moments, and the cost of one session change on a store of 200 sessions
# with 200 favourites each (the whole file is rewritten on every change).
#
#   bench/storage/run.sh
#
# Wall time; run it under nice on a shared machine.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=build-bench-storage
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTRUM_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target catalog_bench session_store_bench cache_start_bench >/dev/null
"$build/bench/catalog_bench"
"$build/bench/session_store_bench"
# A start over 10,000 cache files, with the upkeep's sweep over them and
# without; for a comparison time the two as whole processes, alternately
# (for instance under /usr/bin/time -v).
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
"$build/bench/cache_start_bench" --make "$data"
"$build/bench/cache_start_bench" "$data" --sweep
