#!/usr/bin/env bash
# Fuzzes the demo parser for the given number of seconds (default 60):
#   fuzz/run.sh 1800
# Builds the libFuzzer target with clang >= 16 (ASan + UBSan) in build-fuzz/,
# writes the project's own seed corpus, adds the real sample demos as extra
# seeds when the shared demo folder is present, and keeps the growing corpus
# in fuzz/corpus-work/ (not committed). Crashes land in build-fuzz/artifacts/.
# Inputs are capped at 64 KiB and 1 MiB in turns; FUZZ_MAX_LEN sets one cap
# for the whole run instead; FUZZ_TIMEOUT (seconds, default 10) lets a long run
# on a busy machine give slow inputs more time before they count as hangs.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
build=build-fuzz
work=fuzz/corpus-work
seeds="$build/fuzz-seeds"
shared="${KESTRUM_SHARED_DEMOS:-$(cd .. && pwd)/shared/demos}"

# Our error values are std::expected, which libstdc++ only offers to clang 16
# and later; take the newest clang installed.
cxx=""
for v in 19 18 17 16; do
  if command -v "clang++-$v" >/dev/null; then cxx="clang++-$v"; break; fi
done
if [ -z "$cxx" ]; then
  echo "fuzz/run.sh: needs clang 16 or later (apt-get install clang-16 libclang-rt-16-dev)" >&2
  exit 1
fi
CC="${cxx/++/}" CXX="$cxx" cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKESTRUM_FUZZ=ON -DKESTRUM_TESTS=OFF -DKESTRUM_TOOLS=OFF >/dev/null
cmake --build "$build" -j2 --target dem_parse_fuzzer dem_fuzz_seeds >"$build/build.log" 2>&1 ||
  { tail -n 40 "$build/build.log" >&2; exit 1; }

mkdir -p "$work" "$build/artifacts"
"$build/fuzz/dem_fuzz_seeds" "$seeds"
extra=()
if [ -d "$shared" ]; then
  extra+=("$shared")
  [ -d "$shared/not_cs2" ] && extra+=("$shared/not_cs2")
fi

# The input cap alternates: a small one runs many inputs per second on the
# small seeds, the large one lets whole demos through. Both get time even in
# a short run; long runs switch every five minutes.
caps=(65536 1048576)
[ -n "${FUZZ_MAX_LEN:-}" ] && caps=("$FUZZ_MAX_LEN")
slice=$(( seconds / ${#caps[@]} ))
[ "$slice" -gt 300 ] && slice=300
[ "$slice" -lt 1 ] && slice=1
left=$seconds
turn=0
while [ "$left" -gt 0 ]; do
  cap=${caps[$(( turn % ${#caps[@]} ))]}
  run=$(( left < slice ? left : slice ))
  echo "fuzz/run.sh: ${run}s with inputs up to $cap bytes"
  nice -n 10 "$build/fuzz/dem_parse_fuzzer" "$work" "$seeds" "${extra[@]}" \
    -max_total_time="$run" -max_len="$cap" -timeout="${FUZZ_TIMEOUT:-10}" -rss_limit_mb=2048 \
    -artifact_prefix="$build/artifacts/" -print_final_stats=1
  left=$(( left - run ))
  turn=$(( turn + 1 ))
done
