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

#include "platform/env.h"
#include "platform/posix/per_system.h"
#include "platform/printer.h"

namespace plat {
namespace {

constexpr const char* PRINTER_ENV[PRINTER_PORTS] = {"UTILLPT1", "UTILLPT2"};
constexpr const char* PRINTER_DEFAULT[PRINTER_PORTS] = {"/dev/lp0", "/dev/lp1"};
constexpr mode_t PRINTER_FILE_MODE = 0666;

// A port without a device that opens: off line, timed out.
constexpr uint8_t PRINTER_ABSENT = PRINTER_TIMEOUT;
// A device without status lines that can take a byte.
constexpr uint8_t PRINTER_READY = PRINTER_SELECTED | PRINTER_NOT_BUSY;

// How long one character may wait for the device to take it.
constexpr int PRINTER_WRITE_TIMEOUT_MS = 2000;
constexpr int PRINTER_RETRY_MS = 1;
constexpr long NS_PER_MS = 1000000;

constexpr int NO_PENDING_BYTE = -1;

struct PrinterDevice {
  int fd = -1;
  bool has_status_lines = false;
  // A byte the device did not take yet: it goes out before any other, and
  // until it has, the port reads as timed out, so the sender waits for it.
  int pending = NO_PENDING_BYTE;
};
PrinterDevice devices[PRINTER_PORTS];

// Opened at first use and kept open for the run. A device named by the
// environment is created when it is missing (a file to plot into) and a
// plain file starts empty; the default device nodes are never created. A
// FIFO without a reader does not open yet: it is off line until one comes.
PrinterDevice* open_device(int port) {
  if (port < 0 || port >= PRINTER_PORTS) return nullptr;
  PrinterDevice& device = devices[port];
  if (device.fd >= 0) return &device;
  const char* named = get_env(PRINTER_ENV[port]);
  const char* path = printer_device(port);
  if (path[0] == '\0') return nullptr;
  int flags = O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
  if (named) flags |= O_CREAT | O_TRUNC;
  int fd = open(path, flags, PRINTER_FILE_MODE);
  if (fd < 0) return nullptr;
  // A reader that goes away shows as an error, not as a signal.
  std::signal(SIGPIPE, SIG_IGN);
  uint8_t lines = 0;
  device.fd = fd;
  device.has_status_lines = posix::printer_status_lines(fd, lines);
  return &device;
}

uint8_t device_status(const PrinterDevice& device) {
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

long long now_ms() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / NS_PER_MS;
}

// One byte, waited for up to PRINTER_WRITE_TIMEOUT_MS.
bool write_byte(int fd, uint8_t ch) {
  const long long deadline = now_ms() + PRINTER_WRITE_TIMEOUT_MS;
  for (;;) {
    ssize_t n = write(fd, &ch, 1);
    if (n == 1) return true;
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 || errno != EAGAIN || now_ms() >= deadline) return false;
    // Printer nodes say ready at once even when busy: never spin.
    pollfd pfd = {fd, POLLOUT, 0};
    if (poll(&pfd, 1, PRINTER_RETRY_MS) != 0) {
      timespec pause = {0, PRINTER_RETRY_MS * NS_PER_MS};
      nanosleep(&pause, nullptr);
    }
  }
}

// Tries once, without waiting, to hand the pending byte to the device.
bool flush_pending(PrinterDevice& device) {
  if (device.pending == NO_PENDING_BYTE) return true;
  uint8_t ch = static_cast<uint8_t>(device.pending);
  ssize_t n;
  do {
    n = write(device.fd, &ch, 1);
  } while (n < 0 && errno == EINTR);
  if (n != 1) return false;
  device.pending = NO_PENDING_BYTE;
  return true;
}

uint8_t status_with_pending(PrinterDevice& device) {
  uint8_t status = device_status(device);
  return flush_pending(device) ? status : status | PRINTER_TIMEOUT;
}

}  // namespace

const char* printer_device(int port) {
  if (port < 0 || port >= PRINTER_PORTS) return "";
  const char* named = get_env(PRINTER_ENV[port]);
  return named ? named : PRINTER_DEFAULT[port];
}

uint8_t printer_status(int port) {
  PrinterDevice* device = open_device(port);
  return device ? status_with_pending(*device) : PRINTER_ABSENT;
}

// A byte the device refuses, or does not take in time, shows as the
// time-out bit and is kept to go out first, so no byte of a plot is lost.
uint8_t printer_print(int port, uint8_t ch) {
  PrinterDevice* device = open_device(port);
  if (!device) return PRINTER_ABSENT;
  // The sender prints only once the status is clear, that is once an
  // earlier byte has gone out; one that has not is waited for first.
  if (device->pending != NO_PENDING_BYTE && !write_byte(device->fd, static_cast<uint8_t>(device->pending)))
    return device_status(*device) | PRINTER_TIMEOUT;
  device->pending = NO_PENDING_BYTE;
  if (!write_byte(device->fd, ch)) device->pending = ch;
  return status_with_pending(*device);
}

}  // namespace plat
