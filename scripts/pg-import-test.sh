#!/usr/bin/env bash
# Imports the user interface's SQL exports of awkward messages into a real
# PostgreSQL and compares every row. The server is a throw-away cluster on a
# Unix socket in a temporary directory, run as an unprivileged user (nobody
# when this runs as root) and removed when the script ends.
#   scripts/pg-import-test.sh
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
pg_bin=${OVREL_PG_BIN:-/usr/lib/postgresql/15/bin}
for tool in "$pg_bin/initdb" "$pg_bin/pg_ctl" "$(command -v psql)"; do
  [ -x "$tool" ] || { echo "pg-import-test: ${tool:-psql} is missing (scripts/install-deps.sh installs postgresql)" >&2; exit 1; }
done

# Under /tmp, which the unprivileged user can reach, and short enough for a socket path.
scratch=$(mktemp -d /tmp/ovrel-pg.XXXXXX)
as_owner=()
if [ "$(id -u)" -eq 0 ]; then
  # The server refuses to run as root.
  chown nobody: "$scratch"
  as_owner=(runuser -u nobody --)
fi
server() { (cd "$scratch" && "${as_owner[@]}" "$@"); }
stop() {
  server "$pg_bin/pg_ctl" -D "$scratch/data" -m immediate stop >/dev/null 2>&1
  rm -rf "$scratch"
}
trap stop EXIT

server "$pg_bin/initdb" -D "$scratch/data" -U ovrel --auth=trust --encoding=UTF8 --locale=C.UTF-8 --no-sync > "$scratch/initdb.log" 2>&1 \
  || { cat "$scratch/initdb.log" >&2; exit 1; }
server "$pg_bin/pg_ctl" -D "$scratch/data" -l "$scratch/server.log" -w -t 60 \
  -o "-c listen_addresses= -k $scratch -c fsync=off" start > /dev/null \
  || { cat "$scratch/server.log" >&2; exit 1; }

export PGHOST="$scratch" PGUSER=ovrel PGDATABASE=postgres PGCLIENTENCODING=UTF8
cd "$root/ui" && npx vitest run --config vitest.postgres.config.ts
