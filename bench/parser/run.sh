#!/usr/bin/env bash
# Side-by-side benchmark of our demo parser (tools/demdump) and the npm
# package @laihoe/demoparser2, doing equal work on the same files: all kills
# with both players, all round and freeze events, and the players'
# properties at each end of freeze time.
#
#   bench/parser/run.sh [extra.dem ...]
#
# Files: every CS2 demo of the shared sample folder (KESTRUM_SHARED_DEMOS, by
# default ../shared/demos beside the checkout) plus any given as arguments.
# The peer is installed with npm into a scratch folder outside the repository
# (KESTRUM_BENCH_DIR, default ~/.cache/kestrum-bench); it is never a
# dependency of the product. Each measurement is the best of RUNS (default 3).
#
# Printed per file and in total: wall time and peak memory (max RSS) of
#   ours   - demdump, the whole process;
#   floor  - demdump --floor: reading and decompressing, no decoding;
#   theirs - time inside the peer's parse calls, and the node process's peak
#            memory less that of node with the package loaded and idle;
# and the ratios ours/theirs and ours/floor.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
runs="${RUNS:-3}"
shared="${KESTRUM_SHARED_DEMOS:-$(cd .. && pwd)/shared/demos}"
scratch="${KESTRUM_BENCH_DIR:-$HOME/.cache/kestrum-bench}"
build=build-bench

command -v /usr/bin/time >/dev/null || { echo "needs GNU time (/usr/bin/time)"; exit 1; }
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTRUM_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target demdump >/dev/null
demdump="$root/$build/tools/demdump/demdump"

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

# best_of <cmd...>: prints "seconds maxrss_kb" of the fastest of $runs runs
# and the command's output of that run in $last_out.
best_of() {
  local best_t="" best_m="" t m out
  for ((i = 0; i < runs; i++)); do
    out=$( { /usr/bin/time -f "__time %e %M" "$@" 2>&1 1>&3 3>&-; } 3>&1 )
    t=$(printf '%s\n' "$out" | awk '/^__time/ {print $2}')
    m=$(printf '%s\n' "$out" | awk '/^__time/ {print $3}')
    if [ -z "$best_t" ] || awk "BEGIN{exit !($t < $best_t)}"; then best_t=$t; best_m=$m; last_out=$out; fi
  done
  echo "$best_t $best_m"
}

# The peer's fixed cost: node with the package loaded, doing nothing.
read -r _ idle_mem < <(best_of node -e "require('$scratch/node_modules/@laihoe/demoparser2')")

printf '%-32s %9s %9s %9s %9s %9s %9s %8s %8s %8s\n' file ours_s ours_MB floor_s theirs_s theirs_MB ours/flr t_ratio m_ratio note
tot_o=0; tot_om=0; tot_f=0; tot_t=0; tot_tm=0; tot_o_cmp=0; tot_om_cmp=0
for f in "${files[@]}"; do
  name=$(basename "$f")
  read -r o_t o_m < <(best_of "$demdump" "$f")
  ok_ours=$(printf '%s\n' "$last_out" | grep -c '"type":"error"' || true)
  read -r f_t _ < <(best_of "$demdump" --floor "$f")
  # The peer reports its own parse time; keep the best run.
  t_best=""; t_mem=""; note=""
  for ((i = 0; i < runs; i++)); do
    line=$( { /usr/bin/time -f "__time %e %M" node "$scratch/peer.js" "$f" 2>&1; } )
    ms=$(printf '%s\n' "$line" | sed -n 's/.*"parseMs":\([0-9.]*\).*/\1/p')
    mem=$(printf '%s\n' "$line" | awk '/^__time/ {print $3}')
    if [ -z "$ms" ]; then note="peer fails"; break; fi
    if [ -z "$t_best" ] || awk "BEGIN{exit !($ms < $t_best)}"; then t_best=$ms; t_mem=$mem; fi
  done
  [ "$ok_ours" = 0 ] || note="ours fails"
  o_mb=$(awk "BEGIN{printf \"%.1f\", $o_m/1024}")
  flr=$(awk "BEGIN{printf \"%.2f\", ($f_t > 0 ? $o_t/$f_t : 0)}")
  tot_o=$(awk "BEGIN{print $tot_o + $o_t}"); tot_f=$(awk "BEGIN{print $tot_f + $f_t}")
  tot_om=$(awk "BEGIN{print ($o_m > $tot_om ? $o_m : $tot_om)}")
  if [ -n "$t_best" ]; then
    th_s=$(awk "BEGIN{printf \"%.3f\", $t_best/1000}")
    th_kb=$(awk "BEGIN{v = $t_mem - $idle_mem; print (v > 1 ? v : 1)}")
    th_mb=$(awk "BEGIN{printf \"%.1f\", $th_kb/1024}")
    tr=$(awk "BEGIN{printf \"%.2f\", $o_t/$th_s}")
    mr=$(awk "BEGIN{printf \"%.2f\", $o_m/$th_kb}")
    tot_t=$(awk "BEGIN{print $tot_t + $th_s}"); tot_tm=$(awk "BEGIN{print ($th_kb > $tot_tm ? $th_kb : $tot_tm)}")
    tot_o_cmp=$(awk "BEGIN{print $tot_o_cmp + $o_t}"); tot_om_cmp=$(awk "BEGIN{print ($o_m > $tot_om_cmp ? $o_m : $tot_om_cmp)}")
  else
    th_s="-"; th_mb="-"; tr="-"; mr="-"
  fi
  printf '%-32s %9s %9s %9s %9s %9s %9s %8s %8s %8s\n' "${name:0:32}" "$o_t" "$o_mb" "$f_t" "$th_s" "$th_mb" "$flr" "$tr" "$mr" "$note"
done
echo
echo "total: ours $tot_o s (peak $(awk "BEGIN{printf \"%.1f\", $tot_om/1024}") MB), floor $tot_f s, ours/floor $(awk "BEGIN{printf \"%.2f\", ($tot_f > 0 ? $tot_o/$tot_f : 0)}")"
if awk "BEGIN{exit !($tot_t > 0)}"; then
  echo "on files both parse: ours $tot_o_cmp s vs theirs $tot_t s (ratio $(awk "BEGIN{printf \"%.2f\", $tot_o_cmp/$tot_t}")), peak memory $(awk "BEGIN{printf \"%.1f\", $tot_om_cmp/1024}") MB vs $(awk "BEGIN{printf \"%.1f\", $tot_tm/1024}") MB (ratio $(awk "BEGIN{printf \"%.2f\", $tot_om_cmp/$tot_tm}"))"
fi
echo "(peer idle: node with the package loaded peaks at $(awk "BEGIN{printf \"%.1f\", $idle_mem/1024}") MB; that is taken off its figures)"
