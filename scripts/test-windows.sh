#!/usr/bin/env bash
# Cross-builds the whole project for 64-bit Windows (preset windows, folder
# build-win/) and runs its unit tests under Wine, headless:
#   1. scripts/windows-deps.sh: packages and cross-built libraries (reused),
#   2. the build, while one Wine prefix is made in the background (reused on
#      later runs: one wineboot at most per run),
#   3. a private Xvfb display, Managed=N (no window manager: without it every
#      closed window costs Wine about 2 s), then ctest through Wine,
#   4. checks of the program itself: GUI subsystem, no MinGW DLLs, -version.
# Warnings are errors, as in CI; KESTRUM_WERROR=OFF relaxes that locally.
# KESTRUM_WINDOWS_BUILD names another build folder configured from the
# windows preset (scripts/release.sh tests the release build so).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${KESTRUM_WINDOWS_BUILD:-build-win}

say() { printf -- '-- %s\n' "$*"; }
start=$SECONDS
xvfb_pid=""
boot_pid=""

export WINEPREFIX=$root/_deps/wineprefix
export WINEDEBUG=-all
# No Mono or Gecko install prompts (there is nothing to download them from).
export WINEDLLOVERRIDES="mscoree,mshtml="

cleanup() {
  [ -n "$boot_pid" ] && kill "$boot_pid" 2>/dev/null
  # Only this prefix's server: other Wine users are left alone.
  wineserver -k 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  return 0
}
trap cleanup EXIT

scripts/windows-deps.sh

# Wine windows need an X display; a private Xvfb picks a free one itself.
display_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$display_file" ] && break; sleep 0.05; done
export DISPLAY=":$(cat "$display_file")"
rm -f "$display_file"
say "Xvfb on display $DISPLAY"

prepare_prefix() {
  wineboot --init && wineserver -w &&
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f &&
    wineserver -w && touch "$WINEPREFIX/.kestrum-ready"
}
if [ -f "$WINEPREFIX/.kestrum-ready" ]; then
  say "Wine prefix: reusing $WINEPREFIX"
else
  say "Wine prefix: creating $WINEPREFIX in the background"
  rm -rf "$WINEPREFIX"
  prepare_prefix >"$root/_deps/wineboot.log" 2>&1 &
  boot_pid=$!
fi

t=$SECONDS
say "configuring (preset windows)"
cmake --preset windows -B "$build" -DKESTRUM_WERROR="${KESTRUM_WERROR:-ON}" >/dev/null
say "building"
cmake --build "$build" -j 2
say "build finished in $((SECONDS - t))s"

if [ -n "$boot_pid" ]; then
  t=$SECONDS
  wait "$boot_pid" || { cat "$root/_deps/wineboot.log"; exit 1; }
  boot_pid=""
  say "Wine prefix ready (waited $((SECONDS - t))s)"
fi
wineserver -p || true  # keep one server up: each wine start then costs 0.1 s, not 0.7 s

failed=0
exe=$build/src/main/cs2-kestrum.exe
objdump=x86_64-w64-mingw32-objdump
headers=$("$objdump" -p "$exe")
if grep -q 'Subsystem.*Windows GUI' <<<"$headers"; then
  say "ok: $exe is a GUI-subsystem program"
else
  say "FAIL: $exe is not a GUI-subsystem program"; failed=1
fi
if grep -qiE 'DLL Name: (libstdc|libgcc|libwinpthread)' <<<"$headers"; then
  say "FAIL: $exe needs MinGW runtime DLLs"; failed=1
else
  say "ok: $exe needs only system DLLs"
fi
# The version is set once, as the project version in CMakeLists.txt, unless
# the build names a release's own (KESTRUM_VERSION).
want=$(sed -n 's/^KESTRUM_VERSION:STRING=//p' "$build/CMakeCache.txt")
[ -n "$want" ] || want=$(sed -n 's/^project([a-z0-9_]* VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
version=$(wine "$exe" -version 2>/dev/null | od -An -c | tr -s ' ')
if [ -n "$want" ] && [ "$version" = "$(printf '%s\n' "$want" | od -An -c | tr -s ' ')" ]; then
  say "ok: cs2-kestrum.exe -version prints $want and a line feed"
else
  say "FAIL: cs2-kestrum.exe -version printed:$version"; failed=1
fi

t=$SECONDS
say "running the unit tests under Wine"
tests=(ctest --test-dir "$build" --output-on-failure -j 2 --timeout 120)
if ! "${tests[@]}"; then
  # Once a test's Wine process ended at once with no output at all, and the
  # same test then passed thirty times in a row. The failed tests run once
  # more and are named in the log either way; a test that fails twice
  # fails the stage.
  say "FLAKY OR FAILED under Wine, running them once more: $(tr '\n' ' ' < "$build/Testing/Temporary/LastTestsFailed.log" 2>/dev/null)"
  "${tests[@]}" --rerun-failed || failed=1
fi
say "tests finished in $((SECONDS - t))s"

# Waits that can lose a wake-up hang only now and then: the catalog and
# session-store tests again, many times in one go (the heavy concurrent
# writer test a few times), each run under a time limit.
t=$SECONDS
say "repeating the catalog and session-store tests under Wine"
storage_tests=$build/tests/storage/storage_tests.exe
timeout 600 wine "$storage_tests" --gtest_brief=1 --gtest_repeat=50 \
  --gtest_filter='Catalog.*:SessionStore.*-SessionStore.ConcurrentChanges*' || failed=1
timeout 300 wine "$storage_tests" --gtest_brief=1 --gtest_repeat=5 \
  --gtest_filter='SessionStore.ConcurrentChanges*' || failed=1
say "repeats finished in $((SECONDS - t))s"

say "Windows stage finished in $((SECONDS - start))s"
exit "$failed"
