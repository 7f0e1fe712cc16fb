// The line errors a serial driver counts, as TIOCGICOUNT gives them
// (drivers/tty/tty_io.c, tty_tiocgicount: a zeroed record the driver's
// get_icount fills). UARTs fill every count (serial_core.c,
// uart_get_icount); USB adapters that have one fill theirs from what they
// counted (usb-serial's usb_serial_generic_get_icount; cdc-acm's
// acm_tty_get_icount leaves buf_overrun at 0); a driver without one (a
// pseudo-terminal, PL2303) answers ENOTTY.
#include <linux/serial.h>
#include <sys/ioctl.h>

#include "platform/posix/unix_hooks.h"

namespace plat::posix {

bool line_error_counts(int fd, LineErrorCounts& counts) {
  serial_icounter_struct icount{};
  if (ioctl(fd, TIOCGICOUNT, &icount) != 0) return false;
  counts.frame = static_cast<unsigned>(icount.frame);
  counts.parity = static_cast<unsigned>(icount.parity);
  counts.breaks = static_cast<unsigned>(icount.brk);
  counts.overrun =
      static_cast<uint64_t>(static_cast<unsigned>(icount.overrun)) + static_cast<unsigned>(icount.buf_overrun);
  return true;
}

}  // namespace plat::posix
