// What the POSIX serial backend's parts share: the open device of each port.
#pragma once
#include <cstdint>

namespace plat::posix {

enum class ModemLines { unknown, reported, none };

struct SerialDevice {
  int fd = -1;
  bool lost = false;  // the line has gone for good: nothing comes or goes again
  ModemLines lines = ModemLines::unknown;
  uint16_t modem_bits = 0;  // last modem status read
  int64_t modem_read_us = 0;
  uint8_t mcr = 0;  // modem control register as last written
};

// The device of port 0 to 3, opened at its first use; nullptr when the port
// is absent (no device name, no terminal, or the system console).
SerialDevice* serial_device(int port);
// Closes every device, so that the next use finds each port anew.
void close_serial_devices();

// Modem status bits (DSR, CTS, RI, DCD); DSR and CTS on where the device
// cannot report its lines. A fresh read, or one at most MODEM_CACHE_US old.
constexpr int64_t MODEM_CACHE_US = 1000;
uint16_t modem_status(SerialDevice& device, bool fresh);

// True once the line is lost: the terminal was hung up (the far end of a
// pseudo-terminal closed, a USB adapter was unplugged) or a call on it
// failed as calls fail on a device that is gone. A lost line never has a
// character waiting.
bool line_lost(SerialDevice& device);
// Takes note of a call on the device that failed with errno: the errors of
// a device that is gone (unplugged, hung up) make the line lost.
void note_failure(SerialDevice& device, int error);

int64_t monotonic_us();

}  // namespace plat::posix
