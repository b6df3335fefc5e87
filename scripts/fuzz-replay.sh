#!/usr/bin/env bash
# Builds every fuzz target with clang, libFuzzer and the address and undefined-behaviour
# sanitizers into build-fuzz/ (or $ZM_FUZZ_BUILD_DIR) and runs each once over its corpus
# (fuzz/corpus, findings included; no fuzzing). Non-zero when an input crashes, leaks or fails
# a check. The test command replays the same corpora without sanitizers; CI runs this after it.
# Arguments go to ctest, e.g. `scripts/fuzz-replay.sh -R fuzz_zv4`. Honours ZM_JOBS as build.sh
# does.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZM_FUZZ_BUILD_DIR:-$root/build-fuzz}
export CCACHE_BASEDIR=$root
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}
if [[ ! -f "$build/build.ninja" ]]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DZM_BUILD_FUZZ=ON -DZM_BUILD_TESTS=OFF -DZM_BUILD_BENCH=OFF
fi
cmake --build "$build" --parallel "${ZM_JOBS:-$(nproc)}" --target zm_fuzz_all
export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cd "$build/fuzz"
ctest --output-on-failure --timeout 1200 -j "${ZM_JOBS:-$(nproc)}" "$@"
