#!/usr/bin/env bash
# The service under load, through the real program in browser mode: requests
# per second with 50 clients (the static page as the floor, the sessions
# list, a cached analysis), star latency alone and while 20 analyses run,
# resident memory idle and after a board of 30 cached demos, the time to
# the first answer with an empty and a 1 MB sessions file, and the stars of
# 500 moments of 500 demos (copies of the scripted full match) in one
# request.
#
#   bench/service/run.sh [demo.dem]
#
# The demo defaults to the 38-minute benchmark match (bench/demos), written
# on first use. Wall time; run it under nice on a shared machine.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=build-bench-service
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTRUM_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target service_bench cs2-kestrum demowriter >/dev/null
demo=${1:-}
if [ -z "$demo" ]; then
  demo=$build/bench-demos/big_match.dem
  [ -f "$demo" ] || DEMOWRITER=$build/tools/demowriter/demowriter bench/demos/make-big-match.sh "$build/bench-demos" >/dev/null
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# The library of 500 demos: the scripted full match of the page tests.
"$build/tools/demowriter/demowriter" tests/fixtures/scenarios/full_match.match "$scratch/full_match.dem"
"$build/bench/service_bench" "$build/src/main/cs2-kestrum" "$demo" "$scratch/run" "$scratch/full_match.dem"
