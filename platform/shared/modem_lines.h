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

// Each system's own, for a port in range.
// The port's modem control register as its device has it; false when the
// port has no open device.
bool read_control(int port, uint8_t& value);
// Keeps value as the port's register and sets the device's lines to it;
// nothing when the port has no open device.
void write_control(int port, uint8_t value);

}  // namespace plat::modem_lines
