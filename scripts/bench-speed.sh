#!/usr/bin/env bash
# The speed figures in one run: each case of the program beside raw SQLite doing the same
# work on the same state, measured one after the other on the cores $ZM_BENCH_CPUS (default
# 0,1), printed as a table of program, raw and their ratio with the machine's load. Each case
# runs $ZM_BENCH_REPETITIONS times (default 5; benchmarks that fix their own repetitions keep
# them) and the table gives the medians, so that a first, cold run does not make the figure.
# The runs of the cases of one program take turns in a random order, so that a program and its
# raw pair are measured under the same load of a shared machine.
# The windows are shown on a real X server: the one of $DISPLAY, or else an Xvfb started for
# the run (with neither, on the offscreen platform, said in the table's head).
# Builds the benchmark programs first (--no-build: they are built). With ZM_BENCH_LOCK set,
# the measurements hold that lock file (flock), so that no two runs measure at once.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZM_BUILD_DIR:-$root/build}
cpus=${ZM_BENCH_CPUS:-0,1}
repetitions=${ZM_BENCH_REPETITIONS:-5}
programs=(bench_lineentry bench_db bench_masters bench_files bench_tools)
[[ "${1:-}" == "--no-build" ]] || "$root/scripts/build.sh" "${programs[@]}"

# case | program | the program's benchmark | raw SQLite's benchmark (names with their arguments)
pairs=(
  "post, window shown|bench_lineentry|BM_PostLine|BM_PostLineRawSqlite"
  "post, level of 999 lines|bench_lineentry|BM_PostLineLargestLevel|BM_PostLineLargestLevelRawSqlite"
  "tool run, one level, 500 lines|bench_tools|BM_PriceConversionOneLevel/500|BM_PriceConversionOneLevelRawSqlite/500"
  "tool run, one level, 5,000|bench_tools|BM_PriceConversionOneLevel/5000|BM_PriceConversionOneLevelRawSqlite/5000"
  "tool run, one level, 50,000|bench_tools|BM_PriceConversionOneLevel/50000|BM_PriceConversionOneLevelRawSqlite/50000"
  "tool run, every level, 5,000|bench_tools|BM_PriceConversion5000Lines|BM_PriceConversionRawSqlite"
  "walk a level, 200 lines|bench_db|BM_WalkLevel|BM_RawWalkLevel"
  "walk an estimate, 5,000 lines|bench_db|BM_WalkEstimate|BM_RawWalkEstimate"
  "open range, first record|bench_db|BM_OpenTableRangeAndRead|BM_RawOpenTableRangeAndRead"
  "item window open|bench_masters|BM_OpenItemWindow|BM_OpenItemWindowBaseline"
  "guide name search|bench_masters|BM_GuideNameSearch|BM_GuideNameSearchBaseline"
  "item text import, 30,000 items|bench_masters|BM_ItemTextImport30000|BM_ItemTextImport30000Raw"
  "save with flush|bench_files|BM_SaveZk7FromTables|BM_RawSelectWriteFlush"
  "open from file bytes|bench_files|BM_LoadZk7IntoTables|BM_RawSqliteInsert"
)

out=$(mktemp -d)
xvfb=
cleanup() {
  [[ -n "$xvfb" ]] && kill "$xvfb" 2>/dev/null
  rm -rf "$out"
}
trap cleanup EXIT
platform="X server ${DISPLAY:-}"
if [[ -z "${DISPLAY:-}" ]]; then
  if command -v Xvfb >/dev/null; then
    for n in $(seq 90 120); do
      [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]] && continue
      Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
      xvfb=$!
      export DISPLAY=":$n"
      sleep 1
      kill -0 "$xvfb" 2>/dev/null && break
      xvfb=
      unset DISPLAY
    done
  fi
  platform=${DISPLAY:+Xvfb $DISPLAY}
fi
if [[ -n "${DISPLAY:-}" ]]; then
  export QT_QPA_PLATFORM=xcb
else
  export QT_QPA_PLATFORM=offscreen
  platform="offscreen (no X server)"
fi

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
      --benchmark_repetitions="$repetitions" --benchmark_enable_random_interleaving=true \
      --benchmark_report_aggregates_only=true \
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

# The median wall time in milliseconds of one benchmark (its console line: name, time, unit,
# ...; the name less what the library adds: /iterations:n, /repeats:n, /manual_time,
# /real_time and the _median of the aggregate), "error" when it stopped with an error.
timeOf() {
  awk -v name="$2" '
    $1 ~ /_median$/ || $2 == "ERROR" {
      n = $1
      sub(/_median$/, "", n)
      gsub(/\/(iterations|repeats):[0-9]+/, "", n)
      gsub(/\/(manual|real)_time/, "", n)
      if (n != name) next
      if ($2 == "ERROR") { print "error"; exit }
      f = $3 == "ns" ? 1e-6 : $3 == "us" ? 1e-3 : $3 == "s" ? 1e3 : 1
      printf "%.9g\n", $2 * f; exit
    }' "$out/$1.txt"
}

echo "cores $cpus; medians of $repetitions runs; windows on $platform; $(uptime | sed 's/^ *//')"
printf '%-32s %12s %12s %8s\n' "case" "program ms" "raw ms" "ratio"
for pair in "${pairs[@]}"; do
  IFS='|' read -r label prog mine raw <<<"$pair"
  a=$(timeOf "$prog" "$mine")
  b=$(timeOf "$prog" "$raw")
  awk -v label="$label" -v a="${a:-missing}" -v b="${b:-missing}" 'BEGIN {
    ratio = a + 0 > 0 && b + 0 > 0 ? sprintf("%.2fx", a / b) : "-"
    if (a + 0 > 0) a = sprintf("%.4g", a)
    if (b + 0 > 0) b = sprintf("%.4g", b)
    printf "%-32s %12s %12s %8s\n", label, a, b, ratio
  }'
done
