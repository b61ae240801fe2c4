#!/usr/bin/env bash
# Installs what is missing, builds the program and runs the service in
# browser mode on the default data folder; it prints the page address.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset linux >/dev/null
cmake --build --preset linux --target cs2-kestrum
exec build/src/main/cs2-kestrum -serve "$@"
