#!/usr/bin/env bash
# Installs the Debian packages the Linux build, the tests and the tools need.
# Safe to run again: it only installs what is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  ccache                     # rebuilds of a second checkout, or of the same sources again, come from the cache
  libsnappy-dev libsodium-dev googletest
  libcurl4-openssl-dev       # the update check's HTTPS client on Linux
  libssl-dev                 # OpenSSL, libcurl's TLS: initialised by the program without its clean-up at exit
  openssl python3            # tests only: a throwaway certificate and a local HTTPS server
  libcpp-httplib-dev         # the local HTTP server of the page and its API
  nlohmann-json3-dev         # benchmarks only: the JSON reader used before, as the peer
  unicode-data               # letter-case tables for demo names and saved folders
  clang-16 libclang-rt-16-dev  # the fuzzer: std::expected needs clang >= 16 with libstdc++ 12
  libwebkit2gtk-4.1-dev      # the program's window on Linux (WebKitGTK, GTK 3 dialogs)
  libx11-dev libxtst-dev     # game control on Linux: the game's X window, keys through XTest
  xvfb xdotool               # the window and game-input tests run on a private X server
  chromium                   # the page's browser tests
  ffmpeg                     # clip files and the reel on Linux; tests make real takes with it
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# Node.js and npm run test and benchmark tools only (the independent demo
# check); any installed Node.js with npm will do, Debian's packages otherwise.
command -v npm >/dev/null 2>&1 || missing+=(nodejs npm)
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
