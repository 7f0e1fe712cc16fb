# The scenarios on each device. Every case reports one line: its driver,
# its name, pass, fail, cannot (what the driver or QEMU cannot express) or
# known (a fault of the programs that the case found, until it is mended),
# and why.
WORK=/tmp/run
SIM_PID=""
CASE_STARTED=0

# The instrument on the far end $1, with q57sim's further options after it.
start_instrument() {
  far=$1; shift
  q57sim --verbose --device "$far" --log "$WORK/sim.log" "$@" >"$WORK/sim.out" 2>"$WORK/sim.err" &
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
  CASE_STARTED=$(now_cs)
  rm -rf "$WORK"
  mkdir -p "$WORK"
  chmod 777 "$WORK"
  printf 'PULLWAVE=COM1,9600\r\nPUSHWAVE=COM1,9600\r\n' >"$WORK/utilset.txt"
  export UTILSET="$WORK/utilset.txt" UTILCOM1="$1" UTILCOM2="" UTILCOM3="" UTILCOM4=""
  export UTILTRACE="$WORK/trace.txt"
}

# A failed case's trace and the instrument's commentary, on the console.
show_trace() {
  head -c 6000 "$WORK/trace.txt" >/dev/console
  tail -n 20 "$WORK/sim.err" >/dev/console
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
  [ -n "$out" ] && show_trace
  if [ -z "$out" ]; then case_result "$driver" round-trip pass "$(wc -c <"$WORK/ch1.wfm") bytes each way"
  else case_result "$driver" round-trip fail "$out"; fi
}

# Pullwave with no port fixed: the search of the guest's own sysfs finds the
# device; the devices ahead of it in the search are held by other programs
# (each by a q57sim of its own, locked), so the search passes over them.
case_auto() {
  driver=$1 dev=$2 far=$3
  fresh_case ""
  unset UTILCOM1 UTILCOM2 UTILCOM3 UTILCOM4
  printf 'PULLWAVE=AUTO,AUTO\r\n' >"$UTILSET"
  holders=""
  for other in $SEARCH_ORDER; do
    [ "$other" = "$dev" ] && break
    q57sim --device "$other" >/dev/null 2>&1 &
    holders="$holders $!"
  done
  start_instrument "$far" --samples 16 || { case_result "$driver" auto fail "q57sim did not start"; return; }
  cd "$WORK"
  if pullwave CH1 found >pull.txt 2>&1 && grep -q "port $dev\$" trace.txt; then
    case_result "$driver" auto pass "found as $(grep -o 'COM[1-4] port' trace.txt | tail -n 1 | cut -c1-4)"
  else
    show_trace
    case_result "$driver" auto fail "$(tail -n 5 pull.txt | tr '\n' ' ')"
  fi
  cd /
  stop_instrument
  for h in $holders; do kill "$h" 2>/dev/null; wait "$h" 2>/dev/null; done
}

# A plot to a serial plotter at 7 data bits, even parity, 2400 baud: the
# driver must read back the line as set, or plotwave refuses the port and
# says what the driver set. The far end reads the plot at the same line.
case_7e1_plot() {
  driver=$1 dev=$2 far=$3
  fresh_case "$dev"
  printf 'PLOTTER=2,5,1,7,1\r\n' >"$UTILSET"  # COM1, 2400 baud, 7E1
  # A short curve: at 2400 baud a plot takes the line time of its every
  # character.
  cp /vm/plot.wfm "$WORK/plot.wfm"
  # Set on the reader's own open file: a terminal's settings may be reset
  # at its last close.
  { stty 2400 cs7 parenb -parodd raw -echo -ixon clocal; cat; } <"$far" >"$WORK/received" 2>"$WORK/stty.err" &
  reader=$!
  cd "$WORK"
  if plotwave -p plot plot >plot.txt 2>&1 </dev/null; then
    usleep 500000
    tr -d '\r' <plot.plt >expected
    if cmp -s expected received; then case_result "$driver" 7e1-2400 pass "$(wc -c <received) bytes plotted, line read back as set"
    else
      cmp -l expected received 2>&1 | head -n 5 >/dev/console
      head -c 120 received | od -c | head -n 8 >/dev/console
      head -c 120 expected | od -c | head -n 8 >/dev/console
      case_result "$driver" 7e1-2400 fail "plotted $(wc -c <received) of $(wc -c <expected) bytes: $(cmp expected received 2>&1 | head -n 1)"
    fi
  elif grep -q 'the driver set' plot.txt; then
    case_result "$driver" 7e1-2400 pass "refused: $(grep 'the driver set' plot.txt)"
  elif [ "$driver" = generic ] && grep -q 'Serial port not ready' plot.txt; then
    # usbserial's generic driver has no set_termios: serial_set_termios
    # keeps the old line (tty_termios_copy_hw). plotwave refuses it, but
    # without the port's line that says what the driver set: a known fault
    # until it is mended, a pass once the line is there.
    case_result "$driver" 7e1-2400 known "refused as status 212 without the port's line of what the driver set; it holds $(stty <"$dev" | head -n 1)"
  else
    case_result "$driver" 7e1-2400 fail "$(tail -n +3 plot.txt | tr '\n' ' ') the driver holds: $(stty -a <"$dev" | head -n 1)"
  fi
  cd /
  kill "$reader" 2>/dev/null; wait "$reader" 2>/dev/null
}

# Ten pulls in a row by a user of the dialout group, then one by a user in
# no device group, who is told why the port is not his.
case_users() {
  driver=$1 dev=$2 far=$3
  fresh_case "$dev"
  start_instrument "$far" --samples 16 || { case_result "$driver" users fail "q57sim did not start"; return; }
  cd "$WORK"
  good=0
  for run in 1 2 3 4 5 6 7 8 9 10; do
    rm -f "u$run.wfm"
    as_user operator "UTILSET=$UTILSET UTILCOM1=$dev UTILCOM2= UTILCOM3= UTILCOM4= pullwave CH1 u$run" >"u$run.txt" 2>&1 &&
      [ -s "u$run.wfm" ] && good=$((good + 1))
  done
  as_user visitor "UTILSET=$UTILSET UTILCOM1=$dev UTILCOM2= UTILCOM3= UTILCOM4= pullwave CH1 v" >v.txt 2>&1
  visitor_status=$?
  cd /
  stop_instrument
  if [ $good -eq 10 ] && [ $visitor_status -eq 1 ] && grep -q 'permission denied (is the user in the dialout group?)' "$WORK/v.txt"; then
    case_result "$driver" users pass "10 of 10 by operator; visitor: $(grep 'permission denied' "$WORK/v.txt")"
  else
    case_result "$driver" users fail "$good of 10 by operator; visitor status $visitor_status: $(tail -n 2 "$WORK/v.txt" | tr '\n' ' ')"
  fi
}

# The device removed while pullwave receives: the program ends within a
# second of the kernel's seeing the device go (its tty leaving sysfs; under
# software emulation on two processors QEMU itself has taken seconds to
# carry out a removal) with "Connection to instrument lost", leaves no
# output file and nothing else behind; once the device is back, the next
# pull works.
# $4 and $5 are the commands that remove and re-add it, $6 what the device
# is called once back.
case_unplug() {
  driver=$1 dev=$2 far=$3 remove=$4 readd=$5
  fresh_case "$dev"
  start_instrument "$far" --paced || { case_result "$driver" unplug fail "q57sim did not start"; return; }
  cd "$WORK"
  pullwave CH1 cut >cut.txt 2>&1 &
  puller=$!
  wait_for 'grep -q "CURV?" sim.log' 100 && usleep 300000
  gone_file=$WORK.gone
  rm -f "$gone_file"
  (while [ -e "/sys/class/tty/${dev##*/}" ]; do usleep 10000; done; now_cs >"$gone_file") &
  watcher=$!
  removed_at=$(now_cs)
  eval "$remove"
  wait "$puller"
  status=$?
  ended_at=$(now_cs)
  wait_for '[ -s "$gone_file" ]' 100
  kill "$watcher" 2>/dev/null
  gone_at=$(cat "$gone_file" 2>/dev/null || echo "$removed_at")
  took=$(( ended_at - gone_at ))
  [ $took -ge 0 ] || took=0
  left=$(ls -A | grep -v -x -e cut.txt -e sim.log -e sim.out -e sim.err -e trace.txt -e utilset.txt | tr '\n' ' ')
  out=""
  # QEMU may hold an FTDI removal for seconds after the adapter stops
  # passing data: the line then goes quiet before the device goes, and the
  # reply is incomplete (201) before the system can say the device is gone.
  if [ $status -eq 201 ] && [ "$ended_at" -le "$gone_at" ]; then
    grep -q 'Incomplete reply from instrument' cut.txt || out="no incomplete-reply message"
    ended_by="the line went quiet first: status 201"
  else
    [ $status -eq 206 ] || out="status $status: $(tail -n 2 cut.txt | tr '\n' ' ')"
    grep -q 'Connection to instrument lost' cut.txt || out="$out; no lost-connection message"
    ended_by="status 206 $((took * 10)) ms after the device went"
  fi
  [ -z "$left" ] || out="$out; left behind: $left"
  [ $took -le 100 ] || out="$out; ended ${took}0 ms after the device went"
  eval "$readd"
  wait_for '[ -e "$(eval echo $6)" ]' 100 && dev=$(eval echo "$6") && give_device "$dev" dialout
  UTILCOM1=$dev
  usleep 500000
  pullwave CH1 again >again.txt 2>&1 || out="$out; the pull after it was plugged back: $(tail -n 2 again.txt | tr '\n' ' ')"
  cd /
  stop_instrument
  if [ -z "$out" ]; then case_result "$driver" unplug pass "$ended_by ($(( (gone_at - removed_at) * 10 )) ms after the removal was asked), nothing left; the next pull works"
  else show_trace; case_result "$driver" unplug fail "$out"; fi
}

# The cases of one serial device that need no other device idle, in a
# folder of their own so that the devices run side by side ($4 and on: the
# device's unplug case, when it has one).
run_serial_scenarios() {
  WORK=/tmp/run-$1
  case_round_trip "$1" "$2" "$3"
  case_7e1_plot "$1" "$2" "$3"
  case_users "$1" "$2" "$3"
  [ $# -gt 3 ] && case_unplug "$@"
}

run_scenarios() {
  FTDI_DEV=/dev/$(usb_serial_tty ftdi_sio)
  GENERIC_DEV=/dev/$(usb_serial_tty generic)
  ACM_DEV=/dev/$(acm_tty)
  # The order in which the programs' search finds the serial devices.
  SEARCH_ORDER="/dev/ttyS1 $(ls /dev/ttyUSB* | sort) $ACM_DEV"
  # The searches first, one at a time, while no other case holds a device.
  case_auto 16550 /dev/ttyS1 "$UART_FAR"
  case_auto ftdi "$FTDI_DEV" "$FTDI_FAR"
  case_auto cdc-acm "$ACM_DEV" /dev/ttyGS0
  case_auto generic "$GENERIC_DEV" /dev/ttyGS1
  case_result 16550 unplug cannot "QEMU's isa-serial cannot be unplugged (not hot-pluggable), nor the 8250 port built into the kernel unbound without its console"
  run_serial_scenarios 16550 /dev/ttyS1 "$UART_FAR" &
  run_serial_scenarios ftdi "$FTDI_DEV" "$FTDI_FAR" "monitor device_del ftdi; wait_for '[ ! -e $FTDI_DEV ]' 50" \
    "monitor device_add usb-serial,id=ftdi,bus=xhci.0,chardev=ftdi" '/dev/$(usb_serial_tty ftdi_sio)' &
  run_serial_scenarios cdc-acm "$ACM_DEV" /dev/ttyGS0 "unplug_gadget acm" "plug_gadget acm $UDC_ACM" '/dev/$(acm_tty)' &
  run_serial_scenarios generic "$GENERIC_DEV" /dev/ttyGS1 "unplug_gadget generic" "plug_gadget generic $UDC_GENERIC" \
    '/dev/$(usb_serial_tty generic)' &
  wait
  # The printers after the serial devices: a USB unplug or a plot beside
  # the FTDI adapter's removal delays that removal by seconds.
  run_printer_scenarios
  WORK=/tmp/run-usblp
  case_usblp_unplug
}
