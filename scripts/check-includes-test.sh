#!/usr/bin/env bash
# The include check itself: it passes on the checkout and fails on a scratch copy with an
# upward include added, in a library folder and in a sub-folder of one.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/check-includes.sh" "$top"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for f in $(awk -F: '!/^#/ && NF > 1 {print $1}' "$top/scripts/layers.txt"); do
  [ -d "$top/$f" ] && mkdir -p "$scratch/$f" && cp -r "$top/$f/." "$scratch/$f/"
done
echo '#include "app/tables.h"' >> "$scratch/services/teluma.cpp"
if bash "$top/scripts/check-includes.sh" "$scratch" > "$scratch/report.txt"; then
  echo "include check missed an upward include" >&2
  exit 1
fi
grep -q 'services/teluma.cpp includes app/tables.h' "$scratch/report.txt"
# A sub-folder of a library (a device family) is held to its library's line.
echo '#include "pictures/vemo.h"' >> "$scratch/devices/screen/drvwsc.cpp"
bash "$top/scripts/check-includes.sh" "$scratch" > "$scratch/report.txt" || true
grep -q 'devices/screen/drvwsc.cpp includes pictures/vemo.h' "$scratch/report.txt"
echo "include check: ok"
