#!/usr/bin/env bash
# The speed figures in one run: each case of the program beside raw SQLite doing the same
# work on the same state, measured one after the other on the cores $ZM_BENCH_CPUS (default
# 0,1), printed as a table of program, raw and their ratio with the machine's load.
# Builds the four benchmark programs first (--no-build: they are built). With ZM_BENCH_LOCK
# set, the measurements hold that lock file (flock), so that no two runs measure at once.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZM_BUILD_DIR:-$root/build}
cpus=${ZM_BENCH_CPUS:-0,1}
programs=(bench_lineentry bench_db bench_masters bench_files)
[[ "${1:-}" == "--no-build" ]] || "$root/scripts/build.sh" "${programs[@]}"

# case | program | the program's benchmark | raw SQLite's benchmark
pairs=(
  "post, window shown|bench_lineentry|BM_PostLine|BM_PostLineRawSqlite"
  "post, level of 999 lines|bench_lineentry|BM_PostLineLargestLevel|BM_PostLineLargestLevelRawSqlite"
  "walk a level, 200 lines|bench_db|BM_WalkLevel|BM_RawWalkLevel"
  "walk an estimate, 5,000 lines|bench_db|BM_WalkEstimate|BM_RawWalkEstimate"
  "open range, first record|bench_db|BM_OpenTableRangeAndRead|BM_RawOpenTableRangeAndRead"
  "item window open|bench_masters|BM_OpenItemWindow|BM_OpenItemWindowBaseline"
  "guide name search|bench_masters|BM_GuideNameSearch|BM_GuideNameSearchBaseline"
  "save with flush|bench_files|BM_SaveZk7FromTables|BM_RawSelectWriteFlush"
  "open from file bytes|bench_files|BM_LoadZk7IntoTables|BM_RawSqliteInsert"
)

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
measure() {
  for p in "${programs[@]}"; do
    local names=()
    for pair in "${pairs[@]}"; do
      IFS='|' read -r _ prog mine raw <<<"$pair"
      if [[ "$prog" == "$p" ]]; then names+=("$mine" "$raw"); fi
    done
    local filter
    filter="^($(IFS='|'; echo "${names[*]}"))(/.*)?\$"
    echo "== $p" >&2
    taskset -c "$cpus" "$build/bench/$p" --benchmark_filter="$filter" \
      --benchmark_color=false >"$out/$p.txt" 2>"$out/$p.log" || { cat "$out/$p.log" >&2; exit 1; }
  done
}
if [[ -n "${ZM_BENCH_LOCK:-}" ]]; then
  exec {lock}>"$ZM_BENCH_LOCK"
  flock "$lock"
  measure
  exec {lock}>&-
else
  measure
fi

# The wall time in milliseconds of one benchmark (its console line: name, time, unit, ...),
# "error" when it stopped with an error.
timeOf() {
  awk -v name="$2" '
    { n = $1; sub(/\/.*/, "", n) }
    n == name {
      if ($2 == "ERROR") { print "error"; exit }
      f = $3 == "ns" ? 1e-6 : $3 == "us" ? 1e-3 : $3 == "s" ? 1e3 : 1
      printf "%.3f\n", $2 * f; exit
    }' "$out/$1.txt"
}

echo "cores $cpus; $(uptime | sed 's/^ *//')"
printf '%-32s %12s %12s %8s\n' "case" "program ms" "raw ms" "ratio"
for pair in "${pairs[@]}"; do
  IFS='|' read -r label prog mine raw <<<"$pair"
  a=$(timeOf "$prog" "$mine")
  b=$(timeOf "$prog" "$raw")
  ratio=$(awk -v a="$a" -v b="$b" 'BEGIN { if (a + 0 > 0 && b + 0 > 0) printf "%.2fx", a / b; else print "-" }')
  printf '%-32s %12s %12s %8s\n' "$label" "${a:-missing}" "${b:-missing}" "$ratio"
done
