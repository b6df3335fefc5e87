#!/usr/bin/env bash
# Builds the benchmarks (left out of scripts/build.sh and scripts/test.sh) into build/bench/
# and runs them one after another, each on a home of its own. Arguments name the benchmark
# programs to run (e.g. bench_engine bench_lineentry); none: every one. Extra options for
# Google Benchmark go after --, e.g. scripts/bench.sh bench_db -- --benchmark_filter=Insert.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZM_BUILD_DIR:-$root/build}
names=()
while [[ $# -gt 0 && "$1" != "--" ]]; do names+=("$1"); shift; done
[[ "${1:-}" == "--" ]] && shift
if [[ ${#names[@]} -eq 0 ]]; then
  "$root/scripts/build.sh" benchmarks
  for f in "$root"/bench/bench_*.cpp; do names+=("$(basename "$f" .cpp)"); done
else
  "$root/scripts/build.sh" "${names[@]}"
fi
for n in "${names[@]}"; do
  echo "== $n"
  "$build/bench/$n" "$@"
done
