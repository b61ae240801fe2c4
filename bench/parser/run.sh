#!/usr/bin/env bash
# Side-by-side benchmark of our demo parser (tools/demdump) and the npm
# package @laihoe/demoparser2, doing equal work on the same files: all kills
# with both players, all round and freeze events, and the players'
# properties at each end of freeze time. The peer needs two passes for that;
# its single pass (the events with their players' properties only) is
# measured too, as the fairest figure of its speed.
#
#   bench/parser/run.sh [extra.dem ...]
#
# Files: every CS2 demo of the shared sample folder (KESTRUM_SHARED_DEMOS, by
# default ../shared/demos beside the checkout) plus any given as arguments
# (the big generated match of tools/demowriter is the headline file).
# The peer is installed with npm into a scratch folder outside the repository
# (KESTRUM_BENCH_DIR, default ~/.cache/kestrum-bench); it is never a
# dependency of the product. Each figure is the best of RUNS runs (default 3).
#
# Columns, per file:
#   ours_ms / theirs_ms  CPU time of the parse, measured inside each process
#                        (CPU rather than wall time: a shared machine's load
#                        would otherwise decide the result)
#   single_ms            the peer's single pass (parseEvents with the players'
#                        properties), CPU time
#   floor_ms             demdump --floor: reading and snappy-decompressing the
#                        same file without decoding
#   ours_MB / theirs_MB  peak memory (max RSS); for the peer, less the peak of
#                        node with the package loaded and idle
#   t_ratio, m_ratio     ours / theirs;  t1_ratio  ours / single_ms;
#   x_floor              ours / floor
set -euo pipefail
cd "$(dirname "$0")/../.."
runs="${RUNS:-3}"
shared="${KESTRUM_SHARED_DEMOS:-$(cd .. && pwd)/shared/demos}"
scratch="${KESTRUM_BENCH_DIR:-$HOME/.cache/kestrum-bench}"
build=build-bench

command -v /usr/bin/time >/dev/null || { echo "needs GNU time (/usr/bin/time)"; exit 1; }
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTRUM_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target demdump >/dev/null
demdump="$PWD/$build/tools/demdump/demdump"

mkdir -p "$scratch"
if [ ! -d "$scratch/node_modules/@laihoe/demoparser2" ]; then
  (cd "$scratch" && npm install --no-audit --no-fund --prefix . @laihoe/demoparser2 >/dev/null)
fi
cp bench/parser/demoparser2.js "$scratch/peer.js"

files=()
if [ -d "$shared" ]; then
  for f in "$shared"/*.dem; do files+=("$f"); done
fi
files+=("$@")
[ ${#files[@]} -gt 0 ] || { echo "no demo files (shared folder missing and none given)"; exit 1; }

calc() { awk "BEGIN { printf \"%.2f\", $1 }"; }
lt() { awk "BEGIN { exit !($1 < $2) }"; }

# measure <cmd...>: runs the command $runs times; sets CPU_MS (the smallest
# "cpuMs" it printed, empty when none), RSS_KB (that run's max RSS) and OUT.
measure() {
  CPU_MS=""; RSS_KB=""; OUT=""
  local out ms kb
  for ((i = 0; i < runs; i++)); do
    out=$( { /usr/bin/time -f "__rss %M" "$@" 2>&1; } || true )
    ms=$(printf '%s\n' "$out" | sed -n 's/.*"cpuMs":\([0-9.]*\).*/\1/p' | tail -1)
    kb=$(printf '%s\n' "$out" | awk '/^__rss/ { print $2 }')
    [ -n "$ms" ] || { OUT=$out; return; }
    if [ -z "$CPU_MS" ] || lt "$ms" "$CPU_MS"; then CPU_MS=$ms; RSS_KB=$kb; OUT=$out; fi
  done
}

# The peer's fixed cost: node with the package loaded and idle.
idle_kb=$( { /usr/bin/time -f "%M" node -e "require('$scratch/node_modules/@laihoe/demoparser2')" 2>&1; } | tail -1)

printf '%-30s %9s %9s %9s %9s %9s %9s %8s %8s %8s %8s  %s\n' file ours_ms floor_ms theirs_ms single_ms ours_MB theirs_MB x_floor t_ratio t1_ratio m_ratio note
sum_o=0; sum_f=0; sum_oc=0; sum_t=0; sum_s=0; peak_o=0; peak_oc=0; peak_t=0
for f in "${files[@]}"; do
  name=$(basename "$f"); note=""
  measure "$demdump" "$f"
  o_ms=$CPU_MS; o_kb=$RSS_KB
  if [ -z "$o_ms" ] || printf '%s\n' "$OUT" | grep -q '"type":"error"'; then note="ours: error"; o_ms=${o_ms:-0}; o_kb=${o_kb:-0}; fi
  measure "$demdump" --floor "$f"
  f_ms=${CPU_MS:-0}
  measure node "$scratch/peer.js" "$f" --single
  s_ms=$CPU_MS
  measure node "$scratch/peer.js" "$f"
  t_ms=$CPU_MS; t_kb=$RSS_KB
  sum_o=$(calc "$sum_o + $o_ms"); sum_f=$(calc "$sum_f + $f_ms")
  lt "$peak_o" "$o_kb" && peak_o=$o_kb
  xf=$(lt 0 "$f_ms" && calc "$o_ms / $f_ms" || echo -)
  if [ -n "$t_ms" ]; then
    t_kb=$(awk "BEGIN { v = $t_kb - $idle_kb; print (v > 1 ? v : 1) }")
    tr=$(calc "$o_ms / $t_ms"); mr=$(calc "$o_kb / $t_kb"); t1r=$(calc "$o_ms / $s_ms")
    sum_oc=$(calc "$sum_oc + $o_ms"); sum_t=$(calc "$sum_t + $t_ms"); sum_s=$(calc "$sum_s + $s_ms")
    lt "$peak_oc" "$o_kb" && peak_oc=$o_kb
    lt "$peak_t" "$t_kb" && peak_t=$t_kb
    t_mb=$(calc "$t_kb / 1024")
  else
    t_ms="-"; s_ms="-"; t_mb="-"; tr="-"; t1r="-"; mr="-"
    note="${note:+$note; }theirs: $(printf '%s\n' "$OUT" | sed -n 's/.*"error":"\([^"]*\)".*/\1/p' | head -1)"
  fi
  printf '%-30s %9s %9s %9s %9s %9s %9s %8s %8s %8s %8s  %s\n' "${name:0:30}" "$o_ms" "$f_ms" "$t_ms" "$s_ms" \
    "$(calc "$o_kb / 1024")" "$t_mb" "$xf" "$tr" "$t1r" "$mr" "$note"
done
echo
echo "total (all files): ours $sum_o ms CPU, floor $sum_f ms, ours/floor $(lt 0 "$sum_f" && calc "$sum_o / $sum_f" || echo -), our peak $(calc "$peak_o / 1024") MB"
if lt 0 "$sum_t"; then
  echo "files both parse:  ours $sum_oc ms vs theirs $sum_t ms CPU (ratio $(calc "$sum_oc / $sum_t")); peak memory $(calc "$peak_oc / 1024") MB vs $(calc "$peak_t / 1024") MB (ratio $(calc "$peak_oc / $peak_t"))"
  echo "                   ours $sum_oc ms vs the peer's single pass $sum_s ms CPU (ratio $(calc "$sum_oc / $sum_s"))"
fi
echo "(node with the peer loaded and idle peaks at $(calc "$idle_kb / 1024") MB; that is taken off the peer's memory)"
