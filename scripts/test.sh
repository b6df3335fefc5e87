#!/usr/bin/env bash
# Installs the dependencies, checks the layout of the sources, builds, checks that the build
# used only packages the install step installs, and runs every test. Non-zero on any failure.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZM_BUILD_DIR:-$root/build}
"$root/scripts/install-deps.sh"
"$root/scripts/check-format.sh"
"$root/scripts/build.sh"
"$root/scripts/check-deps.sh"
export QT_QPA_PLATFORM=offscreen
cd "$build"
ctest --output-on-failure --timeout 600 -j "${ZM_JOBS:-$(nproc)}"
