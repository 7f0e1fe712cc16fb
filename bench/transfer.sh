#!/usr/bin/env bash
# What a transfer costs against the simulated instrument, paced at 9600 baud
# (10 bits per character), with a fixed port and rate:
#   - the handshake: a pull of an empty curve (q57sim --samples 0), less the
#     time of its own query and reply;
#   - the transfer: a pull of a 1024-sample curve less the pull of the empty
#     one, against the line time of the characters that make the difference
#     (received characters only; the query is the same in both). Goal: within
#     5 % of the line time;
#   - CPU time (user + system) over elapsed time of a pull and of a push of
#     the 1024-sample curve. Goal: under 2 %.
#
#   bench/transfer.sh [directory of the built programs]   (default: build/default/bin)
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
bin=$(cd "${1:-$here/build/default/bin}" && pwd)
baud=9600
runs=3
send_pace_ms=3     # the link waits this long before every character it sends
quiet_end_ms=500   # 5000 idle passes: how an exchange without a reply ends
handshake_goal=0.8
transfer_goal=1.05
cpu_goal=2

for program in pullwave pushwave q57sim; do
  [[ -x $bin/$program ]] || { echo "transfer.sh: $bin/$program is not built" >&2; exit 1; }
done

work=$(mktemp -d)
sim_pid=""
stop_sim() {
  if [[ -n $sim_pid ]]; then
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
    sim_pid=""
  fi
}
trap 'stop_sim; rm -rf "$work"' EXIT
cd "$work"

# No real port of this machine is touched: COM1 is the simulator.
export UTILCOM1="" UTILCOM2="" UTILCOM3="" UTILCOM4="" UTILLPT1="" UTILLPT2=""
export UTILSET="$work/utilset.txt"
printf 'PULLWAVE=COM1,%s\r\nPUSHWAVE=COM1,%s\r\n' "$baud" "$baud" >"$UTILSET"

start_sim() {
  "$bin/q57sim" --paced --baud "$baud" "$@" >sim.out 2>sim.err &
  sim_pid=$!
  for _ in $(seq 200); do
    [[ -s sim.out ]] && break
    sleep 0.05
  done
  [[ -s sim.out ]] || { echo "transfer.sh: q57sim did not start: $(cat sim.err)" >&2; exit 1; }
  UTILCOM1=$(head -n 1 sim.out)
}

# Prints "elapsed user system" in seconds for one run of the command, and
# fails when the command does.
measure() {
  local TIMEFORMAT='%3R %3U %3S' status=0 times
  times=$( { time "$@" >run.out 2>&1 || status=$?; } 2>&1 )
  if [[ $status -ne 0 ]]; then
    echo "transfer.sh: '$*' ended with status $status: $(cat run.out)" >&2
    exit 1
  fi
  echo "$times"
}

calc() { awk "BEGIN { printf(\"%.3f\", $1) }"; }
mean() { awk '{ s += $1 } END { printf("%.3f", s / NR) }'; }
line_seconds() { calc "$1 * 10 / $baud"; }

# Runs the command $runs times; prints one line per run and leaves the mean
# elapsed, user and system seconds in $elapsed, $user and $system.
repeat() {
  local label=$1
  shift
  : >times.txt
  for ((i = 1; i <= runs; i++)); do
    measure "$@" >>times.txt
  done
  elapsed=$(cut -d' ' -f1 times.txt | mean)
  user=$(cut -d' ' -f2 times.txt | mean)
  system=$(cut -d' ' -f3 times.txt | mean)
  printf '%-32s' "$label"
  while read -r e u s; do printf ' %7s' "$e"; done <times.txt
  printf '   mean %6s s  (user %s s, system %s s)\n' "$elapsed" "$user" "$system"
}

cpu_percent() { calc "($user + $system) * 100 / $elapsed"; }
verdict() { awk -v v="$1" -v g="$2" 'BEGIN { print((v <= g) ? "within goal" : "over goal") }'; }

echo "q57sim --paced --baud $baud, PULLWAVE=COM1,$baud, $runs runs each (elapsed seconds)"
echo

# The handshake, from a pull whose reply is almost empty.
start_sim --samples 0
repeat "pull, empty curve" "$bin/pullwave" CH1 empty
stop_sim
empty_reply=$(wc -c <empty.wfm)
query_chars=10   # CURV? CH1;
empty_elapsed=$elapsed
own_exchange=$(calc "$query_chars * $send_pace_ms / 1000 + $empty_reply * 10 / $baud")
handshake=$(calc "$empty_elapsed - $own_exchange")

# The full pull, and its CPU share.
start_sim
repeat "pull, 1024 samples" "$bin/pullwave" CH1 full
full_reply=$(wc -c <full.wfm)
full_elapsed=$elapsed
pull_cpu=$(cpu_percent)

# The push of that curve into a reference memory.
repeat "push, 1024 samples" "$bin/pushwave" REF1 full
stop_sim
push_elapsed=$elapsed
push_cpu=$(cpu_percent)
command_chars=$((full_reply + 1))   # CURV REF1 is one letter longer than CURV CH1

extra=$((full_reply - empty_reply))
transfer=$(calc "$full_elapsed - $empty_elapsed")
transfer_line=$(line_seconds "$extra")
transfer_ratio=$(calc "$transfer / $transfer_line")
push_pace=$(calc "$handshake + $command_chars * $send_pace_ms / 1000 + $quiet_end_ms / 1000")

echo
printf 'Handshake (fixed port and rate)\n'
printf '  pull of an empty curve (%d-character reply)    %s s\n' "$empty_reply" "$empty_elapsed"
printf '  less its query (%d x %d ms) and its reply       %s s\n' "$query_chars" "$send_pace_ms" "$own_exchange"
printf '  handshake                                       %s s   %s (%s s)\n' "$handshake" \
  "$(verdict "$handshake" "$handshake_goal")" "$handshake_goal"
echo
printf 'Transfer\n'
printf '  reply of %d characters; %d more than the empty curve\n' "$full_reply" "$extra"
printf '  line time of those %d at %d baud              %s s\n' "$extra" "$baud" "$transfer_line"
printf '  elapsed, 1024-sample pull less empty pull       %s s\n' "$transfer"
printf '  ratio                                           %s   %s (%s)\n' "$transfer_ratio" \
  "$(verdict "$transfer_ratio" "$transfer_goal")" "$transfer_goal"
printf '  whole pull: %s s; line time of the whole reply %s s\n' "$full_elapsed" "$(line_seconds "$full_reply")"
echo
printf 'Push of %d characters (the store has no reply, so it ends quietly)\n' "$command_chars"
printf '  elapsed                                         %s s\n' "$push_elapsed"
printf '  handshake + %d ms a character + quiet end         %s s\n' "$send_pace_ms" "$push_pace"
echo
printf 'CPU over elapsed time\n'
printf '  pull  %s %%   %s (%s %%)\n' "$pull_cpu" "$(verdict "$pull_cpu" "$cpu_goal")" "$cpu_goal"
printf '  push  %s %%   %s (%s %%)\n' "$push_cpu" "$(verdict "$push_cpu" "$cpu_goal")" "$cpu_goal"
