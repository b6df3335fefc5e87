#!/usr/bin/env bash
# Builds every program and test with the address and undefined-behaviour sanitizers into
# build-sanitize/ (or $ZM_SANITIZE_BUILD_DIR) and runs every test there. Non-zero on any
# failure, and every fault a sanitizer finds (a bad read or write, a leak, undefined
# behaviour) fails its test. Arguments go to ctest, e.g. `scripts/sanitize.sh -R test_app`.
# Honours ZM_JOBS as build.sh does.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZM_SANITIZE_BUILD_DIR:-$root/build-sanitize}
if [[ ! -f "$build/build.ninja" ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZM_SANITIZE=ON \
        -DZM_BUILD_BENCH=OFF
fi
ZM_BUILD_DIR=$build "$root/scripts/build.sh"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1:strict_init_order=1:check_initialization_order=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$root/scripts/lsan.supp:print_suppressions=0
cd "$build"
ctest --output-on-failure --timeout 1800 -j "${ZM_JOBS:-$(nproc)}" "$@"
