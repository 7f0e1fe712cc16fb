#!/usr/bin/env python3
"""The programs under the kernel's own drivers: boots Debian's kernel in
QEMU over the initramfs that build-initramfs.sh made, reads the guest's
results off its console, carries out its requests to QEMU's monitor
(unplugging and plugging back the FTDI adapter), checks what the parallel
port printed, and fails on any failed case, printing the guest's console.
With --bench the guest times the transfers instead (its BENCH lines, for
bench/transfer.sh --vm).

    run-vm-tests.py KERNEL_TREE INITRAMFS WORK_DIR [--bench]
"""
import glob
import hashlib
import os
import select
import socket
import subprocess
import sys
import threading
import time

BOOT_TIMEOUT_S = 270  # the stage's budget is 5 minutes on 2 cores
MEMORY_MB = 512


def qemu_command(kernel, initramfs, work, bench):
    sock = lambda name: os.path.join(work, name + ".sock")
    return [
        "qemu-system-x86_64", "-accel", "tcg", "-m", str(MEMORY_MB), "-smp", "2",
        "-display", "none", "-no-reboot", "-nodefaults",
        "-kernel", kernel, "-initrd", initramfs,
        "-append", "console=ttyS0 quiet loglevel=3 panic=-1" + (" q57bench" if bench else ""),
        "-monitor", "unix:%s,server=on,wait=off" % sock("monitor"),
        # ttyS0 the console, ttyS1 the 16550 under test: a socket gives its
        # UART DSR, CTS and DCD on.
        "-chardev", "stdio,id=console", "-serial", "chardev:console",
        "-chardev", "socket,id=uart,path=%s,server=on,wait=off" % sock("uart"),
        "-serial", "chardev:uart",
        # What the parallel port prints goes to a file, which the host
        # compares (check_printed). The port writes each byte with the
        # emulator's lock held, waiting while its backend is full: into a
        # socket whose far end is a console of the same guest, a full socket
        # waits on the guest, which cannot run while the lock is held.
        "-chardev", "file,id=lpt,path=%s" % os.path.join(work, "lpt.out"),
        "-parallel", "chardev:lpt",
        "-device", "qemu-xhci,id=xhci",
        "-chardev", "socket,id=ftdi,path=%s,server=on,wait=off" % sock("ftdi"),
        "-device", "usb-serial,id=ftdi,bus=xhci.0,chardev=ftdi",
        # The far ends, inside the guest as virtio consoles, each connected
        # to the socket of its line.
        # The FTDI adapter writes each packet to its socket waiting while
        # the socket is full, with the emulator's lock held: its far end is
        # a socket of its own, and the host carries the bytes between the
        # two (Relay), so that the adapter never waits on the guest.
        "-device", "virtio-serial-pci",
        "-chardev", "socket,id=uart-far,path=%s" % sock("uart"),
        "-device", "virtconsole,chardev=uart-far,name=uart",
        "-chardev", "socket,id=ftdi-far,path=%s,server=on,wait=off" % sock("ftdi-far"),
        "-device", "virtconsole,chardev=ftdi-far,name=ftdi",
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


class Relay:
    """The bytes between two of QEMU's server sockets, both ways, held here
    for as long as the side they go to does not take them; in a thread of
    its own, so that they go on while the host waits on QEMU's monitor."""

    def __init__(self, path_a, path_b):
        self.ends = [self._connect(path_a), self._connect(path_b)]
        self.held = [b"", b""]  # what waits to go to end 0, to end 1
        self.open = [True, True]  # an end QEMU has closed is not read

    @staticmethod
    def _connect(path):
        for _ in range(100):
            try:
                end = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                end.connect(path)
                end.setblocking(False)
                return end
            except OSError:
                end.close()
                time.sleep(0.1)
        raise RuntimeError("no socket %s" % path)

    def readers(self):
        return [end for end, live in zip(self.ends, self.open) if live]

    def writers(self):
        return [end for end, held, live in zip(self.ends, self.held, self.open) if held and live]

    def serve(self, readable, writable):
        for i, end in enumerate(self.ends):
            try:
                if end in readable:
                    got = end.recv(65536)
                    self.held[1 - i] += got
                    self.open[i] = bool(got)
                if end in writable and self.held[i]:
                    self.held[i] = self.held[i][end.send(self.held[i]):]
            except BlockingIOError:
                pass
            except OSError:
                self.open[i] = False

    def run(self):
        while any(self.open):
            readable, writable, _ = select.select(self.readers(), self.writers(), [], 0.5)
            self.serve(readable, writable)


def check_printed(path, offset, size, digest):
    """What the parallel port printed from offset on, size bytes, against
    the MD5 digest of what the guest sent; None when it matches, else what
    differs. The bytes are written as the port takes them, before the guest
    says what it sent; a moment is allowed all the same."""
    for _ in range(20):
        with open(path, "rb") as printed:
            printed.seek(offset)
            got = printed.read(size)
        if len(got) == size:
            break
        time.sleep(0.1)
    if len(got) != size:
        return "the port printed %d of %d bytes" % (len(got), size)
    if hashlib.md5(got).hexdigest() != digest:
        return "the %d bytes printed differ from those sent" % size
    return None


def main():
    kernel_tree, initramfs, work = sys.argv[1:4]
    bench = "--bench" in sys.argv[4:]
    kernel = sorted(glob.glob(os.path.join(kernel_tree, "boot", "vmlinuz-*")))[-1]
    os.makedirs(work, exist_ok=True)
    for old in glob.glob(os.path.join(work, "*.sock")):
        os.unlink(old)
    start = time.monotonic()
    printed_path = os.path.join(work, "lpt.out")
    qemu = subprocess.Popen(qemu_command(kernel, initramfs, work, bench), stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    relay = Relay(os.path.join(work, "ftdi.sock"), os.path.join(work, "ftdi-far.sock"))
    threading.Thread(target=relay.run, daemon=True).start()
    console, cases, problems, ended, benches = [], [], [], False, 0
    # The parallel port's bytes so far, and what differed in them, by case.
    printed_offset, printed_faults = 0, {}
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
                case = rest.split(" ", 3)
                fault = printed_faults.pop(tuple(case[:2]), None)
                if fault and len(case) > 2:
                    case = case[:2] + ["fail", fault + (("; " + case[3]) if len(case) > 3 else "")]
                cases.append(case)
                print("  " + " ".join(case), flush=True)
            elif kind == "PRINTED":
                # PRINTED DRIVER SCENARIO BYTES MD5: the case's next plot.
                driver, scenario, size, digest = rest.split(" ")
                fault = check_printed(printed_path, printed_offset, int(size), digest)
                printed_offset += int(size)
                if fault:
                    key = (driver, scenario)
                    printed_faults[key] = "; ".join(filter(None, [printed_faults.get(key), fault]))
                console.append("(host) printed: %s" % (fault or "as sent"))
            elif kind == "MONITOR":
                reply = monitor_command(os.path.join(work, "monitor.sock"), rest)
                console.append("(host) monitor: %s -> %s" % (rest, reply.strip()))
            elif kind == "FATAL":
                problems.append(rest)
            elif kind == "END":
                ended = True
            elif kind in ("BOOT", "DEVICES", "BENCH"):
                benches += kind == "BENCH"
                print(line[6:], flush=True)
    qemu.wait()
    elapsed = time.monotonic() - start
    with open(os.path.join(work, "console.txt"), "w") as kept:
        kept.write("\n".join(console) + "\n")
    if not ended and not problems:
        problems.append("the guest stopped before its end (exit status %s)" % qemu.returncode)
    failed = [c for c in cases if len(c) < 3 or c[2] not in ("pass", "cannot", "known")]
    count = lambda result: sum(1 for c in cases if len(c) > 2 and c[2] == result)
    if bench:
        print("vm-bench: %d drivers timed, %.0f s" % (benches, elapsed))
    else:
        print("vm-test: %d cases, %d failed, %d not expressible, %d known faults, %.0f s" %
              (len(cases), len(failed), count("cannot"), count("known"), elapsed))
    if bench and not benches and not problems:
        problems.append("the guest timed no driver")
    if failed or problems or not (cases or bench):
        for p in problems:
            print("vm-test: " + p)
        print("---- the guest's console ----")
        print("\n".join(console))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
