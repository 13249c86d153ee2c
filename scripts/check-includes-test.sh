#!/usr/bin/env bash
# The include check itself: it passes on the checkout and fails on a scratch copy with one
# upward include added.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/check-includes.sh" "$top"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for f in $(awk -F: '!/^#/ && NF > 1 {print $1}' "$top/scripts/layers.txt"); do
  [ -d "$top/$f" ] && mkdir -p "$scratch/$(dirname "$f")" && cp -r "$top/$f" "$scratch/$f"
done
echo '#include "app/tables.h"' >> "$scratch/services/teluma.cpp"
if bash "$top/scripts/check-includes.sh" "$scratch" > "$scratch/report.txt"; then
  echo "include check missed an upward include" >&2
  exit 1
fi
grep -q 'services/teluma.cpp includes app/tables.h' "$scratch/report.txt"
echo "include check: ok"
