// The parallel printer port: LPGETSTATUS reports the scripted status lines,
// and a write is taken only while the printer is ready (selected, not busy,
// with paper and no error), else refused with EAGAIN, as the parallel-port
// driver does for a non-blocking writer; what is taken goes into the file.
// Poll says the port is writable at any time, as it does on the real
// driver, which has no poll of its own.
#include <linux/lp.h>
#include <unistd.h>

#include <cerrno>

#include "tests/support/hw_model/model.h"

namespace hw {
namespace {

constexpr int READY_LINES = LP_NOT_BUSY | LP_SELECTED | LP_NOT_ERROR;

bool ready(int lines) { return (lines & (READY_LINES | LP_PAPER_OUT)) == READY_LINES; }

}  // namespace

ssize_t lpt_write(Device& d, const void* bytes, size_t n) {
  const int lines = current_lines(d);
  if (!ready(lines)) {
    log_event(d, "refuse %02x", static_cast<unsigned>(lines));
    errno = EAGAIN;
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
  handled = request == LPGETSTATUS;
  if (!handled) return 0;
  *static_cast<int*>(arg) = current_lines(d);
  return 0;
}

}  // namespace hw
