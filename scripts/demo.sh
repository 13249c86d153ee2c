#!/usr/bin/env bash
# Installs what is missing, builds marlinex and runs the demonstration job in build/demo: the
# command input file demo/demo.jnl creates the data base DEMO, imports the time-series table
# demo/MOTIONS.DAT into the results file DEMO.DUV with DIVO, defines settings and an SN curve,
# prints reports into DEMO.LIS, plots diagrams into DEMO.PS, draws one on the screen, and exits;
# a second run on the same data base (demo/demo-cgm.jnl) plots the heave into the binary metafile
# DEMO.CGM.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/install-deps.sh"
bash "$top/scripts/build.sh" "$top/build/release"
rm -rf "$top/build/demo"
mkdir -p "$top/build/demo"
cd "$top/build/demo"
cp "$top/demo/MOTIONS.DAT" .
"$top/build/release/marlinex" /ARGINFO=ALL /NAME=DEMO /STATUS=NEW /INTERFACE=LINE /PLOT-FORMAT=POSTSCRIPT \
  "/COMMAND-FILE='$top/demo/demo.jnl'" </dev/null
"$top/build/release/marlinex" /NAME=DEMO /STATUS=OLD /INTERFACE=LINE /PLOT-FORMAT=CGM-BINARY \
  "/COMMAND-FILE='$top/demo/demo-cgm.jnl'" </dev/null
ls -l DEMO.MOD DEMO.JNL DEMO.DUV DEMO.LIS DEMO.PS DEMO-W01-*.png DEMO.CGM
