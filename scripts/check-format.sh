#!/usr/bin/env bash
# Checks that every C++ file of the tree is laid out as .clang-format says. Non-zero, naming
# the files, on a miss; `scripts/check-format.sh --fix` lays them out instead.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
command -v clang-format >/dev/null || { echo "check-format: clang-format is not installed" >&2; exit 1; }
mapfile -t files < <(git ls-files '*.cpp' '*.h' 2>/dev/null || find src tests bench fuzz -name '*.cpp' -o -name '*.h')
if [[ "${1:-}" == "--fix" ]]; then
  printf '%s\0' "${files[@]}" | xargs -0 -r -n 16 -P "${ZM_JOBS:-$(nproc)}" clang-format -i
  exit 0
fi
# Batches of files, one clang-format per core, each telling the lines it would lay out
# otherwise ("file:line:col: error: code should be clang-formatted"): a process per file
# costs far more than the checking.
jobs=${ZM_JOBS:-$(nproc)}
report=$(printf '%s\0' "${files[@]}" \
  | xargs -0 -r -n 64 -P "$jobs" clang-format --dry-run -Werror 2>&1 >/dev/null || true)
mapfile -t bad < <(sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' \
  <<<"$report" | sort -u)
if [[ ${#bad[@]} -gt 0 ]]; then
  echo "check-format: not laid out as .clang-format says (scripts/check-format.sh --fix):" >&2
  printf '  %s\n' "${bad[@]}" >&2
  exit 1
fi
# Anything else it said (a file it could not read) is a failure too.
if grep -q 'error' <<<"$report"; then
  echo "$report" >&2
  exit 1
fi
