#!/usr/bin/env bash
# Builds the project with AddressSanitizer + UndefinedBehaviorSanitizer
# (preset linux-asan, folder build-asan/) and runs every unit test in it.
# Any report of either sanitizer fails the test that caused it. Then the
# storage tests alone are built with ThreadSanitizer (build-tsan/) and their
# concurrency tests (catalog, session store) run several times: a data race
# or a lost wake-up shows as a report or a time-out.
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

say "building the storage tests with ThreadSanitizer"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRUM_TOOLS=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=thread -O1" -DCMAKE_C_FLAGS="-fsanitize=thread -O1" \
  -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread >/dev/null
cmake --build build-tsan -j2 --target storage_tests
say "running the catalog and session-store tests under ThreadSanitizer"
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" timeout 600 \
  build-tsan/tests/storage/storage_tests --gtest_filter='Catalog.*:SessionStore.*' --gtest_repeat=5 \
  --gtest_brief=1 || rc=$?
say "sanitizer stage finished in $((SECONDS - start))s (exit $rc)"
exit "$rc"
