// A pseudo-terminal whose far end a test holds: the device a program opens
// as its serial port, with nobody answering, and what the program sent
// there read back once it is done.
#pragma once
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

class FarEnd {
 public:
  FarEnd() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0) device_ = ptsname(master_);
  }
  ~FarEnd() {
    if (master_ >= 0) close(master_);
  }
  FarEnd(const FarEnd&) = delete;
  FarEnd& operator=(const FarEnd&) = delete;

  // "" when no pseudo-terminal could be had.
  const std::string& device() const { return device_; }
  // Sends bytes to the program, as the far end of its line.
  bool send(const std::string& bytes) const {
    return write(master_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  }
  // What has come so far, without waiting.
  std::string received() const {
    std::string bytes;
    char buffer[256];
    for (ssize_t n; (n = read(master_, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<std::size_t>(n));
    return bytes;
  }

 private:
  int master_ = -1;
  std::string device_;
};
