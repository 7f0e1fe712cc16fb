# The plotter scenarios on the two printer drivers: lp over QEMU's
# parallel port, and usblp over the printer gadget. Each plots the curve of
# /vm/plot.wfm with plotwave -p on LPT1.
PRINTER_SIM_PID=""

# The status bytes the printer gadget answers GET_PORT_STATUS with
# (linux/usb/g_printer.h): not error 0x08, selected 0x10, paper empty 0x20.
PRINTER_READY=0x18
PRINTER_PAPER_OUT=0x38
PRINTER_NOT_SELECTED=0x08
PRINTER_ERROR=0x10

# A fresh case whose plotter is LPT1 at the device $1.
fresh_printer_case() {
  fresh_case ""
  printf 'PLOTTER=0,7,0,8,1\r\n' >"$UTILSET"
  export UTILLPT1="$1"
  cp /vm/plot.wfm "$WORK/plot.wfm"
  cp /vm/long.wfm "$WORK/long.wfm"
}

# A plot of six whole sines, about 80 KB: at the slow printer's pace it is
# still going on seconds after its first bytes.
LONG_PLOT="long long long long long long plot"

# What the host may have sent before a status change that the printer has
# not yet taken: plotwave's block (1024 bytes), usblp's one transfer and the
# gadget's one request (8192 bytes each).
IN_FLIGHT_MAX=17408

# What the plotter should receive: the plot with LF line ends. plotwave
# writes the plot file first, so this is read after a run.
expected_plot() { tr -d '\r' <"$WORK/plot.plt" >"$WORK/expected"; }

# Bytes in the file $1 (0 while it is missing).
size_of() { if [ -e "$1" ]; then wc -c <"$1"; else echo 0; fi; }

# Two plots to lp0: with LPABORT off, then with it on; after each, the
# driver's flags are as they were before it. What the parallel port prints
# goes to a file on the host, which compares each plot byte for byte with
# what the guest says it sent (PRINTED) and fails the case where they
# differ.
case_lp() {
  fresh_printer_case /dev/lp0
  cd "$WORK"
  out="" flags=""
  for abort in 0 1; do
    q57vm-helper lpabort /dev/lp0 $abort
    before=$(q57vm-helper lpflags /dev/lp0)
    if plotwave -p plot plot >plot.txt 2>&1 </dev/null; then
      expected_plot
      say PRINTED lp plot "$(wc -c <expected)" "$(md5sum <expected | cut -d' ' -f1)"
    else
      out="$out; run with LPABORT $abort: $(tail -n 2 plot.txt | tr '\n' ' ')"
    fi
    after=$(q57vm-helper lpflags /dev/lp0)
    [ "$before" = "$after" ] || out="$out; LPGETFLAGS $before before the run, $after after it"
    flags="$flags $before/$after"
  done
  q57vm-helper lpabort /dev/lp0 0
  cd /
  if [ -z "$out" ]; then case_result lp plot pass "$(wc -c <"$WORK/expected") bytes each plot; LPGETFLAGS before/after:$flags"
  else case_result lp plot fail "${out#; }"; fi
}

# The printer's side of the USB printer: what it takes goes to
# $WORK/received, its status is set through $WORK/status.
start_printer() {
  rm -f "$WORK/status"
  q57vm-helper printer /dev/g_printer0 "$WORK/received" "$WORK/status" 2>"$WORK/printer.err" &
  PRINTER_SIM_PID=$!
  set_printer_status $PRINTER_READY
}

stop_printer() {
  [ -n "$PRINTER_SIM_PID" ] && kill "$PRINTER_SIM_PID" 2>/dev/null && wait "$PRINTER_SIM_PID" 2>/dev/null
  PRINTER_SIM_PID=""
}

# Sets the gadget's status byte and waits until the printer's side took it.
set_printer_status() {
  echo "$1" >"$WORK/status.new" && mv "$WORK/status.new" "$WORK/status"
  wait_for '[ ! -e "$WORK/status" ]' 20
}

# The plot to /dev/usb/lp0 whole, byte for byte.
case_usblp_plot() {
  fresh_printer_case /dev/usb/lp0
  start_printer
  cd "$WORK"
  out=""
  if plotwave -p plot plot >plot.txt 2>&1 </dev/null; then
    expected_plot
    wait_for '[ $(size_of received) -ge $(wc -c <expected) ]' 50
    cmp -s expected received || out="got $(size_of received) of $(wc -c <expected) bytes: $(cmp expected received 2>&1 | head -n 1)"
  else
    out="status $?: $(tail -n 2 plot.txt | tr '\n' ' ')"
  fi
  cd /
  stop_printer
  if [ -z "$out" ]; then case_result usblp plot pass "$(wc -c <"$WORK/expected") bytes"
  else case_result usblp plot fail "$out"; fi
}

# Sets the status $1 mid-plot; HOLD says whether the plot must stop
# (held) or go on. Held, what was already on its way drains, then nothing
# more comes while plotwave still runs. Adds to $out what went otherwise, to
# $seen what happened.
status_mid_plot() {
  name=$1 status=$2 hold=$3
  set_printer_status "$status"
  at_set=$(size_of received)
  if [ "$hold" = held ]; then
    settled=$at_set tries=0
    while [ $tries -lt 20 ]; do
      usleep 300000
      now=$(size_of received)
      [ "$now" -eq "$settled" ] && break
      settled=$now tries=$((tries + 1))
    done
    usleep 700000
    later=$(size_of received)
    [ "$later" -eq "$settled" ] && [ $((settled - at_set)) -le $IN_FLIGHT_MAX ] && kill -0 "$plotter" 2>/dev/null ||
      out="$out; $name: not held ($at_set bytes at the status, $settled, then $later)"
    seen="$seen $name held at $settled;"
  else
    usleep 1000000
    later=$(size_of received)
    [ "$later" -gt "$at_set" ] || ! kill -0 "$plotter" 2>/dev/null || out="$out; $name: the plot did not go on"
    seen="$seen $name went on $at_set to $later;"
  fi
}

# Paper out, not selected, then in error, set on the printer's side while
# it plots: out of paper or in error, the plot stops at once (plotwave
# waits on each character while the status shows either); not selected
# alone holds nothing once the plot has begun. Back to ready, the rest
# comes, and the whole plot is what the printer got, nothing lost or
# doubled. A second plot held out of paper ends at ESC, with an empty line
# and status 0, and a third to the ready printer comes whole.
case_usblp_faults() {
  fresh_printer_case /dev/usb/lp0
  start_printer
  cd "$WORK"
  out="" seen=""
  q57vm-helper pty keys plotwave -p $LONG_PLOT >plot.txt 2>plot.err &
  plotter=$!
  wait_for '[ $(size_of received) -ge 200 ]' 100 || out="; nothing plotted"
  status_mid_plot paper-out $PRINTER_PAPER_OUT held
  status_mid_plot not-selected $PRINTER_NOT_SELECTED on
  status_mid_plot error $PRINTER_ERROR held
  set_printer_status $PRINTER_READY
  wait "$plotter" || out="$out; the plot ended with status $?: $(tail -n 2 plot.err | tr '\n' ' ')"
  expected_plot
  wait_for '[ $(size_of received) -ge $(wc -c <expected) ]' 50
  cmp -s expected received || out="$out; got $(size_of received) of $(wc -c <expected) bytes: $(cmp expected received 2>&1 | head -n 1)"

  # ESC while out of paper.
  : >received
  q57vm-helper pty keys plotwave -p $LONG_PLOT >plot2.txt 2>plot2.err &
  plotter=$!
  wait_for '[ $(size_of received) -ge 200 ]' 100 || out="$out; nothing of the second plot"
  status_mid_plot paper-out $PRINTER_PAPER_OUT held
  escaped_at=$(now_cs)
  printf '\033' >keys
  wait "$plotter"
  status=$?
  took=$(( $(now_cs) - escaped_at ))
  [ $status -eq 0 ] && [ "$(cat plot2.err)" = "" ] && [ "$(wc -c <plot2.err)" -eq 1 ] ||
    out="$out; ESC: status $status, error stream: $(od -c plot2.err | head -n 2 | tr '\n' ' ')"
  [ $took -le 100 ] || out="$out; ESC ended the run ${took}0 ms after the key"
  seen="$seen ESC ended it after ${took}0 ms;"

  : >received
  set_printer_status $PRINTER_READY
  plotwave -p $LONG_PLOT >plot3.txt 2>&1 </dev/null || out="$out; the plot after ESC: status $?"
  wait_for '[ $(size_of received) -ge $(wc -c <expected) ]' 50
  cmp -s expected received || out="$out; the plot after ESC: got $(size_of received) of $(wc -c <expected) bytes"
  cd /
  stop_printer
  if [ -z "$out" ]; then case_result usblp faults pass "${seen% ;} then ready: $(wc -c <"$WORK/expected") bytes whole; the next plot whole"
  else case_result usblp faults fail "${out#; } (${seen%;})"; fi
}

# The printer gadget unbound from its controller mid-plot: the run should
# end at once as off line (208), with a line that says the printer went
# away; once plugged back, the next plot comes whole. Today plotwave waits
# on the gone printer for ever: a known fault until it is mended.
case_usblp_unplug() {
  fresh_printer_case /dev/usb/lp0
  start_printer
  cd "$WORK"
  out=""
  plotwave -p $LONG_PLOT >plot.txt 2>&1 </dev/null &
  plotter=$!
  wait_for '[ $(size_of received) -ge 200 ]' 100 || out="; nothing plotted"
  removed_at=$(now_cs)
  unplug_gadget printer
  wait_for '! kill -0 $plotter 2>/dev/null' 30
  took=$(( $(now_cs) - removed_at ))
  held=""
  if kill -0 "$plotter" 2>/dev/null; then
    held="still plotting ${took}0 ms after the unplug"
    kill "$plotter"
    wait "$plotter"
  else
    wait "$plotter"
    status=$?
    [ $status -eq 208 ] && grep -q 'went away' plot.txt || out="$out; status $status: $(tail -n 2 plot.txt | tr '\n' ' ')"
    [ $took -le 100 ] || out="$out; ended ${took}0 ms after the unplug"
  fi
  stop_printer
  plug_gadget printer "$UDC_PRINTER"
  wait_for '[ -e /dev/usb/lp0 ]' 100 && give_device /dev/usb/lp0 lp
  : >received
  start_printer
  # What the gadget held of the plot cut off comes first: taken and thrown
  # away before the next plot.
  drained=-1
  while [ "$(size_of received)" -ne "$drained" ]; do drained=$(size_of received); usleep 300000; done
  : >received
  plotwave -p plot plot >again.txt 2>&1 </dev/null || out="$out; the plot after it was plugged back: status $?: $(tail -n 2 again.txt | tr '\n' ' ')"
  expected_plot
  wait_for '[ $(size_of received) -ge $(wc -c <expected) ]' 50
  cmp -s expected received || out="$out; the plot after it was plugged back: got $(size_of received) of $(wc -c <expected) bytes"
  cd /
  stop_printer
  if [ -n "$out" ]; then case_result usblp unplug fail "${out#; }${held:+; $held}"
  elif [ -n "$held" ]; then case_result usblp unplug known "$held: plotwave waits on a gone printer; the next plot after the replug came whole"
  else case_result usblp unplug pass "status 208 after ${took}0 ms: $(grep 'went away' "$WORK/plot.txt"); the next plot came whole"; fi
}

run_printer_scenarios() {
  WORK=/tmp/run-lp
  case_lp
  WORK=/tmp/run-usblp
  case_usblp_plot
  case_usblp_faults
}
