// A pseudo-terminal that a test holds: the master end, which the test
// reads and writes as the far end of a line, and the slave end's device,
// which a program or the serial service under test opens as its port.
#pragma once
#include <string>

class PseudoTerminal {
 public:
  // Both ends are opened O_RDWR | O_NOCTTY with extra_flags (O_NONBLOCK,
  // O_CLOEXEC) added. With hold_slave the test keeps the slave end open
  // too, so that the line stays up between the programs that open it.
  explicit PseudoTerminal(int extra_flags = 0, bool hold_slave = false);
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  // False when no pseudo-terminal could be had.
  bool ready() const { return ready_; }
  int master() const { return master_; }
  int slave() const { return slave_; }  // -1 unless held
  // The slave end's path; "" when there is none.
  const std::string& device() const { return device_; }
  // Closes the master end now: the line is hung up for whoever holds the
  // slave end.
  void hang_up();

 private:
  int master_ = -1;
  int slave_ = -1;
  bool ready_ = false;
  std::string device_;
};
