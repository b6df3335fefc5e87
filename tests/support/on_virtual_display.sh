#!/usr/bin/env bash
# Runs a typed-run program on a virtual X display of its own.
#   on_virtual_display.sh PROGRAM [SECONDS]
# Xvfb takes the first free display number itself (several runs may start at once). The
# program gets SECONDS (default 180) and is ended after that; the script ends its own Xvfb
# by its process id, whatever happens. Exit 77 (skipped) when Xvfb or xdotool is missing.
set -u
program=$1
limit=${2:-180}
command -v Xvfb >/dev/null && command -v xdotool >/dev/null || { echo "Xvfb or xdotool missing: skipped"; exit 77; }

number=$(mktemp)
xvfb=
cleanup() {
  if [ -n "$xvfb" ]; then
    kill "$xvfb" 2>/dev/null
    for _ in $(seq 50); do kill -0 "$xvfb" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$xvfb" 2>/dev/null
    wait "$xvfb" 2>/dev/null
  fi
  rm -f "$number"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp -noreset 3>"$number" >/dev/null 2>&1 &
xvfb=$!
# The display number is written once the server takes connections.
for _ in $(seq 150); do
  [ -s "$number" ] && break
  kill -0 "$xvfb" 2>/dev/null || { echo "Xvfb ended at its start"; exit 1; }
  sleep 0.1
done
[ -s "$number" ] || { echo "Xvfb did not start within 15 s"; exit 1; }
display=:$(head -n1 "$number")
echo "virtual display $display"

DISPLAY=$display QT_QPA_PLATFORM=xcb timeout -k 5 "$limit" "$program"
status=$?
[ "$status" -eq 124 ] && echo "FAIL the program did not end within $limit s"
exit "$status"
