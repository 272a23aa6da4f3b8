#!/usr/bin/env bash
# The ECD of a large company against the cost of just reading its data.
#
#   bench/ecd.sh [ESCALA]            (default 100: about 1.1 million journal items in the year)
#
# For SQLite and PostgreSQL, at escala 1 and ESCALA, builds the demonstration database once (kept in
# $WORK for later runs), then runs in the same run, each under /usr/bin/time -v:
#   apuracao ecd --apuracao 1    the whole book of company 1, 2022 (closing 1), twice: run 1 with no
#                                ECD stored in the closing, run 2 replacing the copy run 1 stored
#   ecd_leitura DB 1             one plain query reading every journal item of 2022 with its account
# and prints, for each run, the time ratio and the peak memory (maximum resident set size) of each.
# PostgreSQL: $PG_URL (a server URL without database, e.g. postgresql://postgres@/postgres?host=/tmp/pg)
# or, when unset, the private cluster kept in $WORK/pg (created the first time).
bench_name=ecd
source "$(dirname "$0")/common.sh"

printf '%-10s %7s %9s %4s %9s %9s %7s %8s %8s\n' base escala itens exec ecd_s leitura_s razao ecd_MB leit_MB
for kind in sqlite postgresql; do
  for scale in 1 "$escala"; do
    dbSpec=$(demo_db "$kind" "$scale")
    items=$("$leitura" "$dbSpec" 1 | awk '{print $1}')
    forget_book "$kind" "$dbSpec" ECD
    # One warm-up read so that both commands start from the same cache.
    "$leitura" "$dbSpec" 1 >/dev/null
    runs=()
    for run in 1 2; do
      runs+=("$(measure "$apuracao" ecd --db "$dbSpec" --apuracao 1 --saida "$work/ECD-$kind-$scale.txt")")
    done
    read -r read_s read_mb < <(measure "$leitura" "$dbSpec" 1)
    for run in 1 2; do
      read -r ecd_s ecd_mb <<<"${runs[run - 1]}"
      ratio=$(awk -v a="$ecd_s" -v b="$read_s" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
      printf '%-10s %7s %9s %4s %9s %9s %7s %8s %8s\n' "$kind" "$scale" "$items" "$run" "$ecd_s" "$read_s" "$ratio" "$ecd_mb" "$read_mb"
    done
  done
done
