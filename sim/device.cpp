#include <fcntl.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "sim/line.h"
#include "sim/server.h"

namespace {

// Opens and locks the device; -1 with errno set on failure.
int open_locked(const std::string& device) {
  int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return -1;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int saved = errno;
    close(fd);
    errno = saved;
    return -1;
  }
  return fd;
}

}  // namespace

bool open_device(Pty& pty, const std::string& device, int baud, std::string& error) {
  pty.device = device;
  pty.far_end = device;
  pty.master = open_locked(device);
  if (pty.master < 0) {
    error = device + ": " + (errno == EWOULDBLOCK ? "in use by another program" : std::strerror(errno));
    return false;
  }
  if (!isatty(pty.master) || !set_fresh_line(pty.master, baud)) {
    error = device + ": not a serial line";
    close_pty(pty);
    return false;
  }
  // What an earlier user left in the queues was never meant for us.
  tcflush(pty.master, TCIOFLUSH);
  return true;
}

bool reopen_device(Pty& pty, int baud) {
  pty.master = open_locked(pty.device);
  if (pty.master < 0) return false;
  if (!set_fresh_line(pty.master, baud)) {
    close_pty(pty);
    return false;
  }
  tcflush(pty.master, TCIOFLUSH);
  return true;
}
