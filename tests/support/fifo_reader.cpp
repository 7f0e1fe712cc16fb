#include "tests/support/fifo_reader.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int POLL_MS = 20;

}  // namespace

FifoReader::FifoReader(const std::string& path) {
  if (mkfifo(path.c_str(), 0600) != 0) return;
  // Without waiting for a writer; one may come and go more than once.
  fd_ = open(path.c_str(), O_RDONLY | O_NONBLOCK);
  if (fd_ < 0) return;
  reader_ = std::thread([this] {
    for (;;) {
      pollfd pfd = {fd_, POLLIN, 0};
      poll(&pfd, 1, POLL_MS);
      char buf[4096];
      ssize_t n = read(fd_, buf, sizeof buf);
      if (n > 0)
        received_.append(buf, static_cast<std::size_t>(n));
      else if (done_)
        break;
    }
  });
}

FifoReader::~FifoReader() { stop(); }

std::string FifoReader::stop() {
  done_ = true;
  if (reader_.joinable()) reader_.join();
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  return received_;
}
