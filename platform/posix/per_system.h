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

// True when a character device, by its number, is one the system writes its
// console to.
bool is_system_console(dev_t device);

// poll with a time-out in microseconds.
int poll_us(pollfd* fds, nfds_t count, int64_t timeout_us);

// What a replacement could not keep of the file it replaced.
constexpr unsigned LOST_OWNER = 0x01;
constexpr unsigned LOST_GROUP = 0x02;
constexpr unsigned LOST_ATTRIBUTES = 0x04;  // extended attributes
constexpr unsigned LOST_ACL = 0x08;         // the access control list
// Gives the new file of a replacement, open as new_fd, the extended
// attributes and the access control list of the file at old_path; returns
// the LOST_ bits of what could not be given.
unsigned copy_extended_attributes(const char* old_path, int new_fd);

// Each Unix has signals of its own too: those beyond the POSIX ones whose
// default action ends a program on this system. Writes at most room of them
// into signals and returns how many it wrote.
int system_fatal_signals(int* signals, int room);

}  // namespace plat::posix
