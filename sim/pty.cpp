#include "sim/server.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "sim/line.h"

namespace {

constexpr std::size_t PATH_BUFFER = 128;
// What we write reaches the far end's input queue a moment later, so the
// queue is looked at only after this pause, and then at this interval.
constexpr long READ_CHECK_NS = 5'000'000;

std::string failure(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

}  // namespace

bool open_pty(Pty& pty, int baud, std::string& error) {
  pty.master = posix_openpt(O_RDWR | O_NOCTTY);
  if (pty.master < 0) return error = failure("posix_openpt"), false;
  std::array<char, PATH_BUFFER> name{};
  if (grantpt(pty.master) != 0 || unlockpt(pty.master) != 0 || ptsname_r(pty.master, name.data(), name.size()) != 0) {
    error = failure("pseudo-terminal setup");
    close_pty(pty);
    return false;
  }
  pty.far_end = name.data();
  int flags = fcntl(pty.master, F_GETFL);
  if (flags < 0 || fcntl(pty.master, F_SETFL, flags | O_NONBLOCK) != 0 || !set_fresh_line(pty.master, baud)) {
    error = failure("pseudo-terminal line");
    close_pty(pty);
    return false;
  }
  return true;
}

void close_pty(Pty& pty) {
  if (pty.master >= 0) close(pty.master);
  pty.master = -1;
}

void discard_unread_output(const Pty& pty) {
  // A device's queue is ours: what the far end missed is gone with the cable.
  if (!pty.device.empty()) {
    if (pty.master >= 0) tcflush(pty.master, TCOFLUSH);
    return;
  }
  // What we wrote waits in the far end's input queue; only a flush through
  // the far end itself empties it.
  int fd = open(pty.far_end.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return;
  tcflush(fd, TCIFLUSH);
  // A program killed outright leaves the far end in exclusive use, which
  // outlives it while we hold the pseudo-terminal: only root could open
  // the port after it. A cable's far end keeps nothing of the program that
  // had it.
  ioctl(fd, TIOCNXCL);
  close(fd);
}

void wait_until_read(const Pty& pty, int timeout_ms) {
  // On a device nothing tells what the far end has read: what has left the
  // line is all we can wait for.
  if (!pty.device.empty()) {
    if (pty.master >= 0) tcdrain(pty.master);
    return;
  }
  int fd = open(pty.far_end.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return;
  const timespec pause{0, READ_CHECK_NS};
  for (long waited_ns = 0; waited_ns < timeout_ms * 1'000'000L; waited_ns += READ_CHECK_NS) {
    nanosleep(&pause, nullptr);
    int unread = 0;
    if (ioctl(fd, FIONREAD, &unread) != 0 || unread == 0) break;
  }
  close(fd);
}

bool make_link(const std::string& link, const std::string& target, std::string& error) {
  struct stat st {};
  if (lstat(link.c_str(), &st) == 0) {
    if (!S_ISLNK(st.st_mode)) return error = link + ": exists and is not a symbolic link", false;
    if (unlink(link.c_str()) != 0) return error = failure(link.c_str()), false;
  }
  if (symlink(target.c_str(), link.c_str()) != 0) return error = failure(link.c_str()), false;
  return true;
}

void remove_link(const std::string& link, const std::string& target) {
  std::array<char, PATH_BUFFER> points_to{};
  ssize_t n = readlink(link.c_str(), points_to.data(), points_to.size() - 1);
  if (n > 0 && target == std::string(points_to.data(), static_cast<std::size_t>(n))) unlink(link.c_str());
}
