// An adapter pulled out, in the two ways a program sees it (Linux,
// drivers/tty/tty_io.c):
//  - "unplug": before the tty layer has hung the open file up, the device
//    is gone under it and every call fails with EIO, as tty_read and
//    tty_write do once the tty has TTY_IO_ERROR set (tty_io_error);
//  - "unplug hung-up": once __tty_hangup has hung the file up (a USB
//    disconnect does it at once: usb-serial.c's usb_serial_disconnect and
//    cdc-acm.c's acm_disconnect call tty_port_tty_vhangup), a read returns
//    0 (hung_up_tty_read), a write
//    fails with EIO (hung_up_tty_write), every ioctl but TIOCSPGRP with EIO
//    (hung_up_tty_ioctl), and poll reports the file readable, writable, in
//    error and hung up (hung_up_tty_poll).
// Either way poll answers at once and nothing leaves any more.
#include <poll.h>
#include <sys/ioctl.h>

#include <cerrno>

#include "tests/support/hw_model/model.h"

namespace hw {

ssize_t unplugged_read(const Device& d) {
  if (d.hung_up) return 0;
  errno = EIO;
  return -1;
}

short unplugged_revents(const Device& d, short events) {
  if (!d.hung_up) return POLLHUP | POLLERR;
  return static_cast<short>((events & (POLLIN | POLLOUT)) | POLLERR | POLLHUP);
}

bool unplugged_refuses(const Device& d, unsigned long request) { return d.hung_up || request != TIOCNXCL; }

}  // namespace hw
