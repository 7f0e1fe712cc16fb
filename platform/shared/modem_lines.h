// What each system's modem lines share: where the modem control registers
// sit, and how the lines a system reports make the status word. Reading
// and setting the lines are each system's own.
#pragma once
#include <cstddef>
#include <cstdint>

namespace plat::modem_lines {

// A modem line as the system reports it, and its bit in the status word.
template <typename SystemBits>
struct StatusLine {
  SystemBits system;
  uint16_t status;
};

template <typename SystemBits, std::size_t N>
uint16_t status_word(const StatusLine<SystemBits> (&lines)[N], SystemBits bits) {
  uint16_t status = 0;
  for (const StatusLine<SystemBits>& line : lines)
    if (bits & line.system) status |= line.status;
  return status;
}

}  // namespace plat::modem_lines
