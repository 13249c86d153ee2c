#!/usr/bin/env bash
# fuzz.sh SECONDS [TARGET...]: builds the fuzz targets of tests/fuzz with clang into build/fuzz
# and runs each (all by default) for SECONDS from its seed corpus, in parallel batches. New inputs
# go to build/fuzz/corpus/<target>; a failing input is kept as build/fuzz/<target>-crash-*. Any
# failing target fails the run. Before that, each target's seed inputs run twice each
# (MLX_FUZZ_REPEAT): a reset between inputs that leaves state behind fails the run too.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=$1; shift
dir=$top/build/fuzz
CC=clang CXX=clang++ cmake -S "$top" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMARLINEX_FUZZ=ON >/dev/null
cmake --build "$dir" -j "${JOBS:-$(nproc)}" >/dev/null
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for src in "$top"/tests/fuzz/fuzz_*.cpp; do targets+=("$(basename "$src" .cpp)"); done
fi
# First each seed input twice in one process: the second run must leave what the first left,
# or the reset between inputs carries state from one input into the next. The seeds run so in
# two orders, and each must end the same in both: what ran before an input changes nothing.
for t in "${targets[@]}"; do
  seeds=("$top/tests/fuzz/corpus/$t"/*)
  reversed=()
  for ((k = ${#seeds[@]} - 1; k >= 0; --k)); do reversed+=("${seeds[$k]}"); done
  rm -f "$dir/$t.outcomes."{1,2}
  touch "$dir/$t.outcomes."{1,2}  # a target of its own harness writes none
  for order in 1 2; do
    if [ $order -eq 1 ]; then inputs=("${seeds[@]}"); else inputs=("${reversed[@]}"); fi
    if ! (cd "$dir" && MLX_FUZZ_REPEAT=1 MLX_FUZZ_OUTCOMES="$dir/$t.outcomes.$order" \
            ASAN_OPTIONS=detect_leaks=0 "./tests/fuzz/$t" "${inputs[@]}" >"$dir/$t.repeat.log" 2>&1); then
      echo "fuzz $t: an input run twice gave two outcomes (log: $dir/$t.repeat.log)"
      tail -20 "$dir/$t.repeat.log"; exit 1
    fi
  done
  # (libFuzzer may run an input more than once: each distinct line counts once.)
  if ! cmp -s <(sort -u "$dir/$t.outcomes.1") <(sort -u "$dir/$t.outcomes.2"); then
    echo "fuzz $t: an input ended otherwise after another input (outcomes: $dir/$t.outcomes.{1,2})"
    diff <(sort -u "$dir/$t.outcomes.1") <(sort -u "$dir/$t.outcomes.2") | head -20; exit 1
  fi
  rm -f "$dir/$t.outcomes."{1,2}
done
# The timed runs go in batches of half as many targets as the machine has cores: all at once,
# each process shared its core with the others and with whatever else ran, and made 10-20 %
# fewer executions. With 15 cores and 14 targets: two batches, the step twice SECONDS long.
batch=${FUZZ_BATCH:-$(( $(nproc) / 2 ))}
[ "$batch" -ge 1 ] || batch=1
failed=0
for ((first = 0; first < ${#targets[@]}; first += batch)); do
  group=("${targets[@]:first:batch}")
  pids=()
  for t in "${group[@]}"; do
    mkdir -p "$dir/corpus/$t"
    (cd "$dir" && ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
       "./tests/fuzz/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -detect_leaks=0 \
       -artifact_prefix="$dir/$t-" -print_final_stats=1 \
       "$dir/corpus/$t" "$top/tests/fuzz/corpus/$t" >"$dir/$t.log" 2>&1) &
    pids+=($!)
  done
  for i in "${!pids[@]}"; do
    t=${group[$i]}
    if wait "${pids[$i]}"; then
      echo "fuzz $t: $(grep -o 'stat::number_of_executed_units: *[0-9]*' "$dir/$t.log" | grep -o '[0-9]*$') runs, no failure"
    else
      echo "fuzz $t FAILED (log: $dir/$t.log)"; tail -40 "$dir/$t.log"; failed=1
    fi
  done
done
exit $failed
