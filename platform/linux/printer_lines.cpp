// The status lines of a printer device, through the status request of the
// Linux parallel-port driver.
#include <linux/lp.h>
#include <sys/ioctl.h>

#include "platform/linux/lp_status.h"
#include "platform/posix/per_system.h"

static_assert(plat::LP_LINE_NOT_BUSY == LP_PBUSY && plat::LP_LINE_NOT_ACK == LP_PACK &&
              plat::LP_LINE_PAPER_OUT == LP_POUTPA && plat::LP_LINE_SELECTED == LP_PSELECD &&
              plat::LP_LINE_NOT_ERROR == LP_PERRORP);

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
