// The modem lines: DSR, CTS, RI and DCD read for the status word, and the
// modem control register's DTR and RTS through the driver's line functions.
#include <windows.h>

#include "platform/shared/modem_lines.h"
#include "platform/serial.h"
#include "platform/windows/windows_serial.h"

namespace {

using plat::windows::ModemLines;
using plat::windows::SerialDevice;

constexpr plat::modem_lines::StatusLine<DWORD> STATUS_LINES[] = {{MS_DSR_ON, plat::SERIAL_DSR},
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
  return modem_lines::status_word(STATUS_LINES, bits);
}

}  // namespace plat::windows

namespace plat::modem_lines {

// The driver cannot read DTR and RTS back: the register holds what was
// last written, which the driver keeps.
bool read_control(int port, uint8_t& value) {
  windows::SerialDevice* d = windows::serial_device(port);
  if (!d) return false;
  value = d->mcr;
  return true;
}

// Devices without modem lines refuse the change; the register keeps it.
void write_control(int port, uint8_t value) {
  windows::SerialDevice* d = windows::serial_device(port);
  if (!d) return;
  d->mcr = value;
  for (const ControlBit& line : CONTROL_LINES) EscapeCommFunction(d->handle, (value & line.mcr) ? line.set : line.clear);
}

}  // namespace plat::modem_lines
