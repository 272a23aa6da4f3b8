#!/usr/bin/env bash
# The ECD of a large company against the cost of just reading its data.
#
#   bench/ecd.sh [ESCALA]            (default 100: about 1.1 million journal items in the year)
#
# For SQLite and PostgreSQL, at escala 1 and ESCALA, builds the demonstration database once (kept in
# $WORK for later runs), then runs in the same run, each under /usr/bin/time -v:
#   apuracao ecd --apuracao 1    the whole book of company 1, 2022 (closing 1)
#   ecd_leitura DB 1             one plain query reading every journal item of 2022 with its account
# and prints the time ratio and the peak memory (maximum resident set size) of each.
# PostgreSQL: $PG_URL (a server URL without database, e.g. postgresql://postgres@/postgres?host=/tmp/pg)
# or, when unset, a private cluster started in $WORK/pg for the run.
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

started_pg=""
if [ -z "${PG_URL:-}" ]; then
  PG_URL=$("$root/scripts/pg-test.sh" start "$work/pg")
  started_pg=1
fi
cleanup() { [ -n "$started_pg" ] && "$root/scripts/pg-test.sh" stop "$work/pg" || true; }
trap cleanup EXIT
pg_host=$(sed -n 's/.*host=\([^&]*\).*/\1/p' <<<"$PG_URL")
psql() { /usr/lib/postgresql/15/bin/psql -h "$pg_host" -U postgres -qAt "$@"; }

# Database spec of a demo at a scale, built when missing.
demo_db() {
  local kind=$1 scale=$2 spec
  if [ "$kind" = sqlite ]; then
    spec="$work/demo$scale.db"
    [ -f "$spec" ] || "$apuracao" demo --db "$spec" --escala "$scale" >&2
  else
    spec="postgresql://postgres@/demo$scale?host=$pg_host"
    if [ -z "$(psql -d postgres -c "SELECT 1 FROM pg_database WHERE datname = 'demo$scale'")" ]; then
      psql -d postgres -c "CREATE DATABASE demo$scale"
      "$apuracao" demo --db "$spec" --escala "$scale" >&2
      psql -d "demo$scale" -c "VACUUM ANALYZE"
    fi
  fi
  echo "$spec"
}

# Seconds and peak MB of a command, from /usr/bin/time -v.
measure() {
  local out="$work/time.txt"
  /usr/bin/time -v -o "$out" "$@" >/dev/null
  local wall rss
  wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {n=split($2,p,":"); s=0; for(i=1;i<=n;i++) s=s*60+p[i]; print s}' "$out")
  rss=$(awk -F': ' '/Maximum resident set size/ {printf "%.0f", $2/1024}' "$out")
  echo "$wall $rss"
}

printf '%-10s %7s %9s %9s %9s %7s %8s %8s\n' base escala itens ecd_s leitura_s razao ecd_MB leit_MB
for kind in sqlite postgresql; do
  for scale in 1 "$escala"; do
    spec=$(demo_db "$kind" "$scale")
    items=$("$leitura" "$spec" 1 | awk '{print $1}')
    # One warm-up read so that both commands start from the same cache.
    "$leitura" "$spec" 1 >/dev/null
    read -r ecd_s ecd_mb < <(measure "$apuracao" ecd --db "$spec" --apuracao 1 --saida "$work/ECD-$kind-$scale.txt")
    read -r read_s read_mb < <(measure "$leitura" "$spec" 1)
    ratio=$(awk -v a="$ecd_s" -v b="$read_s" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
    printf '%-10s %7s %9s %9s %9s %7s %8s %8s\n' "$kind" "$scale" "$items" "$ecd_s" "$read_s" "$ratio" "$ecd_mb" "$read_mb"
  done
done
