// What each system's printer ports share: the names of the ports, the
// status a port reads as, and the byte a device did not take, which goes
// out before any other. Opening a device, reading its status lines and
// writing to it are each system's own.
#pragma once
#include <cstdint>

#include "platform/printer.h"

namespace plat::printer_pieces {

constexpr const char* PRINTER_ENV[PRINTER_PORTS] = {"UTILLPT1", "UTILLPT2"};

// A port without a device that opens: off line, timed out.
constexpr uint8_t PRINTER_ABSENT = PRINTER_TIMEOUT;
// A device without status lines that can take a byte.
constexpr uint8_t PRINTER_READY = PRINTER_SELECTED | PRINTER_NOT_BUSY;

// How long one character may wait for the device to take it.
constexpr int PRINTER_WRITE_TIMEOUT_MS = 2000;

// Each system's own, for a port in range.
// The device a port prints into when the environment names none.
const char* default_device(int port);
// Opens the port's device at first use and keeps it open for the run;
// false when it does not open.
bool open_device(int port);
// The status byte of a port whose device is open.
uint8_t device_status(int port);
// One byte, waited for up to the system's write time-out.
bool write_waited(int port, uint8_t ch);
// One byte, tried once without waiting where the system can.
bool write_now(int port, uint8_t ch);

}  // namespace plat::printer_pieces
