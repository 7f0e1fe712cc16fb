// The pieces an abrupt end writes out, on POSIX: a step of the fatal-signal
// handler, which calls only open, write and close.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/abrupt_end.h"
#include "platform/posix/fatal_signals.h"

namespace {

struct Piece {
  const char* volatile path = nullptr;  // nullptr: the error stream
  const char* volatile bytes = nullptr;
  const plat::AbruptEndCount* volatile count = nullptr;
};

Piece error_piece;
Piece file_piece;

void write_all(int fd, const char* bytes, long count) {
  while (count > 0) {
    ssize_t n = write(fd, bytes, static_cast<size_t>(count));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes += n;
    count -= n;
  }
}

long pending(const Piece& piece) { return piece.bytes && piece.count ? static_cast<long>(*piece.count) : 0; }

void write_pieces() {
  const int saved_errno = errno;
  if (long n = pending(error_piece); n > 0) write_all(STDERR_FILENO, error_piece.bytes, n);
  if (long n = pending(file_piece); n > 0 && file_piece.path) {
    constexpr mode_t FILE_MODE = 0644;
    int fd = open(file_piece.path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, FILE_MODE);
    if (fd >= 0) {
      write_all(fd, file_piece.bytes, n);
      close(fd);
    }
  }
  errno = saved_errno;
}

// The piece is whole before the handler may see it.
void set_piece(Piece& piece, const char* path, const char* bytes, const plat::AbruptEndCount* count) {
  piece.count = nullptr;
  piece.path = path;
  piece.bytes = bytes;
  piece.count = count;
  plat::posix::run_on_fatal_signal(write_pieces);
}

}  // namespace

namespace plat {

void append_at_abrupt_end(const char* path, const char* bytes, const AbruptEndCount* count) {
  set_piece(file_piece, path, bytes, count);
}

void err_write_at_abrupt_end(const char* text, const AbruptEndCount* count) {
  set_piece(error_piece, nullptr, text, count);
}

}  // namespace plat
