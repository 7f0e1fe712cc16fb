# The bench's measures under each serial driver (the kernel's command line
# holds q57bench): an empty and a full pull of CH1 and push into REF1,
# one driver at a time, against q57sim paced at the line's real pace on the
# far end. Each driver's figures are one line for the host
# (bench/transfer.sh --vm works out the ratios):
#   BENCH DRIVER EMPTY_CHARS FULL_CHARS EMPTY_PULL FULL_PULL EMPTY_PUSH FULL_PUSH
# the characters of the empty and the full reply, then seconds.
BENCH_BAUD=9600

# Runs a command, its output in $WORK/$1.txt; prints the seconds it took,
# or fails with the command's last lines.
timed() {
  name=$1; shift
  started=$(q57vm-helper clock)
  "$@" >"$WORK/$name.txt" 2>&1 || { say FATAL "bench: $* ended with status $?: $(tail -n 2 "$WORK/$name.txt" | tr '\n' ' ')"; return 1; }
  ended=$(q57vm-helper clock)
  awk -v a="$started" -v b="$ended" 'BEGIN { printf "%.3f", b - a }'
}

bench_driver() {
  driver=$1 dev=$2 far=$3
  WORK=/tmp/bench-$driver
  fresh_case "$dev"
  printf 'PULLWAVE=COM1,%s\r\nPUSHWAVE=COM1,%s\r\n' "$BENCH_BAUD" "$BENCH_BAUD" >"$UTILSET"
  # No trace: the bench times the programs as a user runs them.
  unset UTILTRACE
  cd "$WORK"
  figures=""
  for curve in empty full; do
    samples=1024
    [ $curve = empty ] && samples=0
    q57sim --device "$far" --paced --baud "$BENCH_BAUD" --samples $samples >sim.out 2>sim.err &
    SIM_PID=$!
    wait_for '[ -s sim.out ]' 50 || { say FATAL "bench: q57sim did not start on $far: $(cat sim.err)"; return 1; }
    pull=$(timed pull-$curve pullwave CH1 $curve) || return 1
    push=$(timed push-$curve pushwave REF1 $curve) || return 1
    stop_instrument
    figures="$figures $pull $push"
  done
  set -- $figures
  say BENCH "$driver" "$(wc -c <empty.wfm)" "$(wc -c <full.wfm)" "$1" "$3" "$2" "$4"
  cd /
}

run_bench() {
  bench_driver 16550 /dev/ttyS1 "$UART_FAR" &&
    bench_driver ftdi "/dev/$(usb_serial_tty ftdi_sio)" "$FTDI_FAR" &&
    bench_driver cdc-acm "/dev/$(acm_tty)" /dev/ttyGS0 &&
    bench_driver generic "/dev/$(usb_serial_tty generic)" /dev/ttyGS1
}
