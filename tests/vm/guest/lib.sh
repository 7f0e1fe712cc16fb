# What every guest script shares: the lines the host reads, waits, and the
# device files as udev would leave them.

# One line to the host, on the console (the kernel's own lines are kept
# out of it by its log level).
say() { echo "Q57VM $*" >/dev/console; }

# A case's result: `case_result DRIVER SCENARIO pass|fail|cannot DETAIL`,
# with the seconds it took since fresh_case.
case_result() { say CASE "$1" "$2" "$3" "${4:-}" "($(( ($(now_cs) - ${CASE_STARTED:-0}) / 100 )) s)"; }

# Asks the host to give QEMU's monitor a command (device_del, device_add).
monitor() { say MONITOR "$*"; }

# Hundredths of a second since boot.
now_cs() { awk '{ printf "%d", $1 * 100 }' /proc/uptime; }

# Waits up to $2 tenths of a second for the test `$1` to hold.
wait_for() {
  tries=0
  while ! eval "$1"; do
    tries=$((tries + 1))
    [ $tries -ge "$2" ] && return 1
    usleep 100000
  done
}

# As Debian's udev rules leave them: serial ports for the dialout group,
# printers for lp.
give_device() { chgrp "$2" "$1" && chmod 660 "$1"; }

# Runs a command as one of the guest's ordinary users (passwd and group).
as_user() { user=$1; shift; su -s /bin/sh "$user" -c "$*"; }
