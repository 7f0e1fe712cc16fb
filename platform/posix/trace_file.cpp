// Appending to a file on POSIX: opened for each piece, so that nothing is
// held open between exchanges and a run that is killed loses no more than
// its last piece.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files.h"

namespace plat {

bool append_to_file(const char* path, std::string_view bytes) {
  constexpr mode_t FILE_MODE = 0644;
  int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, FILE_MODE);
  if (fd < 0) return false;
  bool whole = true;
  while (!bytes.empty()) {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      whole = false;
      break;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return close(fd) == 0 && whole;
}

}  // namespace plat
