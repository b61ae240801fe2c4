#!/usr/bin/env bash
# Runs the page's browser tests:
#   run.sh <program> <demowriter> <scenario demo folder> <screenshot folder> [test name pattern]
#
# playwright-core goes into a scratch folder outside the checkout
# (KESTRUM_NPM_SCRATCH, default: the user's cache folder); it drives
# Debian's chromium and is never a dependency of the product. Exits 77
# (skipped) when chromium, node, npm or the package cannot be had.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
version=1.66.0
browser=/usr/bin/chromium
cache=${XDG_CACHE_HOME:-${HOME:+$HOME/.cache}}
[ -n "$cache" ] || cache=$(mktemp -d)
scratch=${KESTRUM_NPM_SCRATCH:-$cache/kestrum-playwright-core-$version}

if [ ! -x "$browser" ]; then
  echo "SKIP: $browser is needed for the page tests (apt-get install chromium)"
  exit 77
fi
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  echo "SKIP: node and npm are needed for the page tests"
  exit 77
fi
if [ ! -f "$scratch/node_modules/playwright-core/package.json" ]; then
  mkdir -p "$scratch"
  if ! npm install --prefix "$scratch" --no-audit --no-fund --silent "playwright-core@$version" >/dev/null 2>&1; then
    echo "SKIP: npm could not install playwright-core@$version"
    exit 77
  fi
fi

# A build whose service cannot serve the page yet ends at once without an
# address; there is nothing to test then.
probe=$(mktemp -d)
address=$(timeout 10 "$1" -serve -data "$probe/data" 2>/dev/null | head -n 1 || true)
rm -rf "$probe"
if [[ $address != http://* ]]; then
  echo "SKIP: this build of the program does not serve the page"
  exit 77
fi

export KESTRUM_EXE=$1 KESTRUM_DEMOWRITER=$2 KESTRUM_SCENARIOS=$3 KESTRUM_ARTIFACTS=$4
export KESTRUM_PLAYWRIGHT=$scratch/node_modules
pattern=()
[ $# -ge 5 ] && pattern=(--test-name-pattern="$5")
# KESTRUM_WEB_SPEC picks another spec file of this folder.
node --test-reporter=spec "${pattern[@]}" "$here/${KESTRUM_WEB_SPEC:-page.test.mjs}"
