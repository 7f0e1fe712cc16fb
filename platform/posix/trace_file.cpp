// Appending to a file on POSIX: opened for each piece, so that nothing is
// held open between exchanges and a run that is killed loses no more than
// its last piece. Never waited for: a FIFO without a reader does not open,
// and a write that would block (a reader that stopped reading) gives the
// piece up, so the run goes on and can still be stopped.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/files.h"
#include "platform/posix/posix_backend.h"

namespace plat {

bool append_to_file(const char* path, std::string_view bytes) {
  constexpr mode_t FILE_MODE = 0644;
  int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, FILE_MODE);
  if (fd < 0) return false;
  // A reader that goes away shows as a failed write, not as a signal.
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode)) std::signal(SIGPIPE, SIG_IGN);
  const bool whole = posix::write_all(fd, bytes.data(), bytes.size());
  return close(fd) == 0 && whole;
}

}  // namespace plat
