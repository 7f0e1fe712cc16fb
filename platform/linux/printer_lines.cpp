// The status lines of a printer device, through the status request of the
// Linux parallel-port driver (LPGETSTATUS), turned into the printer status
// byte of the printer service.
#include <linux/lp.h>
#include <sys/ioctl.h>

#include <cstdint>

#include "platform/posix/posix_backend.h"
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
// printer out of paper, off line or in error, which sleeps LP_TIMEOUT_POLLED
// (10 s) before the write fails, even for a non-blocking writer; with it the
// write fails at once (ENOSPC, EIO). A device without the request keeps
// its own ways.
void printer_fail_at_once(int fd) { ioctl(fd, LPABORT, 1); }

}  // namespace plat::posix
