#!/usr/bin/env bash
# One listing of a folder of 2,000 demos (or DEMOS), as the page asks for it
# every 4.5 s: processor time per listing of an unchanged folder, the first
# listing, and the answer's JSON.
#
#   bench/folder/listing.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
build=build-bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTRUM_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target listing_bench >/dev/null
"$build/bench/listing_bench" "${DEMOS:-2000}"
