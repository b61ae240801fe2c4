#!/usr/bin/env bash
# Fuzzes the JSON reader for the given number of seconds (default 30):
#   fuzz/run-json.sh 600
# Builds the libFuzzer target with clang >= 16 (ASan + UBSan) in build-fuzz/
# beside the parser's, seeds it with the hand-written analysis results of the
# tests and a small sessions file, and keeps the growing corpus in
# fuzz/corpus-json/ (not committed). Crashes land in build-fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-30}"
build=build-fuzz
work=fuzz/corpus-json
seeds="$build/json-seeds"

cxx=""
for v in 19 18 17 16; do
  if command -v "clang++-$v" >/dev/null; then cxx="clang++-$v"; break; fi
done
if [ -z "$cxx" ]; then
  echo "fuzz/run-json.sh: needs clang 16 or later (apt-get install clang-16 libclang-rt-16-dev)" >&2
  exit 1
fi
CC="${cxx/++/}" CXX="$cxx" cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKESTRUM_FUZZ=ON -DKESTRUM_TESTS=OFF -DKESTRUM_TOOLS=OFF >/dev/null
cmake --build "$build" -j2 --target json_fuzzer >"$build/build.log" 2>&1 ||
  { tail -n 40 "$build/build.log" >&2; exit 1; }

mkdir -p "$work" "$seeds" "$build/artifacts"
cp tests/analysis/expected/*.json "$seeds/"
cat >"$seeds/sessions.json" <<'JSON'
{"last":"0002","next":3,"sessions":[{"id":"0001","folder":"C:\\Demos","updated":"2026-03-01T18:04:05.123+03:00","favorites":{"a-1-7":{"demo":{"id":"00112233445566778899aabbccddeeff","name":"a.dem","map":"de_nuke","match":"x","rounds":3,"tickRate":64},"moment":{"id":"a-1-7","player":"P","steamId":"7","side":"CT","round":1,"roundStart":1,"roundEnd":2,"tick":2,"previewTick":1,"kills":[{"tick":2,"victim":"\u003cV\u003e","weapon":"AK-47","headshot":true}]}}},"rejected":{"m":true},"ratings":{"m":5},"hiddenDemos":{"00112233445566778899aabbccddeeff":true}},{"id":"0002","folder":"","updated":"2026-03-01T15:04:05Z","favorites":{}}],"folders":["C:\\Demos"]}
JSON

exec nice -n 10 "$build/fuzz/json_fuzzer" "$work" "$seeds" \
  -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$build/artifacts/json-" -print_final_stats=1
