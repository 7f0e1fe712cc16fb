// The pieces an abrupt end writes out, on POSIX: a step of the fatal-signal
// handler, which calls only open, write and close.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/shared/backend.h"
#include "platform/posix/posix_backend.h"

namespace {

using plat::abrupt::pending;

using plat::posix::write_all;

void write_pieces() {
  const int saved_errno = errno;
  const plat::abrupt::Piece& text = plat::abrupt::error_piece;
  const plat::abrupt::Piece& file = plat::abrupt::file_piece;
  if (long n = pending(text); n > 0) write_all(STDERR_FILENO, text.bytes, static_cast<std::size_t>(n));
  if (long n = pending(file); n > 0 && file.path) {
    constexpr mode_t FILE_MODE = 0644;
    int fd = open(file.path, O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, FILE_MODE);
    if (fd >= 0) {
      write_all(fd, file.bytes, static_cast<std::size_t>(n));
      close(fd);
    }
  }
  errno = saved_errno;
}

}  // namespace

namespace plat::abrupt {

void watch_abrupt_end() { posix::run_on_fatal_signal(write_pieces); }

}  // namespace plat::abrupt
