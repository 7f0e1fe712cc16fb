// What the POSIX backend leaves to the system it runs on: each Unix has its
// own parallel-port driver, its own way of naming the console and its own
// wait finer than a millisecond. platform/linux/ implements these for Linux;
// another Unix needs its own versions of these alone.
#pragma once
#include <poll.h>
#include <sys/types.h>

#include <cstdint>

namespace plat::posix {

// The printer status byte as the status lines of a printer device give it
// (the time-out bit aside); false when fd is not a device that reports its
// lines.
bool printer_status_lines(int fd, uint8_t& status);
// Makes a write to a printer device that is out of paper, off line or in
// error fail at once rather than after the driver's own wait.
void printer_fail_at_once(int fd);

// True when a character device, by its number, is one the system writes its
// console to.
bool is_system_console(dev_t device);

// poll with a time-out in microseconds.
int poll_us(pollfd* fds, nfds_t count, int64_t timeout_us);

// Each Unix has signals of its own too: those beyond the POSIX ones whose
// default action ends a program on this system. Writes at most room of them
// into signals and returns how many it wrote.
int system_fatal_signals(int* signals, int room);

}  // namespace plat::posix
