// What the Windows serial backend's parts share: the open device of each
// port and the line settings of an initialisation byte.
#pragma once
#include <windows.h>

#include <cstdint>

namespace plat::windows {

enum class ModemLines { unknown, reported, none };
// Whether the driver can wait for the line's events (WaitCommEvent), or
// the line is looked at between waits on the keyboard alone.
enum class LineWaits { unknown, driver, sliced };

// DTR and RTS as last set; opening a device raises both.
struct ControlLines {
  bool dtr = true;
  bool rts = true;
};

struct SerialDevice {
  HANDLE handle = INVALID_HANDLE_VALUE;  // opened for overlapped I/O
  bool hung_up = false;  // the device has gone (unplugged): no character will come
  ModemLines lines = ModemLines::unknown;
  ControlLines control;
  uint16_t line_errors = 0;  // what the driver reported, for the next character received
  OVERLAPPED transfer{};     // reads and writes, one at a time
  OVERLAPPED event_wait{};   // the line's events
  DWORD events = 0;          // what the driver's wait saw
  bool wait_pending = false;
  LineWaits waits = LineWaits::unknown;
};

// The device of port 0 to 3, opened at its first use; nullptr when the port
// is absent (no device name, or nothing there that takes line settings).
SerialDevice* serial_device(int port);
// Closes every device, so that the next use finds each port anew.
void close_serial_devices();

// How many characters wait in the driver's input queue and how many it
// has yet to send; the error bits the driver reports are kept in the
// device. False once the device has gone.
bool queue_counts(SerialDevice& device, DWORD& waiting, DWORD& unsent);

// Modem status bits (DSR, CTS, RI, DCD); DSR and CTS on where the device
// cannot report its lines.
uint16_t modem_status(SerialDevice& device);

// The line settings of an initialisation byte, with DTR and RTS as last
// set: raw bytes both ways and no flow control by the
// driver, since the link handles XON/XOFF itself.
void line_settings(uint8_t init_byte, const ControlLines& control, DCB& dcb);

// Ends the driver's wait on the line if one is pending, before the device
// is closed.
void cancel_line_wait(SerialDevice& device);

}  // namespace plat::windows
