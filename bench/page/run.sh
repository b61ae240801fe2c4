#!/usr/bin/env bash
# The page's benchmark on a big board (bench/page/page_bench.mjs): DEMOS
# copies (default 500) of the scripted full match in Debian's Chromium.
#
#   bench/page/run.sh                         this build
#   BEFORE=/path/to/older/cs2-kestrum bench/page/run.sh
#                                             that build and this one,
#                                             alternately, ROUNDS times each
#
# The page is compiled into the program, so the build before a change is
# measured through its own program file. Uses the program and the scenario
# demos of the Linux build folder (BUILD, default build; built here when
# missing) and playwright-core from the same scratch folder as the page
# tests. RUNS (default 7) runs per action, medians reported. Run it under
# nice on a shared machine.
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
cmake --build "$build" -j2 --target cs2-kestrum demowriter scenario_demos >/dev/null

export KESTRUM_DEMOWRITER=$PWD/$build/tools/demowriter/demowriter
export KESTRUM_SCENARIOS=$PWD/$build/scenario-demos
export KESTRUM_PLAYWRIGHT=$scratch/node_modules
after=$PWD/$build/src/main/cs2-kestrum
if [ -z "${BEFORE:-}" ]; then
  KESTRUM_EXE=$after node bench/page/page_bench.mjs
  exit
fi
for round in $(seq "${ROUNDS:-2}"); do
  KESTRUM_EXE=$BEFORE LABEL="before (round $round)" node bench/page/page_bench.mjs
  KESTRUM_EXE=$after LABEL="after (round $round)" node bench/page/page_bench.mjs
done
