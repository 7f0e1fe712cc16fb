# The scenarios on each device. Every case reports one line: its driver,
# its name, pass, fail or cannot (what the driver or QEMU cannot express),
# and why.
WORK=/tmp/run
SIM_PID=""

# The instrument on the far end $1, with q57sim's further options after it.
start_instrument() {
  far=$1; shift
  q57sim --device "$far" --log "$WORK/sim.log" "$@" >"$WORK/sim.out" 2>"$WORK/sim.err" &
  SIM_PID=$!
  wait_for '[ -s "$WORK/sim.out" ]' 50 || { cat "$WORK/sim.err" >/dev/console; return 1; }
}

stop_instrument() {
  [ -n "$SIM_PID" ] && kill "$SIM_PID" 2>/dev/null && wait "$SIM_PID" 2>/dev/null
  SIM_PID=""
}

# A fresh folder for a case, its settings file naming COM1 at 9600 baud
# for both transfers, the port as $1.
fresh_case() {
  rm -rf "$WORK"
  mkdir -p "$WORK"
  chmod 777 "$WORK"
  printf 'PULLWAVE=COM1,9600\r\nPUSHWAVE=COM1,9600\r\n' >"$WORK/utilset.txt"
  export UTILSET="$WORK/utilset.txt" UTILCOM1="$1" UTILCOM2="" UTILCOM3="" UTILCOM4=""
}

# The curve data of a waveform file: everything from its first ":" on.
curve_of() { sed 's/^[^:]*//' "$1"; }

# Pull CH1, push it into REF2, pull REF2 back: the same curve byte for byte.
case_round_trip() {
  driver=$1 dev=$2 far=$3
  fresh_case "$dev"
  start_instrument "$far" || { case_result "$driver" round-trip fail "q57sim did not start"; return; }
  cd "$WORK"
  out=""
  pullwave CH1 ch1 >pull1.txt 2>&1 || out="pull CH1: $(tail -n 2 pull1.txt | tr '\n' ' ')"
  [ -z "$out" ] && { pushwave REF2 ch1 >push.txt 2>&1 || out="push REF2: $(tail -n 2 push.txt | tr '\n' ' ')"; }
  [ -z "$out" ] && { pullwave REF2 ref2 >pull2.txt 2>&1 || out="pull REF2: $(tail -n 2 pull2.txt | tr '\n' ' ')"; }
  if [ -z "$out" ] && [ "$(curve_of ch1.wfm)" != "$(curve_of ref2.wfm)" ]; then out="REF2 differs from CH1"; fi
  [ -z "$out" ] && [ "$(wc -c <ch1.wfm)" -lt 100 ] && out="CH1 too short: $(wc -c <ch1.wfm) bytes"
  stop_instrument
  cd /
  if [ -z "$out" ]; then case_result "$driver" round-trip pass "$(wc -c <"$WORK/ch1.wfm") bytes each way"
  else case_result "$driver" round-trip fail "$out"; fi
}

run_serial_scenarios() {
  case_round_trip "$@"
}

run_scenarios() {
  run_serial_scenarios 16550 /dev/ttyS1 "$UART_FAR"
  run_serial_scenarios ftdi "/dev/$(usb_serial_tty ftdi_sio)" "$FTDI_FAR"
  run_serial_scenarios cdc-acm "/dev/$(acm_tty)" /dev/ttyGS0
  run_serial_scenarios generic "/dev/$(usb_serial_tty generic)" /dev/ttyGS1
}
