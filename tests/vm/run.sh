#!/usr/bin/env bash
# make vm-test: the programs under the kernel's own serial and printer
# drivers, in a virtual machine (tests/vm/run-vm-tests.py says how).
#   tests/vm/run.sh [directory of the built programs]   (build/default/bin)
#   VM_BENCH=1: the guest times the transfers instead of running the
#   scenarios (bench/transfer.sh --vm), in build/vm/bench.
# Without QEMU or busybox-static the stage is skipped with the reason; under
# CI (CI=true) that is a failure, since CI installs them.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
bin=$(cd "${1:-$here/build/default/bin}" && pwd)
work=$here/build/vm
missing=""
command -v qemu-system-x86_64 >/dev/null || missing="qemu-system-x86_64 (package qemu-system-x86)"
# The static busybox has insmod among its commands; the dynamic one has not.
applets=$(/bin/busybox --list 2>/dev/null || true)
grep -qx insmod <<<"$applets" || missing="${missing:+$missing, }/bin/busybox with insmod (package busybox-static)"
if [[ -n $missing ]]; then
  if [[ ${CI:-} == true ]]; then
    echo "vm-test: FAILED: not installed: $missing (scripts/install-deps.sh installs it)" >&2
    exit 1
  fi
  echo "vm-test: skipped: not installed: $missing (scripts/install-deps.sh installs it)"
  exit 0
fi
kernel=$("$here"/tests/vm/fetch-kernel.sh "$work/kernel")
echo "vm-test: Debian's kernel $(basename "$kernel"), QEMU $(qemu-system-x86_64 --version | head -n 1 | awk '{print $4}')"
run=$work/run mode=()
[[ ${VM_BENCH:-} == 1 ]] && run=$work/bench mode=(--bench)
mkdir -p "$run"
"$here"/tests/vm/build-initramfs.sh "$bin" "$kernel" "$run/initramfs.gz"
exec "$here"/tests/vm/run-vm-tests.py "$kernel" "$run/initramfs.gz" "$run" "${mode[@]}"
