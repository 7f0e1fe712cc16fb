#!/usr/bin/env bash
# The suite's main job against the simulated instrument: fetch waveforms,
# store one back and fetch it again, convert and plot them.
#   scripts/demo.sh BIN_DIR OUT_DIR
set -euo pipefail
bin=$(cd "${1:-build/default/bin}" && pwd)
out=${2:-demo-out}
src=$(cd "$(dirname "$0")/.." && pwd)

rm -rf "$out"
mkdir -p "$out"
out=$(cd "$out" && pwd)
cd "$out"

# No test or demo ever touches a real port of this machine: COM1 is the
# simulator, the other ports and the printer ports are absent.
export UTILCOM1="" UTILCOM2="" UTILCOM3="" UTILCOM4="" UTILLPT1="" UTILLPT2=""
# The settings file has no PULLWAVE=/PUSHWAVE= entries, so the port and the
# baud rate are searched; it gives the traces pens of their own, and puts
# the plotter on LPT1, which here is a file.
export UTILSET="$out/utilset.txt"
printf 'PLOTPENS=1,1,2,4,3\r\nPLOTTER=0,7,0,8,1\r\n' >"$UTILSET"
export UTILLPT1="$out/lpt1-plotter.hpgl"

step() { printf '\n== %s\n' "$*"; }

step "Starting the simulated instrument (q57sim, 9600 baud, REF1 preloaded)"
"$bin/q57sim" --baud 9600 --ref1 "$src/examples/ref1_from_ch1.wfm" --log "$out/instrument.log" >"$out/q57sim.out" &
sim_pid=$!
trap 'kill "$sim_pid" 2>/dev/null || true; wait "$sim_pid" 2>/dev/null || true' EXIT
for _ in $(seq 100); do
  [ -s "$out/q57sim.out" ] && break
  sleep 0.05
done
UTILCOM1=$(head -n 1 "$out/q57sim.out")
export UTILCOM1
echo "instrument on $UTILCOM1 (COM1)"

step "pullwave CH1 ch1, pullwave CH2 ch2, pullwave REF1 ref1 (port and baud rate searched)"
"$bin/pullwave" CH1 ch1
"$bin/pullwave" CH2 ch2
"$bin/pullwave" REF1 ref1

step "pushwave REF2 ch1, then pullwave REF2 ref2: the round trip"
"$bin/pushwave" REF2 ch1
"$bin/pullwave" REF2 ref2
if [ "$(cut -d: -f2- ch1.wfm)" = "$(cut -d: -f2- ref2.wfm)" ]; then
  echo "REF2 holds the curve of CH1: round trip good"
else
  echo "REF2 differs from CH1" >&2
  exit 1
fi

step "gridwave and tagwave over every fetched waveform; ch1 also as comma-separated values and as a sigrok session"
"$bin/gridwave" -a '*.wfm'
"$bin/tagwave" -a '*.wfm'
"$bin/gridwave" ch1 ch1.csv
"$bin/gridwave" ch1 ch1.sr
if command -v sigrok-cli >/dev/null; then
  # Run beside the folder, so that the command shows as a user types it.
  session="$(basename "$out")/ch1.sr"
  echo "\$ sigrok-cli -i $session --show"
  (cd "$out/.." && sigrok-cli -i "$session" --show)
fi

step "plotwave -pt 'Q57 demo' ch1 ch2 ref1 plot: plot.plt, also sent to the plotter on LPT1"
"$bin/plotwave" -pt "Q57 demo" ch1 ch2 ref1 plot
echo
if command -v hp2xx >/dev/null; then
  # The plotter's landscape sheet, pens 1 to 4 in black, red, green, blue.
  hp2xx -q -m png -a 1.768 -d 100 -c 12345671 -f plot.png plot.plt
  echo "rendered plot.plt to plot.png"
fi

step "plotwave -t 'Q57 demo' ch1 ch2 ref1 plot.svg: the same plot as an SVG picture"
"$bin/plotwave" -t "Q57 demo" ch1 ch2 ref1 plot.svg
if command -v rsvg-convert >/dev/null; then
  rsvg-convert -o plot-svg.png plot.svg
  echo "rendered plot.svg to plot-svg.png"
fi

step "The sample waveforms of examples/, converted the same way"
mkdir -p examples
cp "$src"/examples/*.wfm examples/
"$bin/gridwave" -a 'examples/*.wfm' examples/
"$bin/tagwave" -a 'examples/*.wfm' examples/

step "Done. Results in $out:"
ls -1 "$out" "$out/examples"
