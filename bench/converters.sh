#!/usr/bin/env bash
# What one gridwave, one tagwave and one plotwave -v (SVG picture) run on a
# 1024-sample waveform costs: instructions counted by callgrind, and 100
# sequential runs of each timed against 100 runs of cat on the same file.
# Goal: within 1.5 times cat.
#
#   bench/converters.sh [directory of the built programs]   (default: build/default/bin)
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
bin=$(cd "${1:-$here/build/default/bin}" && pwd)
runs=100
goal=1.5

for program in gridwave tagwave plotwave; do
  [[ -x $bin/$program ]] || { echo "converters.sh: $bin/$program is not built" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$here/examples/sine_ch1.wfm" "$work/wave.wfm"  # 1024 samples
cd "$work"

# Each converter's command line into run, by its name in the report.
names=(gridwave tagwave "plotwave -v")
command_of() {
  case $1 in
    "plotwave -v") run=("$bin/plotwave" -v wave.wfm out) ;;
    *) run=("$bin/$1" wave.wfm out) ;;
  esac
}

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

echo "input: 1024-sample waveform ($(wc -c <wave.wfm) bytes)"
printf '%-12s %16s\n' program instructions
for name in "${names[@]}"; do
  command_of "$name"
  printf '%-12s %16s\n' "$name" "$(instructions "${run[@]}")"
done
printf '%-12s %16s\n' cat "$(instructions cat wave.wfm)"

cat_ms=$(time_runs cat_file)
printf '\n%d sequential runs:\n%-12s %8s %8s\n' "$runs" program ms ratio
printf '%-12s %8d %8s\n' cat "$cat_ms" 1.00
for name in "${names[@]}"; do
  command_of "$name"
  ms=$(time_runs "${run[@]}")
  ratio=$(awk -v a="$ms" -v b="$cat_ms" 'BEGIN { printf("%.2f", (b > 0) ? a / b : 0) }')
  verdict=$(awk -v r="$ratio" -v g="$goal" 'BEGIN { print((r <= g) ? "within goal" : "over goal") }')
  printf '%-12s %8d %8s  %s (%sx cat)\n' "$name" "$ms" "$ratio" "$verdict" "$goal"
done
