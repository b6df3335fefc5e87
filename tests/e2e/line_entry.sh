#!/usr/bin/env bash
# Runs the typed line-entry program on a virtual X display of its own.
#   line_entry.sh PROGRAM
# Exit 77 (skipped) when Xvfb or xdotool is missing.
set -u
program=$1
command -v Xvfb >/dev/null && command -v xdotool >/dev/null || { echo "Xvfb or xdotool missing: skipped"; exit 77; }
display=
for n in $(seq 140 199); do
  if [ ! -e /tmp/.X$n-lock ] && [ ! -e /tmp/.X11-unix/X$n ]; then display=:$n; break; fi
done
[ -n "$display" ] || { echo "no free display: skipped"; exit 77; }
Xvfb "$display" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null' EXIT
for _ in $(seq 50); do xdotool -v >/dev/null 2>&1; DISPLAY=$display xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
sleep 0.5
DISPLAY=$display QT_QPA_PLATFORM=xcb "$program"
