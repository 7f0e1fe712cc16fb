// The status lines of a printer device, through the status request
// (LPGETSTATUS) of the Linux parallel-port driver, which reads the port's
// status register (drivers/char/lp.c, lp_do_ioctl), or of the USB printer
// driver, which asks the printer for its port status byte in the same
// layout (drivers/usb/class/usblp.c, usblp_ioctl); turned into the printer
// status byte of the printer service. The USB printer class defines only
// paper empty, select and not error in that byte, the bits that
// usblp_check_status looks at; the others read as 0, so a USB printer shows
// as busy, which no test of the sender's looks at.
#include <linux/lp.h>
#include <sys/ioctl.h>

#include <cstdint>

#include "platform/posix/unix_hooks.h"
#include "platform/printer.h"

namespace {

// Lines of the status register as the driver reports them.
constexpr int LP_LINE_NOT_BUSY = 0x80;   // inverted by the port: set means not busy
constexpr int LP_LINE_NOT_ACK = 0x40;    // active low
constexpr int LP_LINE_PAPER_OUT = 0x20;  // active high
constexpr int LP_LINE_SELECTED = 0x10;   // active high
constexpr int LP_LINE_NOT_ERROR = 0x08;  // active low: set means no error

// The time-out bit has no line; it comes from the writes.
constexpr uint8_t printer_status_from_lp(int lines) {
  uint8_t status = 0;
  if (lines & LP_LINE_NOT_BUSY) status |= plat::PRINTER_NOT_BUSY;
  if (!(lines & LP_LINE_NOT_ACK)) status |= plat::PRINTER_ACK;
  if (lines & LP_LINE_PAPER_OUT) status |= plat::PRINTER_PAPER_OUT;
  if (lines & LP_LINE_SELECTED) status |= plat::PRINTER_SELECTED;
  if (!(lines & LP_LINE_NOT_ERROR)) status |= plat::PRINTER_IO_ERROR;
  return status;
}

static_assert(LP_LINE_NOT_BUSY == LP_PBUSY && LP_LINE_NOT_ACK == LP_PACK && LP_LINE_PAPER_OUT == LP_POUTPA &&
              LP_LINE_SELECTED == LP_PSELECD && LP_LINE_NOT_ERROR == LP_PERRORP);

}  // namespace

namespace plat::posix {

bool printer_status_lines(int fd, uint8_t& status) {
  int lines = 0;
  if (ioctl(fd, LPGETSTATUS, &lines) != 0) return false;
  status = printer_status_from_lp(lines);
  return true;
}

// drivers/char/lp.c: without LP_ABORT, lp_check_status calls lp_error on a
// printer out of paper, off line or in error (its error line active), which
// sleeps LP_TIMEOUT_POLLED (10 s) before the write fails, even for a
// non-blocking writer; with it the write fails at once (ENOSPC, EIO). The
// flag lives in the driver's table, not in the open file: lp_release leaves
// it set, so it is turned on only where LPGETFLAGS shows it off, and the
// caller turns it off again. drivers/usb/class/usblp.c takes LPABORT too,
// but only a blocking writer's wait looks at it (usblp_wwait), it has no
// LPGETFLAGS, and usblp_release clears it. A device without the request
// keeps its own ways.
bool printer_fail_at_once(int fd) {
  int flags = 0;
  const bool flags_known = ioctl(fd, LPGETFLAGS, &flags) == 0;
  if (ioctl(fd, LPABORT, 1) != 0) return false;
  return flags_known && !(flags & LP_ABORT);
}

void printer_fail_as_before(int fd) { ioctl(fd, LPABORT, 0); }

}  // namespace plat::posix
