#!/usr/bin/env bash
# Runs a typed end-to-end program on a virtual X display of its own.
#   on_virtual_display.sh PROGRAM
# Exit 77 (skipped) when Xvfb or xdotool is missing or no display number is free.
set -u
program=$1
command -v Xvfb >/dev/null && command -v xdotool >/dev/null || { echo "Xvfb or xdotool missing: skipped"; exit 77; }
display=
for n in $(seq 200 259); do
  if [ ! -e /tmp/.X$n-lock ] && [ ! -e /tmp/.X11-unix/X$n ]; then display=:$n; break; fi
done
[ -n "$display" ] || { echo "no free display: skipped"; exit 77; }
Xvfb "$display" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null' EXIT
for _ in $(seq 50); do [ -e /tmp/.X11-unix/X${display#:} ] && break; sleep 0.1; done
sleep 0.5
DISPLAY=$display QT_QPA_PLATFORM=xcb "$program"
