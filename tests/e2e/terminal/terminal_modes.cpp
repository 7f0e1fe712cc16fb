#include "tests/e2e/terminal/terminal_modes.h"

#include <pty.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

namespace {

void compare(std::string& difference, const char* field, unsigned long before, unsigned long after) {
  if (before == after) return;
  char line[96];
  std::snprintf(line, sizeof line, "%s %#lx, now %#lx; ", field, before, after);
  difference += line;
}

}  // namespace

termios new_terminal_modes() {
  int master = -1, slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) throw std::runtime_error("no pseudo-terminal");
  termios modes{};
  int got = tcgetattr(master, &modes);
  close(slave);
  close(master);
  if (got != 0) throw std::runtime_error("a new pseudo-terminal without modes");
  return modes;
}

std::string modes_difference(const termios& before, const termios& after) {
  std::string difference;
  compare(difference, "input", before.c_iflag, after.c_iflag);
  compare(difference, "output", before.c_oflag, after.c_oflag);
  compare(difference, "control", before.c_cflag, after.c_cflag);
  compare(difference, "local", before.c_lflag, after.c_lflag);
  compare(difference, "input speed", cfgetispeed(&before), cfgetispeed(&after));
  compare(difference, "output speed", cfgetospeed(&before), cfgetospeed(&after));
  for (int i = 0; i < NCCS; ++i) {
    char field[32];
    std::snprintf(field, sizeof field, "c_cc[%d]", i);
    compare(difference, field, before.c_cc[i], after.c_cc[i]);
  }
  return difference;
}
