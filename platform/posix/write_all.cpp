// A whole buffer written to a descriptor, for every writer of the POSIX
// backend, a fatal signal's handler among them (it calls write alone).
#include <unistd.h>

#include <cerrno>

#include "platform/posix/posix_backend.h"

namespace plat::posix {

bool write_all(int fd, const char* bytes, std::size_t length) {
  while (length > 0) {
    const ssize_t n = write(fd, bytes, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    length -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace plat::posix
