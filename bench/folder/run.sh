#!/usr/bin/env bash
# Folder benchmark: 20 copies (or COPIES) of the big scripted match analysed
# through the catalog, all requested at once against one at a time; demos
# per second, MB/s and the cores in use.
#
#   bench/folder/run.sh [demo.dem]
#
# Without an argument the demo writer's big match is made (once) in the
# build folder. Wall time; a shared machine's load shows in the figures.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
build=build-bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTRUM_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target folder_bench demowriter >/dev/null
demo=${1:-}
if [ -z "$demo" ]; then
  demo="$root/$build/bench-demos/big_match.dem"
  if [ ! -f "$demo" ]; then
    bash bench/demos/make-big-match.sh "$root/$build/bench-demos" "$root/$build/tools/demowriter/demowriter" >/dev/null
  fi
fi
"$root/$build/bench/folder_bench" "$demo" "${COPIES:-20}"
