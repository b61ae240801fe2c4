#!/usr/bin/env bash
# Publishes a release of the program, from a version to the folder an update
# server serves:
#
#   scripts/release.sh X.Y.Z <secret key file> <update URL>
#
#   1. the version: the release build is configured with KESTRUM_VERSION=X.Y.Z
#      (everything else keeps the project version of CMakeLists.txt);
#   2. the 64-bit Windows executable, cross-built in build-release/ with the
#      update URL and the public key of the secret key built in;
#   3. the Windows stage of the tests, on that build (scripts/test-windows.sh);
#   4. signing with cs2-kestrum-release into the upload folder (release/ in
#      this checkout, or KESTRUM_RELEASE_FOLDER), which refuses a version not
#      newer than the folder's latest.json;
#   5. the folder to upload and what to check afterwards.
#
# The secret key file is made with `cs2-kestrum-release keygen` and must be
# readable by its owner alone; it never goes into the repository.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

say() { printf -- '-- %s\n' "$*"; }
die() { printf 'release: %s\n' "$*" >&2; exit 2; }

[ $# -eq 3 ] || die "usage: scripts/release.sh X.Y.Z <secret key file> <update URL>"
version=$1 key=$2 url=$3
number='(0|[1-9][0-9]{0,4})'
[[ $version =~ ^$number\.$number\.$number$ ]] ||
  die "the version must be X.Y.Z, three numbers without leading zeros: $version"
for part in ${version//./ }; do
  [ "$part" -le 65535 ] || die "each number of the version is at most 65535 (the Windows manifest's limit): $version"
done
# What the program accepts as its update server: https, a host, perhaps a
# port and a path; no user, query or fragment. Anything else builds a
# program with updates off.
[[ $url =~ ^https://[^/?#@[:space:]]+(/[^?#[:space:]]*)?$ ]] ||
  die "the update URL must be https://host[:port][/path], without a query or fragment: $url"
[ -f "$key" ] || die "no secret key file at $key (make one with cs2-kestrum-release keygen)"
key=$(cd "$(dirname "$key")" && pwd)/$(basename "$key")
upload=${KESTRUM_RELEASE_FOLDER:-$root/release}
build=build-release

scripts/install-deps.sh
say "the release tool (Linux build)"
cmake --preset linux >/dev/null
cmake --build build --target cs2-kestrum-release -j 2
tool=$root/build/tools/release/cs2-kestrum-release
# Refuses a key file others can read before anything is built.
public_key=$("$tool" public-key "$key")

# The tool checks this again when it signs; here it spares a build.
if [ -f "$upload/latest.json" ]; then
  published=$(sed -n 's/.*"version":"\([0-9.]*\)".*/\1/p' "$upload/latest.json")
  newest=$(printf '%s\n%s\n' "$published" "$version" | sort -V | tail -n 1)
  if [ -n "$published" ] && { [ "$published" = "$version" ] || [ "$newest" != "$version" ]; }; then
    die "$upload/latest.json already publishes $published; a release must be newer"
  fi
fi

say "version $version, update server $url, public key $public_key"
scripts/windows-deps.sh
cmake --preset windows -B "$build" -DKESTRUM_WERROR=ON -DKESTRUM_VERSION="$version" \
  -DKESTRUM_UPDATE_BASE_URL="$url" -DKESTRUM_UPDATE_PUBLIC_KEY="$public_key" >/dev/null

say "cross-building and running the Windows stage of the tests"
KESTRUM_WINDOWS_BUILD=$build scripts/test-windows.sh

say "signing"
"$tool" sign --version "$version" --exe "$build/src/main/cs2-kestrum.exe" --key "$key" --out "$upload"

cat <<DONE

Upload the contents of $upload to $url/ so that these two are served:
  $url/latest.json
  $url/CS2-Kestrum-$version.exe
Upload the executable first and latest.json last, and leave the previous executable on the server
for a while: a client may be downloading it right now.

Then check:
  - both addresses answer 200 over https with no redirect, latest.json at most 4096 bytes;
  - a machine with the previous version finds $version in its update dialog, installs it, and
    the program restarts showing $version;
  - to withdraw a bad release, publish a newer version (a fixed one, or the previous build
    rebuilt under a higher number): the program never installs an older version.
DONE
