// LPT1 and LPT2 as devices: a parallel-port printer node reports its status
// lines; a plain file, a FIFO or a printer node that refuses the status
// request counts as selected with no error, so a plot can also go into a
// file or a pipe.
//
// Every device is opened non-blocking, and every write is cut short after
// PRINTER_WRITE_TIMEOUT_MS by a timer signal, whatever the driver does (a
// plain file's or a FIFO's never takes that long): Linux's lp sleeps 10 s
// in a write to a faulted printer that LPABORT has not told to fail at once
// (lp_check_status, lp_error) and polls a busy one for up to 40 ms
// (parport_wait_peripheral), both interruptibly; usblp never waits in a
// non-blocking write (usblp_wwait).
//
// A USB printer that goes away (switched off, unplugged, or its interface
// detached from usblp for another driver: usblp_disconnect) leaves the
// open file behind, on which every status request fails with ENODEV
// (usblp_ioctl), so does every write (usblp_wwait), and poll reports a
// hang-up (usblp_poll). Such a device is gone for the rest of the run: it
// reads as a port without a device, and says why.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/posix/posix_backend.h"
#include "platform/process.h"
#include "platform/shared/backend.h"

namespace plat::printer_ports {
namespace {

constexpr const char* PRINTER_DEFAULT[PRINTER_PORTS] = {"/dev/lp0", "/dev/lp1"};
constexpr mode_t PRINTER_FILE_MODE = 0666;
constexpr const char* NO_READER = "a FIFO with no program reading it";
constexpr const char* WENT_AWAY = "it went away: switched off, unplugged, or taken by another driver";
constexpr const char* READER_GONE = "the program reading the FIFO has gone";

// The signal that ends a write which takes too long. Its default action is
// to ignore it and nothing else here raises it, so it stands for the timer
// alone; its handler is installed without SA_RESTART, so that the write
// returns.
constexpr int WRITE_BOUND_SIGNAL = SIGURG;
constexpr long NS_PER_MS = 1000000;

struct PrinterDevice {
  int fd = -1;
  bool has_status_lines = false;
  bool bounded_writes = false;  // the timer bounds its writes
  bool restore_abort = false;   // LPABORT was turned on for this run and outlives the open file
  bool gone = false;            // the device went away under the open file
  bool is_fifo = false;
};
PrinterDevice devices[PRINTER_PORTS];

struct WriteTimer {
  bool made = false;
  bool usable = false;
  timer_t timer{};
};
WriteTimer write_timer;

void on_write_bound(int) {}

// The timer, made at the first device that opens; without it writes are
// not bounded.
bool make_write_timer() {
  if (write_timer.made) return write_timer.usable;
  write_timer.made = true;
  struct sigaction action {};
  action.sa_handler = on_write_bound;
  sigemptyset(&action.sa_mask);
  if (sigaction(WRITE_BOUND_SIGNAL, &action, nullptr) != 0) return false;
  sigevent event{};
  event.sigev_notify = SIGEV_SIGNAL;
  event.sigev_signo = WRITE_BOUND_SIGNAL;
  write_timer.usable = timer_create(CLOCK_MONOTONIC, &event, &write_timer.timer) == 0;
  return write_timer.usable;
}

void set_write_timer(long ns) {
  itimerspec span{};
  span.it_value.tv_nsec = ns;
  timer_settime(write_timer.timer, 0, &span, nullptr);
}

// What the driver was told for this run is undone before the program ends:
// lp keeps LPABORT in its own flags, for whichever program opens the
// printer next (lp_release clears only the busy bit).
void restore_drivers() {
  for (const PrinterDevice& device : devices)
    if (device.fd >= 0 && device.restore_abort) posix::printer_fail_as_before(device.fd);
}

void restore_on_every_way_out() {
  static bool watched = false;
  if (watched) return;
  std::atexit(restore_drivers);
  posix::run_on_fatal_signal(restore_drivers);
  watched = true;
}

// A FIFO opened for writing without waiting fails with ENXIO while no
// program has it open for reading.
void note_failure(int port, const char* path, int error) {
  struct stat st;
  if (error == ENXIO && stat(path, &st) == 0 && S_ISFIFO(st.st_mode))
    note_open_failure(port, PortState::failed, NO_READER);
  else
    note_open_failure(port, posix::port_state_of_error(error), std::strerror(error));
}

// Whether the error of a call that failed says the device went away; if
// so, it is taken note of.
bool went_away(int port, int error) {
  if (error != ENODEV) return false;
  devices[port].gone = true;
  note_open_failure(port, PortState::no_device, WENT_AWAY);
  return true;
}

}  // namespace

const char* default_device(int port) { return PRINTER_DEFAULT[port]; }

// A device named by the environment is created when it is missing (a file
// to plot into) and a plain file starts empty; the default device nodes are
// never created. A FIFO without a reader does not open yet: it is off line
// until one comes.
bool open_device(int port) {
  PrinterDevice& device = devices[port];
  if (device.fd >= 0) return true;
  const char* named = get_env(PRINTER_ENV[port]);
  const char* path = printer_device(port);
  if (path[0] == '\0') {
    note_open_failure(port, PortState::no_device, "");
    return false;
  }
  int flags = O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
  if (named) flags |= O_CREAT | O_TRUNC;
  int fd = open(path, flags, PRINTER_FILE_MODE);
  if (fd < 0) {
    note_failure(port, path, errno);
    return false;
  }
  note_open_failure(port, PortState::present, "");
  // A reader that goes away shows as an error, not as a signal.
  std::signal(SIGPIPE, SIG_IGN);
  uint8_t lines = 0;
  device.fd = fd;
  struct stat st;
  device.is_fifo = fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode);
  device.bounded_writes = make_write_timer();
  device.has_status_lines = posix::printer_status_lines(fd, lines);
  if (device.has_status_lines) {
    device.restore_abort = posix::printer_fail_at_once(fd);
    if (device.restore_abort) restore_on_every_way_out();
  }
  return true;
}

uint8_t device_status(int port) {
  const PrinterDevice& device = devices[port];
  if (device.gone) return PRINTER_ABSENT;
  uint8_t status = PRINTER_READY;
  if (device.has_status_lines) {
    uint8_t lines = 0;
    if (posix::printer_status_lines(device.fd, lines))
      status = lines;
    else if (went_away(port, errno))
      return PRINTER_ABSENT;
    else
      status = PRINTER_IO_ERROR;
  }
  // A pipe whose reader is gone is in error; one that is full, timed out;
  // so is a USB printer whose last transfer has not gone (usblp_poll). A
  // hang-up is a device that went away.
  pollfd pfd = {device.fd, POLLOUT, 0};
  if (poll(&pfd, 1, 0) < 0) return status | PRINTER_IO_ERROR;
  // A device other than a FIFO that hangs up went away.
  if ((pfd.revents & POLLHUP) && !device.is_fifo && went_away(port, ENODEV)) return PRINTER_ABSENT;
  if (pfd.revents & (POLLERR | POLLHUP | POLLNVAL)) {
    // A reader that has gone never comes back to this open FIFO.
    if (device.is_fifo) note_write_failure(port, READER_GONE);
    status |= PRINTER_IO_ERROR;
  } else if (!(pfd.revents & POLLOUT))
    status |= PRINTER_TIMEOUT;
  return status;
}

// A write the timer ends fails with EINTR, or takes fewer bytes, as does
// one that another signal interrupts, and one to a device that cannot take
// more now fails with EAGAIN: what was not taken is kept and tried again.
// Where the device has status lines, they tell what holds it (lp fails the
// write with ENOSPC while the paper is out, EIO while in error); a device
// that went away fails with ENODEV; elsewhere any other failure is for good
// (a full disk, a FIFO whose reader has gone).
std::size_t write_now(int port, const uint8_t* bytes, std::size_t n) {
  const PrinterDevice& device = devices[port];
  if (device.bounded_writes) set_write_timer(PRINTER_WRITE_TIMEOUT_MS * NS_PER_MS);
  const ssize_t written = write(device.fd, bytes, n);
  const int error = errno;
  if (device.bounded_writes) set_write_timer(0);
  if (written < 0 && !went_away(port, error)) {
    const bool not_ready = error == EAGAIN || error == EWOULDBLOCK || error == EINTR || device.has_status_lines;
    if (!not_ready) note_write_failure(port, std::strerror(error));
  }
  return written > 0 ? static_cast<std::size_t>(written) : 0;
}

}  // namespace plat::printer_ports
