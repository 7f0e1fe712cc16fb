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
#     the 1024-sample curve. Goal: at most 1 %;
#   - system calls per character received in a pull of that curve, counted
#     with strace -c (when strace is installed), the busiest calls listed.
# Every run has its error stream on a pseudo-terminal (script(1)), so the
# progress line is drawn as a user at a terminal sees it.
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
cpu_goal=1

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

# Runs a command line on a pseudo-terminal of its own: standard output to
# run.out, the error stream on the terminal.
cat >on-terminal.sh <<'EOF'
#!/usr/bin/env bash
# The command's times go to times.raw, measured inside the terminal, so that
# what script(1) spends copying the screen is not counted.
TIMEFORMAT='%3R %3U %3S'
{ time "$@" >run.out; } 2>times.raw
EOF
chmod +x on-terminal.sh
on_terminal() { script -qec "$(printf '%q ' "$@")" /dev/null >screen.out; }

# Prints "elapsed user system" in seconds for one run of the command, and
# fails when the command does.
measure() {
  local status=0
  on_terminal ./on-terminal.sh "$@" || status=$?
  if [[ $status -ne 0 ]]; then
    echo "transfer.sh: '$*' ended with status $status: $(cat run.out screen.out)" >&2
    exit 1
  fi
  tail -n 1 times.raw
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

# The system calls of one pull, per character of its reply.
syscall_report=""
if command -v strace >/dev/null; then
  on_terminal strace -f -c -o "$work/strace.txt" "$bin/pullwave" CH1 traced ||
    { echo "transfer.sh: the traced pull failed: $(cat screen.out)" >&2; exit 1; }
  grep -q ' characters' screen.out || { echo "transfer.sh: the pull drew no progress line" >&2; exit 1; }
  traced_reply=$(wc -c <traced.wfm)
  # Columns: % time, seconds, usecs/call, calls, [errors,] name.
  syscall_total=$(awk '$NF == "total" { print $4 }' strace.txt)
  syscall_report=$(awk -v chars="$traced_reply" '/^ *[0-9.]+ +[0-9.]+ / && $NF != "total" {
      printf("%s %d %.2f\n", $NF, $4, $4 / chars) }' strace.txt | sort -k2 -n -r | head -6)
fi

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

row() { printf '  %-50s %s\n' "$1" "$2"; }

echo
echo "Handshake (fixed port and rate)"
row "pull of an empty curve ($empty_reply-character reply)" "$empty_elapsed s"
row "less its query ($query_chars x $send_pace_ms ms) and its reply" "$own_exchange s"
row "handshake" "$handshake s   $(verdict "$handshake" "$handshake_goal") ($handshake_goal s)"
echo
echo "Transfer (received characters, 10 bits each)"
row "reply of $full_reply characters, $extra more than the empty one" ""
row "line time of those $extra at $baud baud" "$transfer_line s"
row "1024-sample pull less empty pull" "$transfer s"
row "ratio" "$transfer_ratio   $(verdict "$transfer_ratio" "$transfer_goal") ($transfer_goal)"
row "whole pull; line time of its whole reply" "$full_elapsed s; $(line_seconds "$full_reply") s"
echo
echo "Push of $command_chars characters (a store has no reply: it ends quietly)"
row "elapsed" "$push_elapsed s"
row "handshake + $send_pace_ms ms a character + quiet end" "$push_pace s"
echo
echo "CPU over elapsed time"
row "pull" "$pull_cpu %   $(verdict "$pull_cpu" "$cpu_goal") ($cpu_goal %)"
row "push" "$push_cpu %   $(verdict "$push_cpu" "$cpu_goal") ($cpu_goal %)"

if [[ -n $syscall_report ]]; then
  echo
  echo "System calls of one pull ($traced_reply characters received; strace -c)"
  row "all calls; per character" "$syscall_total; $(calc "$syscall_total / $traced_reply")"
  while read -r name count per; do row "  $name" "$count   ($per a character)"; done <<<"$syscall_report"
fi
