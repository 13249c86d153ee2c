#!/usr/bin/env bash
# check-includes.sh [ROOT]: fails when a source file under ROOT (default: the checkout) includes
# a header of a folder its layer may not use (scripts/layers.txt), naming each such include.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
root=${1:-$top}
rules=$top/scripts/layers.txt
cd "$root"
folders=$(awk -F: '!/^#/ && NF > 1 {print $1}' "$rules")
# file:line:header for every project include of the checked folders.
for f in $folders; do
  [ -d "$f" ] || continue
  grep -rnoE --include='*.h' --include='*.cpp' --include='*.c' '^#include "[^"]+"' "$f" || true
done | awk -v rules="$rules" '
  BEGIN {
    while ((getline line < rules) > 0) {
      if (line ~ /^#/ || index(line, ":") == 0) continue
      folder = substr(line, 1, index(line, ":") - 1)
      allowed[folder] = " " folder " " substr(line, index(line, ":") + 1) " "
    }
    bad = 0
  }
  # The layer of a path: its longest leading folder that has a rule line, else its first folder.
  function layer(path,   best, f) {
    best = ""
    for (f in allowed)
      if (index(path, f "/") == 1 && length(f) > length(best)) best = f
    if (best == "") { split(path, parts, "/"); best = parts[1] }
    return best
  }
  {
    file = $0; sub(/:.*/, "", file)
    header = $0; sub(/^[^"]*"/, "", header); sub(/"$/, "", header)
    if (index(header, "/") == 0) next
    from = layer(file); to = layer(header)
    if (index(allowed[from], " " to " ") == 0) {
      print "upward include: " file " includes " header " (" from " may not include " to ")"
      bad = 1
    }
  }
  END { exit bad }
'
