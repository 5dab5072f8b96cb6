#!/usr/bin/env bash
# Installs what is missing, builds, starts a throw-away PostgreSQL server on a
# free loopback port, runs every test on SQLite and on PostgreSQL, and stops
# the server. Extra arguments go to ctest (for example: -R money); without
# any, the fuzz-inputs case also runs under AddressSanitizer afterwards.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/deps.sh" --with-server
"$root/scripts/build.sh"

pgbin=/usr/lib/postgresql/15/bin
pgdir="$(mktemp -d /tmp/salesledger-pg.XXXXXX)"
runtime="$(mktemp -d /tmp/salesledger-xdg.XXXXXX)"
chmod 0700 "$runtime"
as_pg=()
if [ "$(id -u)" -eq 0 ]; then
  chown postgres:postgres "$pgdir"
  as_pg=(runuser -u postgres --)
fi

stop_server() {
  "${as_pg[@]}" "$pgbin/pg_ctl" -D "$pgdir/data" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$pgdir" "$runtime"
}
trap stop_server EXIT

"${as_pg[@]}" "$pgbin/initdb" -D "$pgdir/data" -U postgres --auth=trust -E UTF8 --locale=C.UTF-8 >/dev/null
port=""
for p in $(seq 55432 55532); do
  if "${as_pg[@]}" "$pgbin/pg_ctl" -D "$pgdir/data" -l "$pgdir/server.log" -w -t 30 \
       -o "-p $p -k $pgdir -c listen_addresses=127.0.0.1 -c fsync=off -c max_connections=200" start >/dev/null 2>&1; then
    port=$p
    break
  fi
done
if [ -z "$port" ]; then
  echo "could not start PostgreSQL on any port from 55432 to 55532" >&2
  cat "$pgdir/server.log" >&2 || true
  exit 1
fi
echo "PostgreSQL test server on 127.0.0.1:$port"

export SALESLEDGER_TEST_PG="host=127.0.0.1 port=$port user=postgres"
export XDG_RUNTIME_DIR="$runtime"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$root/build" --output-on-failure -j "$(nproc)" "$@"

# The whole run (no ctest arguments) then feeds the readers of outside data
# once more, built with AddressSanitizer and UBSan in build-asan/: the short
# form of the fuzz-inputs case.
if [ "$#" -eq 0 ]; then
  "$root/scripts/asan-reliability.sh" --short
fi
