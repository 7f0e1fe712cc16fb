// The printer service: LPT1 and LPT2 (printer ports 0 and 1) are devices
// named by UTILLPT1 and UTILLPT2 (default /dev/lp0 and /dev/lp1), by names
// of up to DEVICE_PATH_MAX characters.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/device_path.h"
#include "platform/serial.h"

namespace plat {

constexpr int PRINTER_PORTS = 2;

// Bits of the printer status byte.
constexpr uint8_t PRINTER_TIMEOUT = 0x01;
constexpr uint8_t PRINTER_IO_ERROR = 0x08;
constexpr uint8_t PRINTER_SELECTED = 0x10;
constexpr uint8_t PRINTER_PAPER_OUT = 0x20;
constexpr uint8_t PRINTER_ACK = 0x40;
constexpr uint8_t PRINTER_NOT_BUSY = 0x80;

// The file that the port prints into: its device, or a file to plot into;
// "" when the port has none.
const char* printer_device(int port);

// Function 0 over a block: prints the first of n bytes and as many after
// it as the device takes at once; taken tells how many it has of them (a
// first byte it refused is kept, counted, to go out before any other, and
// the status then shows a time-out). Returns the status byte.
uint8_t printer_print(int port, const uint8_t* bytes, std::size_t n, std::size_t& taken);
// Function 2: read the status byte.
uint8_t printer_status(int port);

// Once a write to the port failed for good (a full disk, a FIFO whose
// reader has gone, a device error where the device tells no status), the
// system's reason; nullptr while none has. A device that is only not ready
// (busy, out of paper, a full pipe) is no failure: it holds the byte.
const char* printer_write_failure(int port);

// The port's device and, once a first use could not open it, why not (its
// state and the system's reason); present while it is open or not yet
// tried. A port that does not open reads as off line.
PortInfo printer_port_info(int port);

}  // namespace plat
