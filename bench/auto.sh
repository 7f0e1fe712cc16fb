#!/usr/bin/env bash
# What the AUTO search costs against a fixed setting: a short pull (a curve
# of 16 samples) with PULLWAVE=AUTO,AUTO against the same pull with the
# instrument's own port and rate, in one run, each case on ports of its own:
# the simulated instrument on a pseudo-terminal (q57sim --paced), and the
# other ports pseudo-terminals whose far end a small script plays: silent,
# answering every byte with garbage, sending a GPS receiver's sentence once
# a second, or talking without pause. Goals (ratios of one run):
#   - three silent ports, the instrument on COM4 at 300 baud: AUTO within
#     3 times the fixed setting;
#   - a port that talks without pause before the instrument: found, within
#     the bound of one reply at 9600 baud (2.7 s) more than the search of
#     a silent port there;
#   - every search ends.
#
#   bench/auto.sh [directory of the built programs] (default build/default/bin)
#   LIMIT=s: a pull that has not ended after s seconds is ended (default 100)
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
bin=$(cd "${1:-$here/build/default/bin}" && pwd)
auto_goal=3
talker_bound_s=2.7
for program in pullwave q57sim; do
  [[ -x $bin/$program ]] || { echo "auto.sh: $bin/$program is not built" >&2; exit 1; }
done

work=$(mktemp -d)
pids=()
stop_all() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  pids=()
}
trap 'stop_all; rm -rf "$work"' EXIT
cd "$work"

# The far end of a port that is not the instrument: prints the terminal's
# path, then plays its part until killed.
cat >far_end.py <<'EOF'
import os, pty, select, sys, time, tty
mode = sys.argv[1]
master, slave = pty.openpty()
tty.setraw(slave)
print(os.ttyname(slave), flush=True)
sentence = b"$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n"
next_sentence = time.monotonic()
while True:
    if mode == "chatter":
        os.write(master, b"X" * 8)
        time.sleep(0.008)
        continue
    ready, _, _ = select.select([master], [], [], 0.05)
    if ready:
        data = os.read(master, 4096)
        if mode == "garbage":
            os.write(master, bytes(0x61 + b % 26 for b in data))
    if mode == "nmea" and time.monotonic() >= next_sentence:
        os.write(master, sentence)
        next_sentence += 1.0
EOF

# Starts a far end of the kind given; its device path goes to the variable
# UTILCOM<n>.
start_port() {
  local n=$1 kind=$2 out="port$1.out"
  rm -f "$out"
  if [[ $kind == instrument* ]]; then
    "$bin/q57sim" --paced --baud "${kind#instrument}" --samples 16 >"$out" 2>"port$n.err" &
  else
    python3 far_end.py "$kind" >"$out" 2>"port$n.err" &
  fi
  pids+=($!)
  for _ in $(seq 200); do
    [[ -s $out ]] && break
    sleep 0.05
  done
  [[ -s $out ]] || { echo "auto.sh: the far end of COM$n did not start: $(cat "port$n.err")" >&2; exit 1; }
  export "UTILCOM$n=$(head -n 1 "$out")"
}

# One pull with the entry given: its elapsed seconds go to the variable
# elapsed, its exit status to status.
pull() {
  printf 'PULLWAVE=%s\r\n' "$1" >utilset.txt
  local t0 t1
  t0=$(date +%s.%N)
  status=0
  timeout "${LIMIT:-100}" "$bin/pullwave" CH1 out >run.out 2>run.err || status=$?
  t1=$(date +%s.%N)
  elapsed=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf("%.2f", b - a) }')
}

export UTILSET="$work/utilset.txt" UTILLPT1="" UTILLPT2=""
calc() { awk "BEGIN { printf(\"%.2f\", $1) }"; }

# name; the four ports (silent, garbage, nmea, chatter, instrumentRATE or
# none); the fixed entry ("" when there is no instrument).
cases=(
  "instrument on COM1 at 9600|instrument9600 none none none|COM1,9600"
  "three silent ports, instrument on COM4 at 300|silent silent silent instrument300|COM4,300"
  "COM1 answers every byte with garbage, instrument on COM2|garbage instrument9600 none none|COM2,9600"
  "instrument at 1200 (9600 and 2400 tried first)|instrument1200 none none none|COM1,1200"
  "COM1 sends an NMEA sentence once a second, instrument on COM2|nmea instrument9600 none none|COM2,9600"
  "COM1 talks without pause, instrument on COM2|chatter instrument9600 none none|COM2,9600"
  "one silent port, instrument on COM2|silent instrument9600 none none|COM2,9600"
  "four silent ports, no instrument|silent silent silent silent|"
)

start_time=$(date +%s)
printf '%-62s %7s %7s %7s  %s\n' case "AUTO s" "fixed s" ratio outcome
declare -A auto_s fixed_s
for c in "${cases[@]}"; do
  IFS='|' read -r name ports fixed <<<"$c"
  n=0
  for kind in $ports; do
    n=$((n + 1))
    if [[ $kind == none ]]; then export "UTILCOM$n="; else start_port "$n" "$kind"; fi
  done
  pull AUTO,AUTO
  a=$elapsed
  outcome="status $status"
  [[ $status -eq 124 ]] && outcome="never ended: stopped"
  [[ $status -ne 0 && $status -ne 124 ]] && outcome+=": $(head -n 1 run.err)"
  auto_s[$name]=$a
  f="" ratio=""
  if [[ -n $fixed ]]; then
    pull "$fixed"
    f=$elapsed
    fixed_s[$name]=$f
    ratio=$(calc "$a / $f")
  fi
  printf '%-62s %7s %7s %7s  %s\n' "$name" "$a" "$f" "$ratio" "$outcome"
  stop_all
done

echo
silent_case="three silent ports, instrument on COM4 at 300"
ratio=$(calc "${auto_s[$silent_case]} / ${fixed_s[$silent_case]}")
echo "goal: $silent_case, AUTO within $auto_goal times the fixed setting: $ratio," \
  "$(awk -v v="$ratio" -v g="$auto_goal" 'BEGIN { print((v <= g) ? "within goal" : "over goal") }')"
talker=$(calc "${auto_s[COM1 talks without pause, instrument on COM2]} - ${auto_s[one silent port, instrument on COM2]}")
echo "goal: a port that talks without pause costs at most $talker_bound_s s more than a silent one: $talker s," \
  "$(awk -v v="$talker" -v g="$talker_bound_s" 'BEGIN { print((v <= g) ? "within goal" : "over goal") }')"
echo "$(nproc) processors, load average $(cut -d' ' -f1-3 /proc/loadavg); $(($(date +%s) - start_time)) s in all"
