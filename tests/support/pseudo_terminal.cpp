#include "tests/support/pseudo_terminal.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

PseudoTerminal::PseudoTerminal(int extra_flags, bool hold_slave) {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | extra_flags);
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
  device_ = ptsname(master_);
  if (hold_slave) slave_ = open(device_.c_str(), O_RDWR | O_NOCTTY | extra_flags);
  ready_ = !hold_slave || slave_ >= 0;
}

PseudoTerminal::~PseudoTerminal() {
  if (slave_ >= 0) close(slave_);
  hang_up();
}

void PseudoTerminal::hang_up() {
  if (master_ >= 0) close(master_);
  master_ = -1;
}
