#!/usr/bin/env bash
# The page's drawing benchmark (bench/page/page_bench.mjs): a board of 30
# demos x 40 moments in Debian's Chromium, full draw and filter change
# against the floor of swapping in a clone of the same board.
#
#   bench/page/run.sh
#
# Uses the program and the demo writer of the Linux build folder (BUILD,
# default build; built here when missing) and playwright-core from the same
# scratch folder as the page tests. RUNS (default 15) runs per measure,
# medians reported. Run it under nice on a shared machine.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${BUILD:-build}
version=1.66.0
cache=${XDG_CACHE_HOME:-$HOME/.cache}
scratch=${KESTRUM_NPM_SCRATCH:-$cache/kestrum-playwright-core-$version}

[ -x /usr/bin/chromium ] || { echo "needs Debian's chromium (apt-get install chromium)" >&2; exit 1; }
if [ ! -f "$scratch/node_modules/playwright-core/package.json" ]; then
  mkdir -p "$scratch"
  npm install --prefix "$scratch" --no-audit --no-fund --silent "playwright-core@$version" >/dev/null
fi
[ -f "$build/build.ninja" ] || cmake --preset linux >/dev/null
cmake --build "$build" -j2 --target cs2-kestrum demowriter >/dev/null

export KESTRUM_EXE=$PWD/$build/src/main/cs2-kestrum
export KESTRUM_DEMOWRITER=$PWD/$build/tools/demowriter/demowriter
export KESTRUM_PLAYWRIGHT=$scratch/node_modules
node bench/page/page_bench.mjs
