#!/usr/bin/env bash
# Private PostgreSQL 15 cluster for the tests: a temporary folder, a Unix socket, no TCP.
#   scripts/pg-test.sh start DIR   -> initdb (unless DIR already holds a cluster, which is kept and
#                                     reused) + start; prints the connection URL
#   scripts/pg-test.sh stop DIR    -> fast stop
#   scripts/pg-test.sh status DIR  -> exit status 0 when the cluster's server is running
# The server refuses to run as root, so as root it runs as the postgres user.
set -euo pipefail
cmd="${1:?start|stop|status}"; dir="${2:?folder}"
bin=/usr/lib/postgresql/15/bin
as_pg() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}
case "$cmd" in
  start)
    mkdir -p "$dir"
    if [ "$(id -u)" -eq 0 ]; then chown postgres:postgres "$dir"; chmod 700 "$dir"; fi
    if [ ! -f "$dir/data/PG_VERSION" ]; then
      as_pg "$bin/initdb" -D "$dir/data" -A trust -U postgres -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1
    fi
    # A server of this cluster that is already running is used as it is.
    if ! as_pg "$bin/pg_ctl" -D "$dir/data" status >/dev/null 2>&1; then
      as_pg "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" \
        -o "-k $dir -c listen_addresses='' -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=200" \
        -w start >/dev/null
    fi
    echo "postgresql://postgres@/postgres?host=$dir"
    ;;
  stop)
    if [ -f "$dir/data/postmaster.pid" ]; then
      as_pg "$bin/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null 2>&1 || true
    fi
    ;;
  status)
    [ -f "$dir/data/PG_VERSION" ] && as_pg "$bin/pg_ctl" -D "$dir/data" status >/dev/null 2>&1
    ;;
  *) echo "usage: $0 start|stop|status DIR" >&2; exit 2;;
esac
