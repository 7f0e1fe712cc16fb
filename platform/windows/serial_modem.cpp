// The modem lines: DSR, CTS, RI and DCD read for the status word, and DTR
// raised and dropped through the driver's line functions.
#include <windows.h>

#include "platform/serial.h"
#include "platform/shared/backend.h"
#include "platform/windows/windows_backend.h"

namespace {

using plat::windows::ModemLines;
using plat::windows::SerialDevice;

constexpr plat::serial_ports::StatusLine<DWORD> STATUS_LINES[] = {{MS_DSR_ON, plat::SERIAL_DSR},
                                                                  {MS_CTS_ON, plat::SERIAL_CTS},
                                                                  {MS_RING_ON, plat::SERIAL_RI},
                                                                  {MS_RLSD_ON, plat::SERIAL_DCD}};

// The line is kept as set, for the next initialisation's settings; a device
// without modem lines refuses the change.
void set_control_line(int port, bool plat::windows::ControlLines::*line, bool on, DWORD set, DWORD clear) {
  SerialDevice* d = plat::windows::serial_device(port);
  if (!d) return;
  d->control.*line = on;
  EscapeCommFunction(d->handle, on ? set : clear);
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
  return serial_ports::status_word(STATUS_LINES, bits);
}

}  // namespace plat::windows

namespace plat {

void serial_set_dtr(int port, bool on) { set_control_line(port, &windows::ControlLines::dtr, on, SETDTR, CLRDTR); }

}  // namespace plat
