#!/usr/bin/env bash
# The roads recorder: builds roads_record in build/ (or $ZM_BUILD_DIR) and writes the record
# of what the program's roads do (menus, files opened and saved, typed lines) to OUT, by
# default build/roads.txt. A restructuring records before its first step and after its last:
#   scripts/record-roads.sh [OUT]
#   scripts/record-roads.sh --compare OLD NEW   prints "roads unchanged", else the differences
#                                               (unified diff) and exits 1
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZM_BUILD_DIR:-$root/build}

if [[ ${1:-} == --compare ]]; then
  if [[ $# -ne 3 ]]; then
    echo "usage: $0 --compare OLD NEW" >&2
    exit 2
  fi
  if diff -u "$2" "$3"; then
    echo "roads unchanged"
    exit 0
  fi
  exit 1
fi

out=${1:-$build/roads.txt}
ZM_JOBS=${ZM_JOBS:-3} "$root/scripts/build.sh" roads_record >&2
# A fixed locale and no display: the record must not depend on the developer's session.
LC_ALL=C.UTF-8 QT_QPA_PLATFORM=offscreen timeout 1800 \
  "$build/tests/roads/roads_record" >"$out.part"
mv "$out.part" "$out"
echo "$out: $(wc -l <"$out") lines, $(wc -c <"$out") bytes" >&2
