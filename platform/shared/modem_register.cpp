// The modem control registers of COM1 to COM4 at their I/O addresses, over
// each system's modem lines.
#include "platform/shared/modem_lines.h"
#include "platform/serial.h"

namespace {

constexpr uint8_t NO_REGISTER = 0xFF;  // what an address without a register reads

// The port whose modem control register sits at address, or -1.
int port_of_register(uint16_t address) {
  for (int k = 0; k < plat::SERIAL_PORTS; ++k)
    if (address == plat::COM_BASE[k] + plat::MODEM_CONTROL_OFFSET) return k;
  return -1;
}

}  // namespace

namespace plat {

uint8_t io_read(uint16_t address) {
  int port = port_of_register(address);
  uint8_t value = NO_REGISTER;
  if (port < 0 || !modem_lines::read_control(port, value)) return NO_REGISTER;
  return value;
}

void io_write(uint16_t address, uint8_t value) {
  int port = port_of_register(address);
  if (port >= 0) modem_lines::write_control(port, value);
}

}  // namespace plat
