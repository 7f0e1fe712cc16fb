// Control of the fake printer ports: a scripted status byte and a record of
// every call, per port. fake::reset() returns both ports to READY with
// nothing recorded.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>

#include "platform/printer.h"

namespace fake {

constexpr uint8_t PRINTER_READY = plat::PRINTER_SELECTED | plat::PRINTER_NOT_BUSY;

// Calls as they appear in printer_calls.
constexpr char PRINTER_CALL_STATUS = 's';
constexpr char PRINTER_CALL_PRINT = 'p';

// The status that every status read and every print returns from now on.
void set_printer_status(int port, uint8_t status);
// Statuses for the next status reads, one each, before the steady one.
void queue_printer_status(int port, std::initializer_list<uint8_t> statuses);
// The file the port prints into, as plat::printer_device gives it; "" (no
// file) until set.
void set_printer_device(int port, const std::string& path);
// The port's device does not open, for that reason: from now on its status
// reads as a port without a device does (time-out alone, not selected), and
// plat::printer_port_info tells why.
void set_printer_open_failure(int port, plat::PortState state, const std::string& reason);
// The bytes printed on the port.
const std::string& printer_output(int port);
// Every call on the port in order: PRINTER_CALL_STATUS or PRINTER_CALL_PRINT
// (one for a block, which the fake printer takes whole).
const std::string& printer_calls(int port);

}  // namespace fake
