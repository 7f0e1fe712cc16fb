#!/usr/bin/env bash
# What one gridwave (table and CSV), one tagwave and one plotwave -v (SVG
# picture) run on a 1024-sample waveform costs: instructions counted by
# callgrind, and 100 sequential runs of each timed against 100 runs of cat on
# the same file. Goal: within 1.5 times cat.
#
#   bench/converters.sh [directory of the built programs]   (default: build/default/bin)
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
bin=$(cd "${1:-$here/build/default/bin}" && pwd)
runs=100
goal=1.5
# Each case: a program and its options.
cases=("gridwave" "gridwave -c" "tagwave" "plotwave -v")

for program in gridwave tagwave plotwave; do
  [[ -x $bin/$program ]] || { echo "converters.sh: $bin/$program is not built" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$here/examples/sine_ch1.wfm" "$work/wave.wfm"  # 1024 samples
cd "$work"

# Instructions of one run, program start-up included.
instructions() {
  valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" "$@" \
    2>&1 >/dev/null | sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}

# Milliseconds for $runs sequential runs of the command.
time_runs() {
  local start end
  start=$(date +%s%N)
  for ((i = 0; i < runs; i++)); do "$@" >/dev/null; done
  end=$(date +%s%N)
  echo $(((end - start) / 1000000))
}

cat_file() { cat wave.wfm >cat.out; }

# The command line of a case on the waveform, into the array line.
case_line() {
  local words
  read -ra words <<<"$1"
  line=("$bin/${words[0]}" "${words[@]:1}" wave.wfm out)
}

echo "input: 1024-sample waveform ($(wc -c <wave.wfm) bytes)"
printf '%-12s %16s\n' program instructions
for case in "${cases[@]}"; do
  case_line "$case"
  printf '%-12s %16s\n' "$case" "$(instructions "${line[@]}")"
done
printf '%-12s %16s\n' cat "$(instructions cat wave.wfm)"

cat_ms=$(time_runs cat_file)
printf '\n%d sequential runs:\n%-12s %8s %8s\n' "$runs" program ms ratio
printf '%-12s %8d %8s\n' cat "$cat_ms" 1.00
for case in "${cases[@]}"; do
  case_line "$case"
  ms=$(time_runs "${line[@]}")
  ratio=$(awk -v a="$ms" -v b="$cat_ms" 'BEGIN { printf("%.2f", (b > 0) ? a / b : 0) }')
  verdict=$(awk -v r="$ratio" -v g="$goal" 'BEGIN { print((r <= g) ? "within goal" : "over goal") }')
  printf '%-12s %8d %8s  %s (%sx cat)\n' "$case" "$ms" "$ratio" "$verdict" "$goal"
done
