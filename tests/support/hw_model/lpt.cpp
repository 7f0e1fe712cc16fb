// The parallel printer port: LPGETSTATUS reports the scripted status lines,
// and a write is taken only while the printer is ready (selected, not busy,
// with paper and no error), else refused with EAGAIN, as the parallel-port
// driver does for a non-blocking writer; what is taken goes into the file.
// Poll says the port is writable at any time, as it does on the real
// driver, which has no poll of its own.
#include <linux/lp.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "tests/support/hw_model/model.h"

namespace hw {
namespace {

constexpr int READY_LINES = LP_NOT_BUSY | LP_SELECTED | LP_NOT_ERROR;

constexpr time_t LP_ERROR_SLEEP_S = 10;

bool ready(int lines) { return (lines & (READY_LINES | LP_PAPER_OUT)) == READY_LINES; }

}  // namespace

// What a write to a printer that is not ready fails with, as
// drivers/char/lp.c (lp_write, lp_wait_ready, lp_check_status) has it for a
// non-blocking writer: out of paper ENOSPC, off line or in error EIO, each
// after lp_error's sleep of LP_TIMEOUT_POLLED (10 s) unless LPABORT is set;
// merely busy, EAGAIN at once.
int fault_of(int lines) {
  if (lines & LP_PAPER_OUT) return ENOSPC;
  if (!(lines & LP_SELECTED) || !(lines & LP_NOT_ERROR)) return EIO;
  return 0;
}

ssize_t lpt_write(Device& d, const void* bytes, size_t n) {
  const int lines = current_lines(d);
  if (!ready(lines)) {
    log_event(d, "refuse %02x", static_cast<unsigned>(lines));
    const int fault = fault_of(lines);
    if (fault != 0 && !d.lp_abort) {
      timespec sleep{LP_ERROR_SLEEP_S, 0};
      nanosleep(&sleep, nullptr);
    }
    errno = fault != 0 ? fault : EAGAIN;
    return -1;
  }
  // One byte at a time, as the printer strobes them in: an event after the
  // next byte holds for the one after it.
  ssize_t taken = n > 0 ? real().write(d.fd, bytes, 1) : 0;
  if (taken > 0) {
    ++d.accepted;
    log_event(d, "accept %02x", static_cast<unsigned>(*static_cast<const uint8_t*>(bytes)));
    count_reached(d);
  }
  return taken;
}

int lpt_ioctl(Device& d, unsigned long request, void* arg, bool& handled) {
  if (request == LPABORT) {  // its argument is the flag itself, not a pointer
    handled = true;
    d.lp_abort = arg != nullptr;
    log_event(d, "abort %d", d.lp_abort ? 1 : 0);
    return 0;
  }
  handled = request == LPGETSTATUS;
  if (!handled) return 0;
  *static_cast<int*>(arg) = current_lines(d);
  return 0;
}

}  // namespace hw
