// A USB serial adapter's driver holds what the device sends until a packet
// fills or its latency timer runs out: 16 ms by default on an FTDI chip, up
// to 255 through sysfs. Characters sent after an XOFF and a reply's first
// character are late by as much. ftdi_sio takes the serial flag
// ASYNC_LOW_LATENCY (set_serial_info, which lets a user change it) as a
// 1 ms timer (write_latency_timer), and puts its own back once the flag is
// cleared.
#include <linux/serial.h>
#include <sys/ioctl.h>

#include <cerrno>

#include "platform/posix/unix_hooks.h"

namespace plat::posix {

LowLatency low_latency_on(int fd, int& error) {
  error = 0;
  serial_struct info{};
  if (ioctl(fd, TIOCGSERIAL, &info) != 0) {
    error = errno;
    return LowLatency::refused;
  }
  if (info.flags & ASYNC_LOW_LATENCY) return LowLatency::already;
  info.flags |= ASYNC_LOW_LATENCY;
  if (ioctl(fd, TIOCSSERIAL, &info) != 0) {
    error = errno;
    return LowLatency::refused;
  }
  return LowLatency::set;
}

// Only ioctl, so that a signal's handler may call it.
void low_latency_off(int fd) {
  serial_struct info{};
  if (ioctl(fd, TIOCGSERIAL, &info) != 0) return;
  info.flags &= ~ASYNC_LOW_LATENCY;
  ioctl(fd, TIOCSSERIAL, &info);
}

}  // namespace plat::posix
