#!/usr/bin/env bash
# Installs the dependencies, builds the program and its install step, prepares the user's
# installation when there is none yet (data folders, aliases, registry defaults:
# zmro-install) and starts the program. The tests are built by scripts/test.sh.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZM_BUILD_DIR:-$root/build}
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "zmro is a desktop program and needs a display (\$DISPLAY is not set)."
  echo "Without a desktop, run it under a virtual one:  xvfb-run -a scripts/run.sh"
  exit 1
fi
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" zmro zmro-install
if ! "$build/bin/zmro-install" --check; then
  "$build/bin/zmro-install"
fi
exec "$build/bin/zmro" "$@"
