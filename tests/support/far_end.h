// A pseudo-terminal whose far end a test holds: the device a program opens
// as its serial port, with nobody answering, and what the program sent
// there read back once it is done.
#pragma once
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "tests/support/pseudo_terminal.h"

class FarEnd {
 public:
  // "" when no pseudo-terminal could be had.
  const std::string& device() const { return line_.device(); }
  // Sends bytes to the program, as the far end of its line.
  bool send(const std::string& bytes) const {
    return write(line_.master(), bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  }
  // What has come so far, without waiting.
  std::string received() const {
    std::string bytes;
    char buffer[256];
    for (ssize_t n; (n = read(line_.master(), buffer, sizeof buffer)) > 0;)
      bytes.append(buffer, static_cast<std::size_t>(n));
    return bytes;
  }

 private:
  PseudoTerminal line_{O_NONBLOCK | O_CLOEXEC};
};
