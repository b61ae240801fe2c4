#!/usr/bin/env bash
# Builds the project with AddressSanitizer + UndefinedBehaviorSanitizer
# (preset linux-asan, folder build-asan/) and runs every unit test in it.
# Any report of either sanitizer fails the test that caused it.
# A second run rebuilds only what changed.
set -euo pipefail
cd "$(dirname "$0")/.."

say() { printf -- '-- %s\n' "$*"; }
start=$SECONDS

say "configuring (preset linux-asan)"
cmake --preset linux-asan >/dev/null
say "building"
cmake --build --preset linux-asan
say "running the tests under the sanitizers"
rc=0
ctest --preset linux-asan || rc=$?
say "sanitizer stage finished in $((SECONDS - start))s (exit $rc)"
exit "$rc"
