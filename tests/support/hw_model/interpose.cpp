// The libc calls the model stands behind. A call on anything that is not a
// modelled device goes straight to libc. Built without the fortified and
// large-file forms of the headers, which would rename what is defined here.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "tests/support/hw_model/model.h"

namespace {

int open_device(int fd_from_real, hw::Device* d) {
  if (d && d->kind == hw::Kind::lpt) return hw::lpt_opened(*d, fd_from_real);
  if (!d || fd_from_real < 0) return fd_from_real;
  if (d->kind == hw::Kind::uart) {
    hw::carrier_opened(*d);
    const int fd = hw::uart_opened(*d, fd_from_real);
    hw::driver_opened(*d);
    return fd;
  }
  return fd_from_real;
}

// The mode that follows the flags when they create a file.
mode_t mode_argument(int flags, va_list& args) {
  return (flags & (O_CREAT | O_TMPFILE)) ? static_cast<mode_t>(va_arg(args, int)) : 0;
}

// A device that the script makes refuse its open fails so; any other open
// goes to libc, and a modelled device is taken note of.
template <typename OpenReal>
int open_modelled(const char* path, OpenReal open_real) {
  hw::Device* d = hw::device_of_path(path);
  if (d && d->open_error) {
    errno = d->open_error;
    return -1;
  }
  if (d && d->kind == hw::Kind::lpt && !hw::lpt_claim(*d, path)) {
    errno = EBUSY;
    return -1;
  }
  return open_device(open_real(), d);
}

// A call on a modelled UART first takes in a drop of DCD, which may have
// hung the line up since the last call (carrier.cpp).
void watch_carrier(int fd) {
  hw::Device* d = hw::device_of_fd(fd);
  if (d && d->kind == hw::Kind::uart) hw::watch_carrier(*d);
}

// A ppoll's time-out in milliseconds; -1 for none.
int timeout_ms_of(const timespec* timeout) {
  return timeout ? static_cast<int>(timeout->tv_sec * 1000 + timeout->tv_nsec / 1000000) : -1;
}

// An unplugged adapter has hung up, and so has a line its driver hung up
// when DCD dropped: poll says so at once (unplug.cpp).
int poll_with_model(pollfd* fds, nfds_t n, const timespec* timeout, const sigset_t* mask, int timeout_ms,
                    bool is_ppoll) {
  if (int ready = 0; hw::lpt_poll(fds, n, is_ppoll ? timeout_ms_of(timeout) : timeout_ms, ready)) return ready;
  int gone = 0;
  for (nfds_t i = 0; i < n; ++i) {
    hw::Device* d = hw::device_of_fd(fds[i].fd);
    if (d && d->kind == hw::Kind::uart) hw::watch_carrier(*d);
    if (d && d->kind == hw::Kind::uart && d->unplugged) ++gone;
  }
  if (gone == 0) {
    // A stalled device is not writable: poll waits on the rest alone.
    short asked[hw::DEVICES_MAX]{};
    nfds_t stalled[hw::DEVICES_MAX]{};
    int stalls = 0;
    for (nfds_t i = 0; i < n && stalls < hw::DEVICES_MAX; ++i) {
      hw::Device* d = hw::device_of_fd(fds[i].fd);
      if (!d || d->kind != hw::Kind::uart || !hw::uart_stalled(*d)) continue;
      asked[stalls] = fds[i].events;
      stalled[stalls++] = i;
      fds[i].events = static_cast<short>(fds[i].events & ~(POLLOUT | POLLWRNORM));
    }
    const int ready = is_ppoll ? hw::real().ppoll(fds, n, timeout, mask) : hw::real().poll(fds, n, timeout_ms);
    for (int s = 0; s < stalls; ++s) fds[stalled[s]].events = asked[s];
    return ready;
  }
  int ready = 0;
  for (nfds_t i = 0; i < n; ++i) {
    hw::Device* d = hw::device_of_fd(fds[i].fd);
    fds[i].revents = 0;
    if (d && d->kind == hw::Kind::uart && d->unplugged) {
      fds[i].revents = hw::unplugged_revents(*d, fds[i].events);
      ++ready;
    }
  }
  return ready;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = mode_argument(flags, args);
  va_end(args);
  return open_modelled(path, [&] { return hw::real().open(path, flags, mode); });
}

int open64(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = mode_argument(flags, args);
  va_end(args);
  return open(path, flags, mode);
}

int __open_2(const char* path, int flags) { return open(path, flags); }
int __open64_2(const char* path, int flags) { return open(path, flags); }

int openat(int dir, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = mode_argument(flags, args);
  va_end(args);
  return open_modelled(path, [&] { return hw::real().openat(dir, path, flags, mode); });
}

int openat64(int dir, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = mode_argument(flags, args);
  va_end(args);
  return openat(dir, path, flags, mode);
}

int close(int fd) {
  if (hw::Device* d = hw::device_of_fd(fd)) {
    if (d->kind == hw::Kind::uart)
      hw::uart_close(*d, "close");
    else
      hw::lpt_close(*d, "close");
  }
  return hw::real().close(fd);
}

ssize_t read(int fd, void* bytes, size_t n) {
  watch_carrier(fd);
  hw::Device* d = hw::device_of_fd(fd);
  if (d && d->kind == hw::Kind::uart) return hw::uart_read(*d, bytes, n);
  return hw::real().read(fd, bytes, n);
}

ssize_t write(int fd, const void* bytes, size_t n) {
  watch_carrier(fd);
  hw::Device* d = hw::device_of_fd(fd);
  if (d && d->kind == hw::Kind::uart) return hw::uart_write(*d, bytes, n);
  if (d && d->kind == hw::Kind::lpt) return hw::lpt_write(*d, bytes, n);
  return hw::real().write(fd, bytes, n);
}

int ioctl(int fd, unsigned long request, ...) {
  va_list args;
  va_start(args, request);
  void* arg = va_arg(args, void*);
  va_end(args);
  watch_carrier(fd);
  if (hw::Device* d = hw::device_of_fd(fd)) {
    bool handled = false;
    int result = d->kind == hw::Kind::uart ? hw::uart_ioctl(*d, request, arg, handled)
                                           : hw::lpt_ioctl(*d, request, arg, handled);
    if (handled) return result;
  }
  return hw::real().ioctl(fd, request, arg);
}

int poll(pollfd* fds, nfds_t n, int timeout_ms) { return poll_with_model(fds, n, nullptr, nullptr, timeout_ms, false); }

int ppoll(pollfd* fds, nfds_t n, const timespec* timeout, const sigset_t* mask) {
  return poll_with_model(fds, n, timeout, mask, 0, true);
}

// The settings go to the pseudo-terminal as the driver takes them, so that
// its far end sees the rate the driver set.
int tcsetattr(int fd, int when, const termios* t) {
  hw::Device* d = hw::device_of_fd(fd);
  watch_carrier(fd);
  if (d && d->kind == hw::Kind::uart && d->unplugged) {
    errno = EIO;
    return -1;
  }
  if (!d || d->kind != hw::Kind::uart || !t) return hw::real().tcsetattr(fd, when, t);
  const termios taken = hw::driver_set_termios(*d, *t);
  int result = hw::real().tcsetattr(fd, when, &taken);
  if (result == 0) hw::uart_line_settings(*d, taken);
  return result;
}

int tcgetattr(int fd, termios* t) {
  hw::Device* d = hw::device_of_fd(fd);
  watch_carrier(fd);
  if (d && d->kind == hw::Kind::uart && d->unplugged) {
    errno = EIO;
    return -1;
  }
  int result = hw::real().tcgetattr(fd, t);
  if (result == 0 && d && d->kind == hw::Kind::uart) hw::driver_get_termios(*d, *t);
  return result;
}

// A modelled UART is the driver's own device, not the pseudo-terminal
// behind it.
int fstat(int fd, struct stat* st) {
  int result = hw::real().fstat(fd, st);
  hw::Device* d = hw::device_of_fd(fd);
  if (result == 0 && d && d->kind == hw::Kind::uart) hw::driver_device_number(*d, *st);
  return result;
}

// sysfs leads a tty's device to its driver: /sys/class/tty/<name>/device/driver
// is a link to the driver's folder, whose last name is the driver's.
ssize_t readlink(const char* path, char* buffer, size_t size) {
  constexpr const char TTY_CLASS[] = "/sys/class/tty/";
  constexpr const char DRIVER_LINK[] = "/device/driver";
  for (int i = 0; i < hw::device_count; ++i) {
    hw::Device& d = hw::devices[i];
    if (d.kind != hw::Kind::uart) continue;
    const char* slash = std::strrchr(d.path, '/');
    const char* name = slash ? slash + 1 : d.path;
    char link[hw::PATH_MAX_CHARS + sizeof TTY_CLASS + sizeof DRIVER_LINK];
    std::snprintf(link, sizeof link, "%s%s%s", TTY_CLASS, name, DRIVER_LINK);
    if (std::strcmp(path, link) != 0) continue;
    char target[hw::PATH_MAX_CHARS + 1];
    const int length =
        std::snprintf(target, sizeof target, "../../../../bus/usb-serial/drivers/%s", hw::profile_driver_name(d));
    const std::size_t n = std::min(size, static_cast<std::size_t>(length));
    std::memcpy(buffer, target, n);
    return static_cast<ssize_t>(n);
  }
  return hw::real().readlink(path, buffer, size);
}

static_assert(sizeof(struct stat) == sizeof(struct stat64), "one layout for both");
int fstat64(int fd, struct stat64* st) { return fstat(fd, reinterpret_cast<struct stat*>(st)); }

}  // extern "C"
