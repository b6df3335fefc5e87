#!/usr/bin/env bash
# Configures and builds into build/ (or $ZM_BUILD_DIR) with $ZM_JOBS parallel jobs (default:
# every core): every target, or only the targets named as arguments (run.sh: the program and
# its install step). Used by run.sh and test.sh.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZM_BUILD_DIR:-$root/build}
export CCACHE_BASEDIR=$root
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}
if [[ ! -f "$build/build.ninja" ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
targets=()
for target in "$@"; do targets+=(--target "$target"); done
cmake --build "$build" --parallel "${ZM_JOBS:-$(nproc)}" "${targets[@]}"
