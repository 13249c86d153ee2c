#!/usr/bin/env bash
# Installs what is missing, checks the include layering, then builds and runs every test twice:
# in the normal build and in a build with AddressSanitizer and UndefinedBehaviorSanitizer; then
# runs every fuzz target for 30 seconds from its seed corpus (built apart with clang).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/install-deps.sh"
# The layering first: no folder includes a higher one (and the check itself catches one that does).
bash "$top/scripts/check-includes-test.sh"
# The map of public routines is current (regenerate with: bash scripts/routines.sh).
bash "$top/scripts/routines.sh" --check
jobs=${JOBS:-$(nproc)}
bash "$top/scripts/build.sh" "$top/build/release" -DMARLINEX_BENCH=ON
(cd "$top/build/release" && ctest --output-on-failure -j "$jobs")
# One definition of every type across the program: a link-time optimised link reports any other.
bash "$top/scripts/build.sh" "$top/build/odr" -DMARLINEX_ODR=ON -DMARLINEX_TESTS=OFF
bash "$top/scripts/build.sh" "$top/build/sanitize" -DMARLINEX_SANITIZE=ON
(cd "$top/build/sanitize" && ASAN_OPTIONS=detect_leaks=0:exitcode=66 UBSAN_OPTIONS=exitcode=66:print_stacktrace=1 ctest --output-on-failure -j "$jobs")
bash "$top/scripts/fuzz.sh" 30
