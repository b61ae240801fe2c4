#!/usr/bin/env bash
# Installs the Debian packages the Linux build, the tests and the tools need.
# Safe to run again: it only installs what is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  libsnappy-dev libsodium-dev nlohmann-json3-dev googletest
  unicode-data               # letter-case tables for demo names and saved folders
  clang libclang-rt-14-dev   # the fuzzer (libFuzzer with ASan/UBSan)
  clang-16 libclang-rt-16-dev  # the fuzzer: std::expected needs clang >= 16 with libstdc++ 12
  nodejs npm                 # test and benchmark tools only (independent demo check)
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
