# The devices under test, each driven by the kernel's own driver:
#   16550      QEMU's isa-serial as ttyS1 (8250, built in); its far end is
#              the virtio console named "uart"
#   ftdi       QEMU's usb-serial (an FT232) on xHCI, ftdi_sio; far end the
#              virtio console "ftdi"
#   cdc-acm    an ACM gadget function on dummy_hcd's first controller;
#              far end the gadget's ttyGS0
#   generic    a generic serial gadget function on the second, bound to
#              usbserial's generic driver by its vendor and product id;
#              far end the gadget's ttyGS1
#   lp         QEMU's isa-parallel, parport_pc and lp; what it prints goes
#              to a file on the host (run-vm-tests.py compares it)
#   usblp      a printer gadget function on the third controller; what it
#              prints comes out of /dev/g_printer0
GADGETS=/sys/kernel/config/usb_gadget
GENERIC_VENDOR=0x1d6b
GENERIC_PRODUCT=0x0105
ACM_PRODUCT=0x0104
PRINTER_PRODUCT=0x0106

load_drivers() {
  # In dependency order, as the host's build listed them; usbserial's
  # generic driver takes the generic gadget's ids.
  while read -r module; do
    case $module in
      usbserial) params="vendor=$GENERIC_VENDOR product=$GENERIC_PRODUCT" ;;
      dummy_hcd) params="num=3" ;;
      *) params="" ;;
    esac
    insmod "/lib/modules/$module.ko" $params || { say FATAL "insmod $module failed"; return 1; }
  done </lib/modules/order
  mount -t configfs configfs /sys/kernel/config
}

# A gadget on the device controller $2 with the function $3 ($1 its name).
make_gadget() {
  g=$GADGETS/$1
  mkdir -p "$g/strings/0x409" "$g/configs/c.1" "$g/functions/$3"
  echo "$GENERIC_VENDOR" >"$g/idVendor"
  echo "$4" >"$g/idProduct"
  echo "Q57 test $1" >"$g/strings/0x409/product"
  echo "q57vm-$1" >"$g/strings/0x409/serialnumber"
  [ "$3" = printer.usb0 ] && echo "MFG:Q57;MDL:Test plotter;CMD:HPGL;" >"$g/functions/$3/pnp_string"
  # One receive request (f_printer.c, q_len): what the host has sent and
  # the printer not yet taken is then one request and usblp's one transfer.
  [ "$3" = printer.usb0 ] && echo 1 >"$g/functions/$3/q_len"
  ln -s "$g/functions/$3" "$g/configs/c.1/"
  echo "$2" >"$g/UDC"
}

# Unplugs and plugs a gadget back by unbinding it from its controller.
unplug_gadget() { echo "" >"$GADGETS/$1/UDC"; }
plug_gadget() { echo "$2" >"$GADGETS/$1/UDC"; }

# The terminal of the virtio console named $1: the consoles are hvc0, hvc1
# ... in the order of their ports (their vport files do not open).
virtio_console() {
  for port in /sys/class/virtio-ports/*; do
    [ "$(cat "$port/name" 2>/dev/null)" = "$1" ] && { echo "/dev/hvc${port##*p}"; return; }
  done
}

# The tty that the usb-serial driver $1 made, e.g. ttyUSB0.
usb_serial_tty() { ls "/sys/bus/usb-serial/drivers/$1" 2>/dev/null | grep '^ttyUSB' | head -n 1; }

# The ttyACM device of cdc-acm.
acm_tty() { ls /sys/class/tty 2>/dev/null | grep '^ttyACM' | head -n 1; }

make_devices() {
  udcs=$(ls /sys/class/udc)
  set -- $udcs
  UDC_ACM=$1 UDC_GENERIC=$2 UDC_PRINTER=$3
  make_gadget acm "$UDC_ACM" acm.usb0 "$ACM_PRODUCT"
  make_gadget generic "$UDC_GENERIC" gser.usb0 "$GENERIC_PRODUCT"
  make_gadget printer "$UDC_PRINTER" printer.usb0 "$PRINTER_PRODUCT"
  wait_for '[ -n "$(acm_tty)" ] && [ -n "$(usb_serial_tty generic)" ] && [ -n "$(usb_serial_tty ftdi_sio)" ] && [ -e /dev/usb/lp0 ] && [ -e /dev/lp0 ]' 100 ||
    { say FATAL "devices missing: $(ls /dev | tr '\n' ' ')"; return 1; }
  UART_FAR=$(virtio_console uart)
  FTDI_FAR=$(virtio_console ftdi)
  for dev in /dev/ttyS1 /dev/ttyUSB* /dev/ttyACM*; do give_device "$dev" dialout; done
  give_device /dev/lp0 lp
  give_device /dev/usb/lp0 lp
  say DEVICES "ttyS1 $(usb_serial_tty ftdi_sio) $(usb_serial_tty generic) $(acm_tty) lp0 usb/lp0; far ends $UART_FAR $FTDI_FAR ttyGS0 ttyGS1"
}
