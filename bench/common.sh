# Shared part of the benchmark scripts: build, private PostgreSQL, demo databases, measurement.
# Sourced by bench/ecd.sh and bench/ecf.sh after they set `escala` and `bench_name`.
set -euo pipefail
escala=${1:-100}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build-bench}
work=${WORK:-/tmp/apuracao-bench}
mkdir -p "$work"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j2 --target apuracao ecd_leitura >/dev/null
apuracao="$build/apuracao"
leitura="$build/ecd_leitura"

# The private cluster is kept in $work/pg for later runs (its demo databases take minutes to build):
# a later run starts it again, or uses it as it is when its server is running, and then leaves it
# running.
started_pg=""
if [ -z "${PG_URL:-}" ]; then
  "$root/scripts/pg-test.sh" status "$work/pg" || started_pg=1
  PG_URL=$("$root/scripts/pg-test.sh" start "$work/pg")
fi
cleanup() { [ -n "$started_pg" ] && "$root/scripts/pg-test.sh" stop "$work/pg" || true; }
trap cleanup EXIT
pg_host=$(sed -n 's/.*host=\([^&]*\).*/\1/p' <<<"$PG_URL")
psql() { /usr/lib/postgresql/15/bin/psql -h "$pg_host" -U postgres -qAt "$@"; }

# Database address of a demo at a scale, built when missing.
demo_db() {
  local kind=$1 scale=$2 dbSpec
  if [ "$kind" = sqlite ]; then
    dbSpec="$work/demo$scale.db"
    [ -f "$dbSpec" ] || "$apuracao" demo --db "$dbSpec" --escala "$scale" >&2
  else
    dbSpec="postgresql://postgres@/demo$scale?host=$pg_host"
    if [ -z "$(psql -d postgres -c "SELECT 1 FROM pg_database WHERE datname = 'demo$scale'")" ]; then
      psql -d postgres -c "CREATE DATABASE demo$scale"
      "$apuracao" demo --db "$dbSpec" --escala "$scale" >&2
      psql -d "demo$scale" -c "VACUUM ANALYZE"
    fi
  fi
  echo "$dbSpec"
}

# Forgets the copy of a book (ECD or ECF) that closing 1 keeps, so that the next generation is a
# first one. The closing's other book stays stored.
forget_book() {
  local kind=$1 dbSpec=$2 book=$3
  local where="WHERE ID_APURACAO_CONTABIL = 1 AND LIVRO = '$book'"
  # A database of an earlier version has no such table yet: its first run moves the books there.
  if [ "$kind" = sqlite ]; then
    sqlite3 "$dbSpec" "DELETE FROM APURACAO_CONTABIL_ARQUIVO $where" 2>/dev/null || true
  else
    psql -d "$(sed -n 's|.*/\([^?]*\)?.*|\1|p' <<<"$dbSpec")" \
      -c "DELETE FROM orvex_fis.APURACAO_CONTABIL_ARQUIVO $where" 2>/dev/null || true
  fi
}

# Seconds and peak MB of a command, from /usr/bin/time -v.
measure() {
  local out="$work/time-$bench_name.txt"
  /usr/bin/time -v -o "$out" "$@" >/dev/null
  local wall rss
  wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {n=split($2,p,":"); s=0; for(i=1;i<=n;i++) s=s*60+p[i]; print s}' "$out")
  rss=$(awk -F': ' '/Maximum resident set size/ {printf "%.0f", $2/1024}' "$out")
  echo "$wall $rss"
}
