#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test:
#   1. the Linux build (warnings as errors) and all its tests,
#   2. the unit tests again under AddressSanitizer + UndefinedBehaviorSanitizer,
#   3. the Windows executable cross-built with MinGW-w64 and the portable
#      unit tests run under Wine,
#   4. a short fuzzing run of the demo parser and of the JSON reader.
# Set KESTRUM_SKIP_WINDOWS=1 or KESTRUM_SKIP_SANITIZE=1 to leave a stage out
# while working locally.
set -euo pipefail
cd "$(dirname "$0")/.."

# Cache entries name files relative to the checkout, so another clone of the
# same sources reuses them.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-true}"

stage() { printf '\n=== %s (%s)\n' "$1" "$(date -u +%H:%M:%S)"; }
failed=()

stage "dependencies"
scripts/install-deps.sh

stage "Linux build and tests"
cmake --preset linux -DKESTRUM_WERROR=ON >/dev/null
cmake --build --preset linux
ctest --preset linux || failed+=("linux")

if [ "${KESTRUM_SKIP_SANITIZE:-0}" != 1 ]; then
  stage "sanitizers"
  scripts/test-sanitize.sh || failed+=("sanitize")
fi

if [ "${KESTRUM_SKIP_WINDOWS:-0}" != 1 ]; then
  stage "Windows cross-build and Wine"
  scripts/test-windows.sh || failed+=("windows")
fi

if [ -x fuzz/run.sh ] && [ "${KESTRUM_SKIP_FUZZ:-0}" != 1 ]; then
  stage "fuzzing"
  # Three quarters of the time for the demo parser, the rest for the JSON reader.
  fuzz_seconds="${KESTRUM_FUZZ_SECONDS:-60}"
  fuzz/run.sh "$((fuzz_seconds - fuzz_seconds / 4))" || failed+=("fuzz")
  fuzz/run-json.sh "$((fuzz_seconds / 4))" || failed+=("fuzz-json")
fi

stage "done"
if ((${#failed[@]})); then
  echo "failed stages: ${failed[*]}"
  exit 1
fi
echo "all stages passed"
