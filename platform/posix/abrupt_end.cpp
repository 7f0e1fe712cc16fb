// The pieces an abrupt end writes out, on POSIX: a step of the fatal-signal
// handler, which calls only open, write and close.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/posix_backend.h"
#include "platform/shared/backend.h"

namespace {

using plat::abrupt::pending;

using plat::posix::write_all;

void write_pieces() {
  const int saved_errno = errno;
  const plat::abrupt::Piece& text = plat::abrupt::error_piece;
  const plat::abrupt::Piece& file = plat::abrupt::file_piece;
  if (long n = pending(text); n > 0) write_all(STDERR_FILENO, text.bytes, static_cast<std::size_t>(n));
  if (long n = pending(file); n > 0 && file.path) {
    // Only into the file the pieces before went to, or one made now: the
    // name may have been turned meanwhile to one of the run's own files,
    // which only the run itself could have told.
    bool created = false;
    int fd = plat::posix::open_for_appending(file.path, created);
    if (fd >= 0) {
      if (created || plat::posix::appended_before(fd, file.path))
        write_all(fd, file.bytes, static_cast<std::size_t>(n));
      close(fd);
    }
  }
  errno = saved_errno;
}

}  // namespace

namespace plat::abrupt {

// The file piece goes to the file its name leads to now, the run's own
// choice, and to none that the name comes to lead to later.
void watch_abrupt_end() {
  if (file_piece.path) posix::note_append_target(file_piece.path);
  posix::run_on_fatal_signal(write_pieces);
}

}  // namespace plat::abrupt
