#!/usr/bin/env bash
# The guest's whole system in one initramfs: busybox-static as its userland,
# the seven programs with the libraries they load, the kernel's modules the
# scenarios need (with those they depend on, in the order to load them), and
# the guest's scripts.
#   build-initramfs.sh BIN KERNEL_TREE OUT
set -euo pipefail
bin=$1 tree=$2 out=$3
here=$(cd "$(dirname "$0")" && pwd)
programs=(pullwave pushwave gridwave tagwave plotwave setup q57sim)
# The drivers under test and those that make their devices.
wanted=(virtio_pci virtio_console xhci-pci usbserial ftdi_sio parport_pc lp
        configfs libcomposite dummy_hcd usb_f_acm usb_f_serial usb_f_printer cdc-acm usblp)

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
# The guest's root as every user may pass it (mktemp makes it root's alone).
chmod 755 "$root"
mkdir -p "$root"/{bin,usr/bin,lib/modules,etc,vm,proc,sys,dev,tmp}
cp /bin/busybox "$root"/bin/busybox
for p in "${programs[@]}"; do
  cp "$bin/$p" "$root/usr/bin/$p"
  for lib in $(ldd "$bin/$p" | grep -o '/[^ ]*'); do
    mkdir -p "$root$(dirname "$lib")"
    cp -L "$lib" "$root$lib"
  done
done

modules=$(find "$tree"/lib/modules -name '*.ko')
module_file() { grep -m 1 "/$1.ko$" <<<"$modules" || { echo "build-initramfs.sh: no module $1" >&2; exit 1; }; }
loaded=()
add_module() {
  local m=$1 dep
  for dep in "${loaded[@]}"; do [[ $dep == "$m" ]] && return; done
  local file
  file=$(module_file "$m")
  for dep in $(grep -a -o 'depends=[^[:cntrl:]]*' "$file" | head -n 1 | cut -d= -f2 | tr , ' '); do
    add_module "$dep"
  done
  loaded+=("$m")
  cp "$file" "$root/lib/modules/$m.ko"
}
for m in "${wanted[@]}"; do add_module "$m"; done
printf '%s\n' "${loaded[@]}" >"$root"/lib/modules/order

# The scenarios' own helper (lp's flags, the printer gadget's side, a
# terminal to type ESC on), static, as busybox is.
${CC:-cc} -static -O2 -Wall -Wextra -Werror -o "$root"/usr/bin/q57vm-helper "$here"/guest/q57vm-helper.c
cp "$here"/guest/init "$root"/init
cp "$here"/guest/*.sh "$root"/vm/
# The curve that the plotter scenarios plot: the example sine's first 16
# samples (the preamble and settings, the header byte, the count 0010, the
# samples, a trailer byte 00), so that a plot at 2400 baud stays short.
sine=$(cat "$here"/../../examples/sine_ch1.wfm)
printf '%s0010%s00;' "${sine:0:21}" "${sine:25:32}" >"$root"/vm/plot.wfm
# The whole sine, for the USB printer's plots that must still be going on
# while its status changes.
cp "$here"/../../examples/sine_ch1.wfm "$root"/vm/long.wfm
# The users of the scenarios: one in the device groups, one outside them.
cat >"$root"/etc/passwd <<'PASSWD'
root:x:0:0:root:/root:/bin/sh
operator:x:1000:1000:in dialout and lp:/tmp/operator:/bin/sh
visitor:x:1001:1001:in no device group:/tmp/visitor:/bin/sh
PASSWD
cat >"$root"/etc/group <<'GROUP'
root:x:0:
lp:x:7:operator
dialout:x:20:operator
operator:x:1000:
visitor:x:1001:
GROUP
(cd "$root" && find . | cpio -o -H newc --quiet | gzip -1) >"$out"
