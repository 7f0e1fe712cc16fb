// The lock of a file's replacements on POSIX: flock on ".NAME.lock" beside
// the file really replaced (the target of a symbolic link). The file itself
// cannot carry the lock: each replacement gives its name to a new file.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/files.h"
#include "platform/posix/posix_backend.h"

struct plat::ReplaceLock {
  int fd = -1;  // -1: a lock that locks nothing
  plat::posix::ReplacePath path{};
};

namespace plat {
namespace {

constexpr const char* LOCK_PREFIX = ".";
constexpr const char* LOCK_SUFFIX = ".lock";
constexpr mode_t LOCK_FILE_MODE = 0666;  // less the umask: every user who saves takes it
constexpr long RETRY_MS = 50;
constexpr long NS_PER_MS = 1000000;

bool lock_path(const char* path, posix::ReplacePath& lock) {
  posix::ReplacePath target;
  bool dangling = false;
  if (!posix::replaced_file(path, target, dangling)) return false;
  const char* slash = std::strrchr(target.data(), '/');
  const std::size_t start = slash ? static_cast<std::size_t>(slash - target.data() + 1) : 0;
  if (std::strlen(target.data()) + std::strlen(LOCK_PREFIX) + std::strlen(LOCK_SUFFIX) >= lock.size()) {
    errno = ENAMETOOLONG;
    return false;
  }
  std::memcpy(lock.data(), target.data(), start);
  std::strcpy(lock.data() + start, LOCK_PREFIX);
  std::strcat(lock.data(), target.data() + start);
  std::strcat(lock.data(), LOCK_SUFFIX);
  return true;
}

bool holds_the_name(int fd, const char* path) {
  struct stat held, named;
  return fstat(fd, &held) == 0 && stat(path, &named) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
}

}  // namespace

ReplaceLock* replace_lock(const char* path) {
  posix::ReplacePath lock;
  if (!lock_path(path, lock)) {
    posix::keep_replace_error(errno);
    return nullptr;
  }
  for (unsigned waited = 0;; waited += RETRY_MS) {
    const int fd = open(lock.data(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, LOCK_FILE_MODE);
    if (fd < 0) {
      if (errno == EACCES || errno == EROFS || errno == ENOENT) return new ReplaceLock{};
      posix::keep_replace_error(errno);
      return nullptr;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
      // The holder before removes the lock file as it lets go: a lock on
      // a file that no longer has the name is no lock, and is taken anew.
      if (holds_the_name(fd, lock.data())) return new ReplaceLock{fd, lock};
      errno = EWOULDBLOCK;
    }
    const int error = errno;
    close(fd);
    if ((error != EWOULDBLOCK && error != EINTR) || waited >= REPLACE_LOCK_WAIT_MS) {
      posix::keep_replace_error(error == EWOULDBLOCK ? posix::LOCK_HELD : error);
      return nullptr;
    }
    timespec pause = {0, RETRY_MS * NS_PER_MS};
    nanosleep(&pause, nullptr);
  }
}

// The lock file goes before the lock does, so that no lock file is left.
void replace_unlock(ReplaceLock* lock) {
  if (lock->fd >= 0) {
    unlink(lock->path.data());
    close(lock->fd);
  }
  delete lock;
}

}  // namespace plat
