#!/usr/bin/env bash
# Runs each fuzz target of a fuzz build (every folder of tests/fuzz/corpus/
# names one) for a number of seconds, from its kept corpus, and reports its
# executions. What libFuzzer adds goes to the build folder, never into the
# kept corpus. An input that fails is left in the build folder and ends the
# run with status 1; once its fault is mended it belongs in the kept corpus.
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 fuzz-build-folder seconds" >&2; exit 2; }
build=$1
seconds=$2
kept="$(cd "$(dirname "$0")" && pwd)/corpus"

# The targets run side by side, each for the whole time: each one's
# executions are printed, in corpus order, once all have ended.
status=0
targets=()
pids=()
for corpus in "$kept"/*/; do
  target=$(basename "$corpus")
  work="$build/fuzz-runs/$target"
  mkdir -p "$work/corpus" "$work/failed"
  program="$build/tests/bin/$target"  # the build puts test programs apart from the suite's
  if [ ! -x "$program" ]; then
    echo "$target: not built: no $program"
    status=1
    continue
  fi
  "$program" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$work/failed/" "$work/corpus" "$corpus" >"$work/log.txt" 2>&1 &
  targets+=("$target")
  pids+=($!)
done
for i in "${!targets[@]}"; do
  target=${targets[$i]}
  work="$build/fuzz-runs/$target"
  log="$work/log.txt"
  if wait "${pids[$i]}"; then
    executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    printf '%-14s %10s executions in %s s\n' "$target" "$executions" "$seconds"
  else
    tail -n 30 "$log"
    echo "$target: FAILED; the input is in $work/failed/, the whole log in $log"
    echo "  once mended, keep it as tests/fuzz/corpus/$target/regression-<what it shows>"
    status=1
  fi
done
exit $status
