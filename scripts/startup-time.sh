#!/usr/bin/env bash
# Times the program from its start to its main window on the screen, under a virtual display,
# for a user with a fresh installation in a temporary home: the first start (which takes the
# installation over) and then RUNS further starts (default 5). Prints each time and the median
# of the further starts, in milliseconds. Needs the program built (scripts/build.sh zmro
# zmro-install) and Xvfb and xdotool (scripts/install-deps.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZM_BUILD_DIR:-$root/build}
runs=${RUNS:-5}
home=$(mktemp -d)
trap 'kill "${xvfb:-}" 2>/dev/null || true; rm -rf "$home"' EXIT
for n in $(seq 170 199); do [[ -e /tmp/.X$n-lock ]] || { display=:$n; break; }; done
Xvfb "$display" -screen 0 1600x1000x24 >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=$display HOME=$home
unset XDG_RUNTIME_DIR
sleep 1
"$build/bin/zmro-install" >/dev/null

# One start: milliseconds from the program's start until its main window is shown.
start_once() {
  local begin end program
  begin=$(date +%s%N)
  "$build/bin/zmro" >/dev/null 2>&1 &
  program=$!
  until xdotool search --onlyvisible --name "ザムリオ for Windows Ver.7" >/dev/null 2>&1; do
    kill -0 "$program" 2>/dev/null || { echo "zmro ended before its window showed" >&2; exit 1; }
  done
  end=$(date +%s%N)
  kill "$program"
  wait "$program" 2>/dev/null || true
  echo $(( (end - begin) / 1000000 ))
}

echo "first start: $(start_once) ms"
times=()
for _ in $(seq "$runs"); do
  t=$(start_once)
  times+=("$t")
  echo "start: $t ms"
done
median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n "$(( (runs + 1) / 2 ))p")
echo "median of $runs starts: $median ms"
