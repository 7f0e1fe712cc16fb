#!/usr/bin/env bash
# What a transfer costs against the simulated instrument, paced at 9600 baud
# (10 bits a character), with a fixed port and rate, over the bare
# pseudo-terminal and over each driver of the hardware model
# (tests/support/hw_model/uart_profiles.cpp), which the end-to-end tests
# load beneath the programs in the same way (LD_PRELOAD):
#   - the pull: a pull of a 1024-sample curve less a pull of an empty one
#     (q57sim --samples 0), against the line time of the characters that
#     make the difference (the query is the same in both). Goal: within
#     1.05 times the line time;
#   - the push: a push of that curve less a push of the empty one, against
#     the link's pace for the characters that make the difference: one
#     every 3 ms or every character time, whichever is longer (the pause
#     runs while the character before is on the line). Goal: within 1.05
#     times that;
#   - over the bare pseudo-terminal: the handshake (the pull of the empty
#     curve less the time of its own query, paced and on the line, and of
#     its reply), the CPU time (user + system) over elapsed time of the
#     1024-sample pull and push (goal: at most 1 %), and the system calls
#     per character received in a pull, counted with strace -c (when
#     strace is installed).
# Every run has its error stream on a pseudo-terminal (script(1)), so the
# progress line is drawn as a user at a terminal sees it.
#
#   bench/transfer.sh [directory of the built programs [the model's library]]
#   (defaults: build/default/bin, and tests/support/libq57_hw_model.so of
#   the same build)
#   RUNS=n: each run made n times, the mean taken (default 1).
#
#   bench/transfer.sh --vm [directory of the built programs]
#   the same pull and push ratios under the kernel's own serial drivers, in
#   the virtual machine of make vm-test (tests/vm/run.sh with VM_BENCH=1):
#   the guest times an empty and a full pull and push on each driver, one
#   driver at a time, against q57sim --device --paced on the line's far end.
#   The guest runs under software emulation, which slows it: the figures
#   are reported, not held to the goal.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)

# Prints the table's head and one row: the line time of the characters
# that make the difference, the time they took, and so on for the push.
# vm_row DRIVER EMPTY_CHARS FULL_CHARS EMPTY_PULL FULL_PULL EMPTY_PUSH FULL_PUSH
vm_row() {
  awk -v profile="$1" -v empty="$2" -v full="$3" -v epull="$4" -v fpull="$5" -v epush="$6" -v fpush="$7" \
    -v baud=9600 -v bits=10 -v pace=3 'BEGIN {
      extra = full - empty; char_ms = bits * 1000 / baud
      line = extra * bits / baud; step = (pace > char_ms) ? pace : char_ms; target = extra * step / 1000
      printf("  %-8s %5d %9.3f %9.3f %7.3f   %9.3f %9.3f %7.3f\n", profile, extra, line, fpull - epull,
             (fpull - epull) / line, target, fpush - epush, (fpush - epush) / target) }'
}

if [[ ${1:-} == --vm ]]; then
  bin=$(cd "${2:-$here/build/default/bin}" && pwd)
  log=$(mktemp)
  trap 'rm -f "$log"' EXIT
  started=$(date +%s)
  status=0
  VM_BENCH=1 "$here"/tests/vm/run.sh "$bin" >"$log" 2>&1 || status=$?
  if [[ $status -ne 0 ]] || ! grep -q '^BENCH ' "$log"; then
    grep -q 'skipped' "$log" && { cat "$log"; exit 0; }
    echo "transfer.sh: the virtual machine's bench failed (status $status):" >&2
    cat "$log" >&2
    exit 1
  fi
  echo "Under the kernel's own drivers in the virtual machine ($(grep -m 1 '^vm-test: Debian' "$log" | cut -d' ' -f2-)):"
  echo "q57sim --device --paced --baud 9600 on the far end, PULLWAVE=COM1,9600, one run of each;" \
    "$(nproc) processors, $(($(date +%s) - started)) s in all. Software emulation slows the guest:"
  echo "the figures are reported, not held to the goal."
  echo
  echo "The curve of 1024 samples less the empty one, pulled, then pushed at one character every"
  echo "max(3 ms, the character's line time)"
  echo
  printf '  %-8s %5s %9s %9s %7s   %9s %9s %7s\n' driver chars "line s" "pull s" ratio "pace s" "push s" ratio
  while read -r _ driver empty full epull fpull epush fpush; do
    vm_row "$driver" "$empty" "$full" "$epull" "$fpull" "$epush" "$fpush"
  done < <(grep '^BENCH ' "$log")
  exit 0
fi
bin=$(cd "${1:-$here/build/default/bin}" && pwd)
model=${2:-$bin/../tests/support/libq57_hw_model.so}
baud=9600
char_bits=10
runs=${RUNS:-1}
send_pace_ms=3     # the link sends a character every 3 ms, or every character time if longer
quiet_end_ms=500   # 5000 idle passes: how an exchange without a reply ends
query_chars=10     # CURV? CH1;
handshake_goal=0.8
transfer_goal=1.05
cpu_goal=1
# "pty": no model, the pseudo-terminal alone.
profiles=(pty 16550 generic ftdi cp210x cdc-acm)

for program in pullwave pushwave q57sim; do
  [[ -x $bin/$program ]] || { echo "transfer.sh: $bin/$program is not built" >&2; exit 1; }
done
[[ -f $model ]] || { echo "transfer.sh: the hardware model $model is not built" >&2; exit 1; }
model=$(cd "$(dirname "$model")" && pwd)/$(basename "$model")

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
  rm -f sim.out
  "$bin/q57sim" --paced --baud "$baud" "$@" >sim.out 2>sim.err &
  sim_pid=$!
  for _ in $(seq 200); do
    [[ -s sim.out ]] && break
    sleep 0.05
  done
  [[ -s sim.out ]] || { echo "transfer.sh: q57sim did not start: $(cat sim.err)" >&2; exit 1; }
  UTILCOM1=$(head -n 1 sim.out)
}

# The model's script for a profile: the simulator's terminal as its UART.
model_script() { printf 'uart %s\nprofile %s\n' "$UTILCOM1" "$1" >model.txt; }

# Runs a command line on a pseudo-terminal of its own: standard output to
# run.out, the error stream on the terminal. The model, when asked for, is
# loaded beneath the program alone, inside the terminal.
cat >on-terminal.sh <<'EOF'
#!/usr/bin/env bash
# The command's times go to times.raw, measured inside the terminal, so that
# what script(1) spends copying the screen is not counted.
TIMEFORMAT='%3R %3U %3S'
{ time env ${MODEL_ENV:+"LD_PRELOAD=$MODEL_LIBRARY" "Q57_HW_MODEL=$MODEL_ENV"} "$@" >run.out; } 2>times.raw
EOF
chmod +x on-terminal.sh
on_terminal() { script -qec "$(printf '%q ' "$@")" /dev/null >screen.out; }

# Prints "elapsed user system" in seconds for one run of the command over
# the profile, and fails when the command does.
measure() {
  local profile=$1 status=0
  shift
  if [[ $profile == pty ]]; then
    export MODEL_ENV=""
  else
    model_script "$profile"
    export MODEL_ENV="$work/model.txt" MODEL_LIBRARY="$model"
  fi
  on_terminal ./on-terminal.sh "$@" || status=$?
  if [[ $status -ne 0 ]]; then
    echo "transfer.sh: '$*' over $profile ended with status $status: $(cat run.out screen.out)" >&2
    exit 1
  fi
  tail -n 1 times.raw
}

calc() { awk "BEGIN { printf(\"%.3f\", $1) }"; }
mean() { awk '{ s += $1 } END { printf("%.3f", s / NR) }'; }
verdict() { awk -v v="$1" -v g="$2" 'BEGIN { print((v <= g) ? "within goal" : "over goal") }'; }

# Runs the command $runs times over the profile; leaves the mean elapsed,
# user and system seconds in the variables named <name>_elapsed,
# <name>_user and <name>_system.
repeat() {
  local name=$1 profile=$2
  shift 2
  : >times.txt
  for ((i = 1; i <= runs; i++)); do measure "$profile" "$@" >>times.txt; done
  printf -v "${name}_elapsed" '%s' "$(cut -d' ' -f1 times.txt | mean)"
  printf -v "${name}_user" '%s' "$(cut -d' ' -f2 times.txt | mean)"
  printf -v "${name}_system" '%s' "$(cut -d' ' -f3 times.txt | mean)"
}

key() { printf '%s' "${1//-/_}"; }

start_time=$(date +%s)
load_before=$(cut -d' ' -f1-3 /proc/loadavg)

# The empty curve over every profile, then the whole one.
start_sim --samples 0
for profile in "${profiles[@]}"; do
  repeat "empty_pull_$(key "$profile")" "$profile" "$bin/pullwave" CH1 empty
  repeat "empty_push_$(key "$profile")" "$profile" "$bin/pushwave" REF1 empty
done
stop_sim
empty_reply=$(wc -c <empty.wfm)

start_sim
for profile in "${profiles[@]}"; do
  repeat "full_pull_$(key "$profile")" "$profile" "$bin/pullwave" CH1 full
  repeat "full_push_$(key "$profile")" "$profile" "$bin/pushwave" REF1 full
done
full_reply=$(wc -c <full.wfm)

# The system calls of one pull over the bare terminal, per character of its
# reply.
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
stop_sim
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

# The characters that make the difference, both ways: the full reply less
# the empty one, and so the store of the full curve less that of the empty
# one (each one letter longer, REF1 for CH1).
extra=$((full_reply - empty_reply))
char_ms=$(calc "$char_bits * 1000 / $baud")
line_s=$(calc "$extra * $char_bits / $baud")
pace_ms=$(awk -v p="$send_pace_ms" -v c="$char_ms" 'BEGIN { printf("%.3f", p > c ? p : c) }')
push_target_s=$(calc "$extra * $pace_ms / 1000")

echo "q57sim --paced --baud $baud, PULLWAVE=COM1,$baud; $runs run(s) of each; $(nproc) processors," \
  "load average $load_before before, $load_after after; $(($(date +%s) - start_time)) s in all"
echo
echo "The curve of 1024 samples less the empty one: $extra characters, $char_ms ms each on the line"
echo "  pull: line time $line_s s"
echo "  push: the link's pace, one every $pace_ms ms = $push_target_s s"
echo
printf '  %-8s %9s %9s %7s   %9s %9s %7s\n' profile "line s" "pull s" ratio "pace s" "push s" ratio
misses=()
for profile in "${profiles[@]}"; do
  k=$(key "$profile")
  pull_v="full_pull_${k}_elapsed" pull_e="empty_pull_${k}_elapsed"
  push_v="full_push_${k}_elapsed" push_e="empty_push_${k}_elapsed"
  pull_s=$(calc "${!pull_v} - ${!pull_e}")
  push_s=$(calc "${!push_v} - ${!push_e}")
  pull_ratio=$(calc "$pull_s / $line_s")
  push_ratio=$(calc "$push_s / $push_target_s")
  mark=""
  [[ $(verdict "$pull_ratio" "$transfer_goal") == "over goal" ]] && mark+=" pull" && misses+=("$profile pull")
  [[ $(verdict "$push_ratio" "$transfer_goal") == "over goal" ]] && mark+=" push" && misses+=("$profile push")
  printf '  %-8s %9s %9s %7s   %9s %9s %7s%s\n' "$profile" "$line_s" "$pull_s" "$pull_ratio" \
    "$push_target_s" "$push_s" "$push_ratio" "${mark:+   over goal:$mark}"
done
echo "  goal: each ratio at most $transfer_goal${misses[*]:+; over it: ${misses[*]}}"

row() { printf '  %-50s %s\n' "$1" "$2"; }
cpu_percent() { calc "($1 + $2) * 100 / $3"; }
# The query goes out at the link's pace, its last character then on the
# line, and its reply comes back on the line.
own_exchange=$(calc "$query_chars * $pace_ms / 1000 + $char_bits / $baud + $empty_reply * $char_bits / $baud")
handshake=$(calc "$empty_pull_pty_elapsed - $own_exchange")
pull_cpu=$(cpu_percent "$full_pull_pty_user" "$full_pull_pty_system" "$full_pull_pty_elapsed")
push_cpu=$(cpu_percent "$full_push_pty_user" "$full_push_pty_system" "$full_push_pty_elapsed")

echo
echo "Over the bare pseudo-terminal"
row "pull of an empty curve ($empty_reply-character reply)" "$empty_pull_pty_elapsed s"
row "less its query ($query_chars x $pace_ms ms) and its reply" "$own_exchange s"
row "handshake" "$handshake s   $(verdict "$handshake" "$handshake_goal") ($handshake_goal s)"
row "whole pull; line time of its whole reply" \
  "$full_pull_pty_elapsed s; $(calc "$full_reply * $char_bits / $baud") s"
row "whole push; a store has no reply: it ends quietly" \
  "$full_push_pty_elapsed s (of which the quiet end $(calc "$quiet_end_ms / 1000") s)"
row "CPU over elapsed time, pull" "$pull_cpu %   $(verdict "$pull_cpu" "$cpu_goal") ($cpu_goal %)"
row "CPU over elapsed time, push" "$push_cpu %   $(verdict "$push_cpu" "$cpu_goal") ($cpu_goal %)"

if [[ -n $syscall_report ]]; then
  echo
  echo "System calls of one pull ($traced_reply characters received; strace -c)"
  row "all calls; per character" "$syscall_total; $(calc "$syscall_total / $traced_reply")"
  while read -r name count per; do row "  $name" "$count   ($per a character)"; done <<<"$syscall_report"
fi
