#!/usr/bin/env bash
# Starts or stops the update tests' HTTPS server for test programs that cannot
# start it themselves (the Windows build's, under Wine):
#   https_fixture.sh start DIR   makes DIR/cert.pem for 127.0.0.1, serves
#                                DIR/www and returns once DIR/port holds the
#                                bound port
#   https_fixture.sh stop DIR    ends the server
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
action=$1 dir=$2

if [ "$action" = stop ]; then
  [ -f "$dir/pid" ] && kill "$(cat "$dir/pid")" 2>/dev/null || true
  rm -f "$dir/pid" "$dir/port"
  exit 0
fi

"$0" stop "$dir"
mkdir -p "$dir/www"
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1 \
  -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 \
  -keyout "$dir/key.pem" -out "$dir/cert.pem" 2>/dev/null
setsid python3 "$here/https_server.py" "$dir/cert.pem" "$dir/key.pem" "$dir/www" "$dir/port" \
  </dev/null >/dev/null 2>"$dir/server.err" &
echo $! >"$dir/pid"
# The server writes the port file once it listens; a server that ended
# instead will never write it.
while [ ! -s "$dir/port" ]; do
  if ! kill -0 "$(cat "$dir/pid")" 2>/dev/null; then
    cat "$dir/server.err" >&2
    exit 1
  fi
  sleep 0.05
done
