// LPT1 and LPT2 as devices: a parallel-port printer node reports its status
// lines; a plain file, a FIFO or a printer node that refuses the status
// request counts as selected with no error, so a plot can also go into a
// file or a pipe.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>

#include "platform/process.h"
#include "platform/posix/posix_backend.h"
#include "platform/shared/backend.h"

namespace plat::printer_ports {
namespace {

constexpr const char* PRINTER_DEFAULT[PRINTER_PORTS] = {"/dev/lp0", "/dev/lp1"};
constexpr mode_t PRINTER_FILE_MODE = 0666;

constexpr int PRINTER_RETRY_MS = 1;
constexpr long NS_PER_MS = 1000000;

struct PrinterDevice {
  int fd = -1;
  bool has_status_lines = false;
};
PrinterDevice devices[PRINTER_PORTS];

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
  if (path[0] == '\0') return false;
  int flags = O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
  if (named) flags |= O_CREAT | O_TRUNC;
  int fd = open(path, flags, PRINTER_FILE_MODE);
  if (fd < 0) return false;
  // A reader that goes away shows as an error, not as a signal.
  std::signal(SIGPIPE, SIG_IGN);
  uint8_t lines = 0;
  device.fd = fd;
  device.has_status_lines = posix::printer_status_lines(fd, lines);
  if (device.has_status_lines) posix::printer_fail_at_once(fd);
  return true;
}

uint8_t device_status(int port) {
  const PrinterDevice& device = devices[port];
  uint8_t status = PRINTER_READY;
  if (device.has_status_lines) {
    uint8_t lines = 0;
    status = posix::printer_status_lines(device.fd, lines) ? lines : PRINTER_IO_ERROR;
  }
  // A pipe whose reader is gone is in error; one that is full, timed out.
  pollfd pfd = {device.fd, POLLOUT, 0};
  if (poll(&pfd, 1, 0) < 0) return status | PRINTER_IO_ERROR;
  if (pfd.revents & (POLLERR | POLLHUP | POLLNVAL))
    status |= PRINTER_IO_ERROR;
  else if (!(pfd.revents & POLLOUT))
    status |= PRINTER_TIMEOUT;
  return status;
}

bool write_waited(int port, uint8_t ch) {
  const int fd = devices[port].fd;
  const uint64_t deadline = monotonic_ms() + PRINTER_WRITE_TIMEOUT_MS;
  for (;;) {
    ssize_t n = write(fd, &ch, 1);
    if (n == 1) return true;
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 || errno != EAGAIN || monotonic_ms() >= deadline) return false;
    // Printer nodes say ready at once even when busy: never spin.
    pollfd pfd = {fd, POLLOUT, 0};
    if (poll(&pfd, 1, PRINTER_RETRY_MS) != 0) {
      timespec pause = {0, PRINTER_RETRY_MS * NS_PER_MS};
      nanosleep(&pause, nullptr);
    }
  }
}

bool write_now(int port, uint8_t ch) {
  ssize_t n;
  do {
    n = write(devices[port].fd, &ch, 1);
  } while (n < 0 && errno == EINTR);
  return n == 1;
}

}  // namespace plat::printer_ports
