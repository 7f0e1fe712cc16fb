#!/usr/bin/env python3
"""The programs under the kernel's own drivers: boots Debian's kernel in
QEMU over the initramfs that build-initramfs.sh made, reads the guest's
results off its console, carries out its requests to QEMU's monitor
(unplugging and plugging back the FTDI adapter), and fails on any failed
case, printing the guest's console.

    run-vm-tests.py KERNEL_TREE INITRAMFS WORK_DIR
"""
import glob
import os
import select
import socket
import subprocess
import sys
import time

BOOT_TIMEOUT_S = 270  # the stage's budget is 5 minutes on 2 cores
MEMORY_MB = 512


def qemu_command(kernel, initramfs, work):
    sock = lambda name: os.path.join(work, name + ".sock")
    return [
        "qemu-system-x86_64", "-accel", "tcg", "-m", str(MEMORY_MB), "-smp", "2",
        "-display", "none", "-no-reboot", "-nodefaults",
        "-kernel", kernel, "-initrd", initramfs,
        "-append", "console=ttyS0 quiet loglevel=3 panic=-1",
        "-monitor", "unix:%s,server=on,wait=off" % sock("monitor"),
        # ttyS0 the console, ttyS1 the 16550 under test: a socket gives its
        # UART DSR, CTS and DCD on.
        "-chardev", "stdio,id=console", "-serial", "chardev:console",
        "-chardev", "socket,id=uart,path=%s,server=on,wait=off" % sock("uart"),
        "-serial", "chardev:uart",
        "-chardev", "socket,id=lpt,path=%s,server=on,wait=off" % sock("lpt"),
        "-parallel", "chardev:lpt",
        "-device", "qemu-xhci,id=xhci",
        "-chardev", "socket,id=ftdi,path=%s,server=on,wait=off" % sock("ftdi"),
        "-device", "usb-serial,id=ftdi,bus=xhci.0,chardev=ftdi",
        # The far ends, inside the guest as virtio consoles, each connected
        # to the socket of its line.
        "-device", "virtio-serial-pci",
        "-chardev", "socket,id=uart-far,path=%s" % sock("uart"),
        "-device", "virtconsole,chardev=uart-far,name=uart",
        "-chardev", "socket,id=ftdi-far,path=%s" % sock("ftdi"),
        "-device", "virtconsole,chardev=ftdi-far,name=ftdi",
        "-chardev", "socket,id=lpt-far,path=%s" % sock("lpt"),
        "-device", "virtconsole,chardev=lpt-far,name=lpt",
    ]


def monitor_command(path, command):
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
        s.connect(path)
        s.settimeout(10)
        reply = b""
        while not reply.endswith(b"(qemu) "):
            reply += s.recv(4096)
        s.sendall(command.encode() + b"\n")
        reply = b""
        while not reply.endswith(b"(qemu) "):
            reply += s.recv(4096)
    return reply.decode(errors="replace")


def main():
    kernel_tree, initramfs, work = sys.argv[1:4]
    kernel = sorted(glob.glob(os.path.join(kernel_tree, "boot", "vmlinuz-*")))[-1]
    os.makedirs(work, exist_ok=True)
    for old in glob.glob(os.path.join(work, "*.sock")):
        os.unlink(old)
    start = time.monotonic()
    qemu = subprocess.Popen(qemu_command(kernel, initramfs, work), stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    console, cases, problems, ended = [], [], [], False
    pending = b""
    while True:
        left = BOOT_TIMEOUT_S - (time.monotonic() - start)
        if left <= 0:
            problems.append("the guest did not finish within %d s" % BOOT_TIMEOUT_S)
            qemu.kill()
            break
        ready, _, _ = select.select([qemu.stdout], [], [], left)
        if not ready:
            continue
        chunk = os.read(qemu.stdout.fileno(), 4096)
        if not chunk:
            break
        pending += chunk
        *lines, pending = pending.split(b"\n")
        for raw in lines:
            line = raw.decode(errors="replace").rstrip("\r")
            console.append(line)
            if not line.startswith("Q57VM "):
                continue
            words = line.split(" ", 2)
            kind, rest = words[1], words[2] if len(words) > 2 else ""
            if kind == "CASE":
                cases.append(rest.split(" ", 3))
                print("  " + rest, flush=True)
            elif kind == "MONITOR":
                reply = monitor_command(os.path.join(work, "monitor.sock"), rest)
                console.append("(host) monitor: %s -> %s" % (rest, reply.strip()))
            elif kind == "FATAL":
                problems.append(rest)
            elif kind == "END":
                ended = True
            elif kind in ("BOOT", "DEVICES", "BENCH"):
                print(line[6:], flush=True)
    qemu.wait()
    elapsed = time.monotonic() - start
    with open(os.path.join(work, "console.txt"), "w") as kept:
        kept.write("\n".join(console) + "\n")
    if not ended and not problems:
        problems.append("the guest stopped before its end (exit status %s)" % qemu.returncode)
    failed = [c for c in cases if len(c) < 3 or c[2] not in ("pass", "cannot", "known")]
    count = lambda result: sum(1 for c in cases if len(c) > 2 and c[2] == result)
    print("vm-test: %d cases, %d failed, %d not expressible, %d known faults, %.0f s" %
          (len(cases), len(failed), count("cannot"), count("known"), elapsed))
    if failed or problems or not cases:
        for p in problems:
            print("vm-test: " + p)
        print("---- the guest's console ----")
        print("\n".join(console))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
