// The printer port: LPGETSTATUS reports the scripted status lines, and a
// write goes as the port's driver takes it from a non-blocking writer, into
// the file, which records what the printer took. Two drivers:
//
// drivers/char/lp.c, the parallel port. lp_write checks the lines first
// (lp_wait_ready, lp_check_status): with the error line active, a printer
// out of paper fails the write with ENOSPC, one off line or in error with
// EIO, each after lp_error's sleep of LP_TIMEOUT_POLLED (10 s) unless
// LPABORT is set. Else parport_write (parport_ieee1284_write_compat) waits
// for the printer to be not busy, for up to 40 ms (parport_wait_peripheral's
// slow polling, the writer being non-blocking), strobes the byte in and
// takes the next only once the printer is ready again; a printer still
// busy gives EAGAIN once the lines are checked again. Both waits end early
// on a signal: the sleep still fails the write with the fault, the polling
// with EINTR. lp has no poll of its own, so poll says writable at any time.
//
// drivers/usb/class/usblp.c, a USB printer. usblp_write hands the bytes to
// one transfer (at most USBLP_BUF_SIZE) and, the writer being
// non-blocking, returns their count at once without waiting for it
// ("Presume that it's going to complete well"); while a transfer has not
// completed, a further write fails with EAGAIN at once (usblp_wwait,
// usblp_wtest) and poll does not say writable (usblp_poll). Here the
// printer takes a transfer while it is ready, byte by byte as the events
// count them; the model completes it whenever the program next calls on
// the device. LPGETSTATUS asks the printer for its port status byte, of
// which the printer class defines paper empty, select and not error, the
// bits usblp_check_status reads; the others read 0. LPABORT is taken but
// only a blocking writer's wait looks at it (usblp_wwait), and
// usblp_release clears it; a transfer still in flight at the close is
// cancelled (usblp_unlink_urbs) and its bytes lost. A USB printer that goes
// away (switched off, its cable pulled, or its interface detached from
// usblp for another program to drive it) is "unplug": usblp_disconnect
// clears usblp->present and cancels the transfer in flight, after which
// usblp_ioctl fails every request with ENODEV, usblp_write fails in
// usblp_wwait with ENODEV, and usblp_poll reports EPOLLHUP, with EPOLLOUT
// as the cancelled transfer has completed. A parallel port does not go
// away under lp, so the model unplugs only a USB printer.
//
// Both drivers let one open in at a time: lp_open's
// test_and_set_bit(LP_BUSY_BIT_POS) and usblp_open's usblp->used give
// EBUSY to any other, until lp_release or usblp_release. The model holds
// that busy bit as an exclusive flock on the device's file, which every
// program under the model sees and the system drops when the holder closes
// the device or ends.
//
// The model follows the drivers' non-blocking paths alone: a blocking
// writer ends the program with a message rather than be modelled wrongly.
#include <fcntl.h>
#include <linux/lp.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "tests/support/hw_model/model.h"

namespace hw {
namespace {

constexpr int READY_LINES = LP_NOT_BUSY | LP_SELECTED | LP_NOT_ERROR;
// The lines of usblp's status byte.
constexpr int USB_STATUS_LINES = LP_PAPER_OUT | LP_SELECTED | LP_NOT_ERROR;

constexpr int64_t LP_ERROR_SLEEP_US = 10000000;  // LP_TIMEOUT_POLLED
constexpr int64_t PARPORT_POLL_US = 40000;       // parport_wait_peripheral's slow polling
constexpr int64_t WAIT_STEP_US = 1000;
constexpr int64_t NS_PER_US = 1000;
constexpr int64_t US_PER_S = 1000000;
constexpr int BLOCKING_WRITER_EXIT = 125;

bool ready(int lines) { return (lines & (READY_LINES | LP_PAPER_OUT)) == READY_LINES; }

// lp_check_status: only an active error line is a fault.
int lp_fault(int lines) {
  if (lines & LP_NOT_ERROR) return 0;
  if (lines & LP_PAPER_OUT) return ENOSPC;
  return EIO;
}

// Sleeps the driver's us, shortened by the script's time scale; false when
// a signal ended it early.
bool driver_sleep(const Device& d, int64_t us) {
  const int64_t scaled = us / d.time_scale;
  timespec span{static_cast<time_t>(scaled / US_PER_S), static_cast<long>(scaled % US_PER_S * NS_PER_US)};
  return nanosleep(&span, nullptr) == 0;
}

// lp_error's sleep, logged: "sleep" with the driver's time, then "slept"
// or "interrupted".
void lp_error(Device& d) {
  if (d.lp_abort) return;
  log_event(d, "sleep %lld", static_cast<long long>(LP_ERROR_SLEEP_US));
  log_event(d, driver_sleep(d, LP_ERROR_SLEEP_US) ? "slept" : "interrupted");
}

// One byte into the file, as the printer takes it.
bool take(Device& d, uint8_t byte) {
  if (real().write(d.fd, &byte, 1) != 1) return false;
  ++d.accepted;
  log_event(d, "accept %02x", static_cast<unsigned>(byte));
  count_reached(d);
  return true;
}

ssize_t refuse(Device& d, int lines, int error) {
  log_event(d, "refuse %02x", static_cast<unsigned>(lines));
  errno = error;
  return -1;
}

// lp_write for a non-blocking writer, one byte at a time as the printer
// strobes them in: an event after the next byte holds for the one after it.
ssize_t lp_write(Device& d, const uint8_t* bytes, size_t n) {
  if (n == 0) return 0;
  int lines = current_lines(d);
  if (const int fault = lp_fault(lines)) {
    lp_error(d);
    return refuse(d, lines, fault);
  }
  for (int64_t waited = 0; !ready(lines); waited += WAIT_STEP_US) {
    if (waited >= PARPORT_POLL_US) {
      const int fault = lp_fault(lines);
      if (fault) lp_error(d);
      return refuse(d, lines, fault ? fault : EAGAIN);
    }
    if (!driver_sleep(d, WAIT_STEP_US)) return refuse(d, lines, EINTR);
    lines = current_lines(d);
  }
  return take(d, bytes[0]) ? 1 : -1;
}

// What a call on a USB printer that has gone away gets.
int gone(Device& d) {
  log_event(d, "gone");
  errno = ENODEV;
  return -1;
}

// The printer takes what it can of the transfer in flight; one that went
// away takes nothing more.
void usb_complete(Device& d) {
  std::size_t taken = 0;
  while (taken < d.transfer_length && !d.unplugged && ready(current_lines(d)) && take(d, d.transfer[taken])) ++taken;
  if (taken == 0) return;
  d.transfer_length -= taken;
  std::memmove(d.transfer, d.transfer + taken, d.transfer_length);
  if (d.transfer_length == 0) log_event(d, "complete");
}

// usblp_write for a non-blocking writer.
ssize_t usblp_write(Device& d, const uint8_t* bytes, size_t n) {
  usb_complete(d);
  if (d.unplugged) return gone(d);
  if (d.transfer_length > 0) return refuse(d, current_lines(d), EAGAIN);
  const std::size_t length = n < USBLP_TRANSFER_MAX ? n : USBLP_TRANSFER_MAX;
  std::memcpy(d.transfer, bytes, length);
  d.transfer_length = length;
  log_event(d, "submit %zu", length);
  usb_complete(d);
  return static_cast<ssize_t>(length);
}

int lines_reported(const Device& d, int lines) {
  return d.driver == PrinterDriver::usblp ? lines & USB_STATUS_LINES : lines;
}

// What usblp_poll reports for a writer.
short usb_revents(Device& d, short events) {
  if (d.unplugged) return static_cast<short>(POLLHUP | (events & (POLLOUT | POLLWRNORM)));
  usb_complete(d);
  return d.transfer_length == 0 ? static_cast<short>(events & (POLLOUT | POLLWRNORM)) : 0;
}

}  // namespace

bool lpt_claim(Device& d, const char* path) {
  const int fd = real().open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return true;  // nothing there yet: the open itself says why, or makes it
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    real().close(fd);
    log_event(d, "busy");
    return false;
  }
  d.busy_fd = fd;
  return true;
}

int lpt_opened(Device& d, int fd) {
  if (fd < 0) {  // the open failed after all: the busy bit goes with it
    const int error = errno;
    if (d.busy_fd >= 0) real().close(d.busy_fd);
    d.busy_fd = -1;
    errno = error;
    return fd;
  }
  d.fd = fd;
  d.accepted = 0;
  d.offered = 0;
  d.transfer_length = 0;
  // A file the open has just made is claimed now.
  if (d.busy_fd < 0) {
    d.busy_fd = real().open(d.path, O_RDONLY | O_CLOEXEC);
    if (d.busy_fd >= 0) flock(d.busy_fd, LOCK_EX | LOCK_NB);
  }
  log_event(d, "open");
  return fd;
}

void lpt_close(Device& d, const char* event) {
  if (d.driver == PrinterDriver::usblp) {
    usb_complete(d);
    log_event(d, "%s dropped %zu", event, d.transfer_length);
    d.transfer_length = 0;
    d.lp_abort = false;
  } else {
    log_event(d, "%s", event);
  }
  if (d.busy_fd >= 0) real().close(d.busy_fd);
  d.busy_fd = -1;
  d.fd = -1;
}

ssize_t lpt_write(Device& d, const void* bytes, size_t n) {
  if (!(fcntl(d.fd, F_GETFL) & O_NONBLOCK)) {
    std::fprintf(stderr, "hw model: %s: a blocking writer of a printer port is not modelled\n", d.path);
    std::exit(BLOCKING_WRITER_EXIT);
  }
  ++d.offered;
  count_reached(d);
  const auto* data = static_cast<const uint8_t*>(bytes);
  return d.driver == PrinterDriver::usblp ? usblp_write(d, data, n) : lp_write(d, data, n);
}

int lpt_ioctl(Device& d, unsigned long request, void* arg, bool& handled) {
  handled = true;
  if (d.driver == PrinterDriver::usblp && d.unplugged) return gone(d);
  if (d.driver == PrinterDriver::usblp) usb_complete(d);
  switch (request) {
    case LPABORT:  // its argument is the flag itself, not a pointer
      if (d.abort_refused) {
        log_event(d, "abort refused");
        errno = EINVAL;
        return -1;
      }
      d.lp_abort = arg != nullptr;
      log_event(d, "abort %d", d.lp_abort ? 1 : 0);
      return 0;
    case LPGETSTATUS: {
      const int lines = lines_reported(d, current_lines(d));
      log_event(d, "status %02x", static_cast<unsigned>(lines));
      *static_cast<int*>(arg) = lines;
      return 0;
    }
    case LPGETFLAGS:  // lp_do_ioctl: the driver's flags; usblp has no such request
      if (d.driver == PrinterDriver::usblp) {
        errno = ENOTTY;
        return -1;
      }
      *static_cast<int*>(arg) = LP_EXIST | LP_BUSY | (d.lp_abort ? LP_ABORT : 0);
      return 0;
    default:
      handled = false;
      return 0;
  }
}

bool lpt_poll(pollfd* fds, nfds_t n, int timeout_ms, int& ready_count) {
  if (n == 0) return false;
  for (nfds_t i = 0; i < n; ++i) {
    const Device* d = device_of_fd(fds[i].fd);
    if (!d || d->kind != Kind::lpt || d->driver != PrinterDriver::usblp) return false;
  }
  for (int64_t waited = 0;; waited += WAIT_STEP_US) {
    ready_count = 0;
    for (nfds_t i = 0; i < n; ++i) {
      Device& d = *device_of_fd(fds[i].fd);
      fds[i].revents = usb_revents(d, fds[i].events);
      if (fds[i].revents) ++ready_count;
    }
    if (ready_count > 0 || (timeout_ms >= 0 && waited >= static_cast<int64_t>(timeout_ms) * 1000)) return true;
    timespec step{0, static_cast<long>(WAIT_STEP_US * NS_PER_US)};
    if (nanosleep(&step, nullptr) != 0) {
      ready_count = -1;
      errno = EINTR;
      return true;
    }
  }
}

}  // namespace hw
