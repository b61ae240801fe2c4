#!/usr/bin/env bash
# Prepares everything the Windows cross-build needs, from Debian only:
#   - the MinGW-w64 compiler, Wine and Xvfb (packages),
#   - snappy and libsodium cross-built as static libraries,
#   - the header of cpp-httplib (the full single header, which only the
#     source package has) and the googletest sources.
# Everything lands in one prefix (default _deps/win, ignored by git), laid out
# as cmake/dependencies.cmake expects: lib/, include/, googletest/.
# A second run only checks: finished pieces are reused.
#   scripts/windows-deps.sh [PREFIX]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
prefix=$(realpath -m "${1:-_deps/win}")
work=$root/_deps/work          # fetched sources and library build trees
toolchain=$root/cmake/mingw-w64-x86_64.cmake
jobs=2

say() { printf -- '-- %s\n' "$*"; }
elapsed() { printf '%ss' $((SECONDS - $1)); }

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
apt_get() { $sudo env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 "$@"; }

packages=(
  g++-mingw-w64-x86-64-posix mingw-w64-tools   # the cross compiler (posix threads)
  wine wine64 xvfb xauth                       # running the tests, headless
  cmake ninja-build dpkg-dev                   # dpkg-dev: apt-get source
  autoconf automake libtool                    # libsodium's sources have no configure
  googletest                                   # copied into the prefix
  unicode-data                                 # letter-case tables, generated at configure time
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  t=$SECONDS
  say "installing packages: ${missing[*]}"
  apt_get update -qq
  # apt warns that wine32 is missing: the build is 64-bit only.
  apt_get install -y -qq --no-install-recommends "${missing[@]}"
  say "packages installed ($(elapsed "$t"))"
else
  say "packages: all present"
fi

# Source packages need deb-src entries for the mirrors already configured.
enable_deb_src() {
  local f=/etc/apt/sources.list.d/debian.sources
  if [ -f "$f" ] && ! grep -q '^Types:.*deb-src' "$f"; then
    say "enabling deb-src in $f"
    $sudo sed -i 's/^Types: deb$/Types: deb deb-src/' "$f"
  elif [ -f /etc/apt/sources.list ] && ! grep -q '^deb-src' /etc/apt/sources.list; then
    say "enabling deb-src in /etc/apt/sources.list"
    $sudo sed -i -e '/^deb /{p;s/^deb /deb-src /}' /etc/apt/sources.list
  fi
  apt_get update -qq
}

# fetch <source package>: unpacks it under $work/src once; prints its folder.
fetch() {
  local dir
  dir=$(find "$work/src" -mindepth 1 -maxdepth 1 -type d -name "$1-*" 2>/dev/null | head -1)
  if [ -z "$dir" ]; then
    mkdir -p "$work/src"
    if [ -z "$(apt-cache showsrc "$1" 2>/dev/null)" ]; then
      enable_deb_src >&2
    fi
    (cd "$work/src" && apt-get source -qq "$1" >&2)
    dir=$(find "$work/src" -mindepth 1 -maxdepth 1 -type d -name "$1-*" | head -1)
  fi
  echo "$dir"
}

mkdir -p "$prefix/lib" "$prefix/include"

if [ -f "$prefix/lib/libsnappy.a" ]; then
  say "snappy: reusing $prefix/lib/libsnappy.a"
else
  t=$SECONDS
  src=$(fetch snappy)
  say "snappy: cross-building $(basename "$src")"
  # Debian's patches add a second static target also named libsnappy.a, so
  # BUILD_SHARED_LIBS=OFF makes two rules for one file; ON builds both kinds.
  cmake -S "$src" -B "$work/build-snappy" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON -DSNAPPY_BUILD_TESTS=OFF \
    -DSNAPPY_BUILD_BENCHMARKS=OFF -DCMAKE_INSTALL_PREFIX="$prefix" >/dev/null
  cmake --build "$work/build-snappy" -j"$jobs" >/dev/null
  cmake --install "$work/build-snappy" >/dev/null
  say "snappy: done ($(elapsed "$t"))"
fi

if [ -f "$prefix/lib/libsodium.a" ]; then
  say "libsodium: reusing $prefix/lib/libsodium.a"
else
  t=$SECONDS
  src=$(fetch libsodium)
  say "libsodium: cross-building $(basename "$src")"
  (
    cd "$src"
    # The source package is a git export without configure; autogen.sh would
    # otherwise try to download config.guess and config.sub.
    [ -x configure ] || DO_NOT_UPDATE_CONFIG_SCRIPTS=1 ./autogen.sh -s >/dev/null
    ./configure -q --host=x86_64-w64-mingw32 --prefix="$prefix" --disable-shared --enable-static \
      --disable-dependency-tracking >/dev/null
    make -s -j"$jobs" >/dev/null 2>&1
    make -s install >/dev/null
  )
  say "libsodium: done ($(elapsed "$t"))"
fi

if [ -f "$prefix/include/httplib.h" ]; then
  say "cpp-httplib: reusing $prefix/include/httplib.h"
else
  # Debian's -dev package holds a compiled split library; the source package
  # has the single header that works without it.
  src=$(fetch cpp-httplib)
  cp "$src/httplib.h" "$prefix/include/httplib.h"
  say "cpp-httplib: copied the header of $(basename "$src")"
fi

# Header-only and source-only pieces are copied fresh each time (cheap), so
# an upgraded package is picked up.
rm -rf "$prefix/googletest"
cp -a /usr/src/googletest "$prefix/googletest"
say "copied googletest sources"
say "Windows dependencies ready in $prefix"
