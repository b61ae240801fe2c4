#!/usr/bin/env bash
# The independent check of the demo writer: writes every scenario demo and
# has demoparser2 (the npm package @laihoe/demoparser2, a CS2 demo parser
# of its own) read each one back against its script.
#
#   check_demoparser2.sh <demowriter> <scenario folder>
#
# The package goes into a scratch folder outside the checkout
# (KESTRUM_NPM_SCRATCH, default: the user's cache folder); it is never a
# dependency of the product. Exits 77 (skipped) when node, npm or the
# package cannot be had.
set -euo pipefail

writer=$1
scenarios=$2
here=$(cd "$(dirname "$0")" && pwd)
version=0.42.0
cache=${XDG_CACHE_HOME:-${HOME:+$HOME/.cache}}
[ -n "$cache" ] || cache=$(mktemp -d)
scratch=${KESTRUM_NPM_SCRATCH:-$cache/kestrum-demoparser2-$version}

if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  echo "SKIP: node and npm are needed for the demoparser2 check"
  exit 77
fi
if [ ! -f "$scratch/node_modules/@laihoe/demoparser2/package.json" ]; then
  mkdir -p "$scratch"
  if ! npm install --prefix "$scratch" --no-audit --no-fund --silent "@laihoe/demoparser2@$version" >/dev/null 2>&1; then
    echo "SKIP: npm could not install @laihoe/demoparser2@$version"
    exit 77
  fi
fi

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
args=()
for script in "$scenarios"/*.match; do
  name=$(basename "$script" .match)
  "$writer" "$script" "$out/$name.dem" >/dev/null
  args+=("$script" "$out/$name.dem")
done
node "$here/check_demoparser2.js" "$scratch/node_modules" "${args[@]}"
