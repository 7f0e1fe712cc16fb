// The modem lines: DSR, CTS, RI and DCD read for the status word, and the
// modem control register's DTR and RTS through the driver's line functions.
#include <windows.h>

#include "platform/serial.h"
#include "platform/windows/windows_serial.h"

namespace {

using plat::windows::ModemLines;
using plat::windows::SerialDevice;

struct LineBit {
  DWORD modem;
  uint16_t status;
};
constexpr LineBit STATUS_LINES[] = {{MS_DSR_ON, plat::SERIAL_DSR},
                                    {MS_CTS_ON, plat::SERIAL_CTS},
                                    {MS_RING_ON, plat::SERIAL_RI},
                                    {MS_RLSD_ON, plat::SERIAL_DCD}};

struct ControlBit {
  uint8_t mcr;
  DWORD set;
  DWORD clear;
};
constexpr ControlBit CONTROL_LINES[] = {{plat::MODEM_CONTROL_DTR, SETDTR, CLRDTR},
                                        {plat::MODEM_CONTROL_RTS, SETRTS, CLRRTS}};

constexpr uint8_t NO_REGISTER = 0xFF;  // what an address without a register reads

// The port whose modem control register sits at address, or -1.
int port_of_register(uint16_t address) {
  for (int k = 0; k < plat::SERIAL_PORTS; ++k)
    if (address == plat::COM_BASE[k] + plat::MODEM_CONTROL_OFFSET) return k;
  return -1;
}

}  // namespace

namespace plat::windows {

// A device without modem lines, or one that has gone, reads as DSR and CTS
// on: the link then meets silence, not a hang.
uint16_t modem_status(SerialDevice& d) {
  constexpr uint16_t assumed = SERIAL_DSR | SERIAL_CTS;
  if (d.lines == ModemLines::none || d.hung_up) return assumed;
  DWORD bits = 0;
  if (!GetCommModemStatus(d.handle, &bits)) {
    d.lines = ModemLines::none;
    return assumed;
  }
  d.lines = ModemLines::reported;
  uint16_t status = 0;
  for (const LineBit& line : STATUS_LINES)
    if (bits & line.modem) status |= line.status;
  return status;
}

}  // namespace plat::windows

namespace plat {

// The driver cannot read DTR and RTS back: the register holds what was
// last written, which the driver keeps.
uint8_t io_read(uint16_t address) {
  int port = port_of_register(address);
  windows::SerialDevice* d = port < 0 ? nullptr : windows::serial_device(port);
  return d ? d->mcr : NO_REGISTER;
}

// Devices without modem lines refuse the change; the register keeps it.
void io_write(uint16_t address, uint8_t value) {
  int port = port_of_register(address);
  windows::SerialDevice* d = port < 0 ? nullptr : windows::serial_device(port);
  if (!d) return;
  d->mcr = value;
  for (const ControlBit& line : CONTROL_LINES) EscapeCommFunction(d->handle, (value & line.mcr) ? line.set : line.clear);
}

}  // namespace plat
