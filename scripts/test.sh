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
# Tests leave nothing behind: runs ctest in build folder $1 with the further arguments and fails
# when afterwards that folder holds a PNG page it did not hold before (the glyph sheets of the
# build are outputs, made before) or the source tree an untracked file it did not hold.
ctest_leaving_nothing() {
  local folder=$1
  shift
  local pages_before untracked_before
  pages_before=$(cd "$folder" && find . -name '*.png' | sort)
  untracked_before=$(git -C "$top" ls-files --others --exclude-standard | sort)
  (cd "$folder" && "$@")
  local new_pages new_untracked
  new_pages=$(comm -13 <(echo "$pages_before") <(cd "$folder" && find . -name '*.png' | sort))
  new_untracked=$(comm -13 <(echo "$untracked_before") <(git -C "$top" ls-files --others --exclude-standard | sort))
  if [ -n "$new_pages" ] || [ -n "$new_untracked" ]; then
    echo "tests left files behind in $folder or the source tree:" >&2
    echo "$new_pages" "$new_untracked" | head -20 >&2
    return 1
  fi
}
bash "$top/scripts/build.sh" "$top/build/release" -DMARLINEX_BENCH=ON
ctest_leaving_nothing "$top/build/release" ctest --output-on-failure -j "$jobs"
# One definition of every type across the program: a link-time optimised link reports any other.
bash "$top/scripts/build.sh" "$top/build/odr" -DMARLINEX_ODR=ON -DMARLINEX_TESTS=OFF
bash "$top/scripts/build.sh" "$top/build/sanitize" -DMARLINEX_SANITIZE=ON
ASAN_OPTIONS=detect_leaks=0:exitcode=66 UBSAN_OPTIONS=exitcode=66:print_stacktrace=1 \
  ctest_leaving_nothing "$top/build/sanitize" ctest --output-on-failure -j "$jobs"
bash "$top/scripts/fuzz.sh" 30
