#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the benchmarks need, when missing.
set -euo pipefail
pkgs=(cmake g++ make libgtest-dev libgmock-dev libbenchmark-dev libcminpack-dev
      libfftw3-dev libsqlite3-dev ghostscript clang libclang-rt-14-dev libcairo2-dev zlib1g-dev pkg-config
      hershey-fonts-data hp2xx netpbm libplot-dev gnuplot-nox plotutils libreoffice-draw-nogui
      libreoffice-impress-nogui imagemagick gfortran libx11-dev fonts-liberation fontconfig
      xvfb x11-apps x11-utils xdotool xclip poppler-utils
      python3-numpy python3-scipy)
missing=()
for p in "${pkgs[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}"
fi
