// Appending to a file on POSIX: opened for each piece, so that nothing is
// held open between exchanges and a run that is killed loses no more than
// its last piece. Never waited for: a FIFO without a reader does not open,
// and a write that would block (a reader that stopped reading) gives the
// piece up, so the run goes on and can still be stopped.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>

#include "platform/files.h"
#include "platform/posix/posix_backend.h"

namespace plat {
namespace {

// The file the last append went to, for the fatal-signal handler: it
// appends only to that file, whatever the name has come to lead to since.
// The handler reads it only while known is set, after the rest is whole.
struct Appended {
  volatile std::sig_atomic_t known = 0;
  struct stat file {};
  std::array<char, PATH_MAX + 1> path{};
};
Appended last_appended;

// The file a stat of path found (nullptr: the stat failed) is the one
// appended to from now on; none is known when there is no stat or the path
// does not fit.
void note_file(const struct stat* st, const char* path) {
  last_appended.known = 0;
  if (!st || std::strlen(path) >= last_appended.path.size()) return;
  last_appended.file = *st;
  std::strcpy(last_appended.path.data(), path);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  last_appended.known = 1;
}

}  // namespace

void posix::note_append_target(const char* path) {
  struct stat st;
  note_file(stat(path, &st) == 0 ? &st : nullptr, path);
}

int posix::open_for_appending(const char* path, bool& created) {
  constexpr mode_t FILE_MODE = 0644;
  constexpr int FLAGS = O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  created = false;
  const int fd = open(path, FLAGS);
  if (fd >= 0 || errno != ENOENT) return fd;
  // A name that holds nothing: the file is made under that name itself, and
  // never through a symbolic link that leads to no file (it could lead to
  // an output's name).
  const int made = open(path, FLAGS | O_CREAT | O_EXCL, FILE_MODE);
  created = made >= 0;
  return made;
}

bool posix::appended_before(int fd, const char* path) {
  struct stat st;
  return last_appended.known && std::strcmp(last_appended.path.data(), path) == 0 && fstat(fd, &st) == 0 &&
         posix::same_identity(st, last_appended.file);
}

bool append_to_file(const char* path, std::string_view bytes) {
  bool created = false;
  int fd = posix::open_for_appending(path, created);
  if (fd < 0) return false;
  struct stat st;
  const bool known = fstat(fd, &st) == 0;
  note_file(known ? &st : nullptr, path);
  // A reader that goes away shows as a failed write, not as a signal.
  if (known && S_ISFIFO(st.st_mode)) std::signal(SIGPIPE, SIG_IGN);
  const bool whole = posix::write_all(fd, bytes.data(), bytes.size());
  return close(fd) == 0 && whole;
}

}  // namespace plat
