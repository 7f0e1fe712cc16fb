// The status register that the Linux parallel-port driver's status request
// (LPGETSTATUS) returns, turned into the printer status byte of the printer
// service.
#pragma once
#include <cstdint>

#include "platform/printer.h"

namespace plat {

// Lines of the status register as the driver reports them.
constexpr int LP_LINE_NOT_BUSY = 0x80;   // inverted by the port: set means not busy
constexpr int LP_LINE_NOT_ACK = 0x40;    // active low
constexpr int LP_LINE_PAPER_OUT = 0x20;  // active high
constexpr int LP_LINE_SELECTED = 0x10;   // active high
constexpr int LP_LINE_NOT_ERROR = 0x08;  // active low: set means no error

// The time-out bit has no line; it comes from the writes.
constexpr uint8_t printer_status_from_lp(int lines) {
  uint8_t status = 0;
  if (lines & LP_LINE_NOT_BUSY) status |= PRINTER_NOT_BUSY;
  if (!(lines & LP_LINE_NOT_ACK)) status |= PRINTER_ACK;
  if (lines & LP_LINE_PAPER_OUT) status |= PRINTER_PAPER_OUT;
  if (lines & LP_LINE_SELECTED) status |= PRINTER_SELECTED;
  if (!(lines & LP_LINE_NOT_ERROR)) status |= PRINTER_IO_ERROR;
  return status;
}

}  // namespace plat
