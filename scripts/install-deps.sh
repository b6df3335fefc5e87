#!/usr/bin/env bash
# Installs every Debian package that the build, the tests and the program need.
# Idempotent and non-interactive; does nothing (quickly) when all are present.
# With --list it prints the packages, one a line, and installs nothing
# (scripts/check-deps.sh checks the build against that list).
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config clang clang-format
  # The linker the build takes where it is there (much quicker links of the test programs).
  lld
  # The sanitizer and fuzzing runtimes of clang (scripts/fuzz-replay.sh).
  libclang-rt-dev
  qt6-base-dev qt6-base-dev-tools qt6-charts-dev libqt6opengl6-dev libgl-dev
  libsqlite3-dev libjpeg62-turbo-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  fonts-ipafont-gothic fonts-ipafont-mincho qt6-translations-l10n
  xvfb xauth xdotool imagemagick
  xdg-utils
  # The spreadsheet program that opens and prints the workbooks the program writes (the tests
  # convert them with it, counting the printed pages; they skip where it is missing).
  libreoffice-calc
  # The text of printed PDF pages, where on the page it stands (pdftotext; the tests that read it
  # skip where it is missing), and the pages as pictures for the eye (pdftoppm).
  poppler-utils
)

if [[ "${1:-}" == "--list" ]]; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=""
if [[ $(id -u) -ne 0 ]]; then
  command -v sudo >/dev/null || { echo "install-deps: need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
echo "install-deps: installing ${missing[*]}"
if ! $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"; then
  $sudo apt-get update -q
  $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
