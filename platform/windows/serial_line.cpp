// The serial service on a communications device: line settings from the
// initialisation byte, one byte sent or received, and the status word.
#include <windows.h>

#include <algorithm>

#include "platform/process.h"
#include "platform/serial.h"
#include "platform/shared/serial_line_rules.h"
#include "platform/windows/windows_backend.h"

namespace {

using plat::windows::SerialDevice;

constexpr uint16_t TX_EMPTY_BITS = plat::SERIAL_TX_EMPTY | plat::SERIAL_TX_HOLDING_EMPTY;

// The driver's error flags as line status bits.
struct ErrorBit {
  DWORD error;
  uint16_t status;
};
constexpr ErrorBit ERROR_BITS[] = {{CE_OVERRUN, plat::SERIAL_OVERRUN},
                                   {CE_RXOVER, plat::SERIAL_OVERRUN},
                                   {CE_RXPARITY, plat::SERIAL_PARITY},
                                   {CE_FRAME, plat::SERIAL_FRAMING},
                                   {CE_BREAK, plat::SERIAL_BREAK}};

// A device that has gone still reads as having sent everything, so that a
// sender does not wait for it for ever. The transmitter is empty once the
// driver's queue is and what this program wrote has had its character
// times: COMSTAT's cbOutQue is "the number of bytes of user data remaining
// to be transmitted for all write operations" (learn.microsoft.com/windows/
// win32/api/winbase/ns-winbase-comstat), what the driver still holds, and
// falls to 0 while the UART's FIFO or a USB adapter's own buffer is still
// sending what it was handed.
uint16_t line_status(SerialDevice& d) {
  DWORD waiting = 0;
  DWORD unsent = 0;
  if (!plat::windows::queue_counts(d, waiting, unsent)) return TX_EMPTY_BITS;
  uint16_t status = d.line_errors;
  if (waiting > 0) status |= plat::SERIAL_DATA_READY;
  if (unsent == 0 && plat::windows::monotonic_us() >= d.line_free_us) status |= TX_EMPTY_BITS;
  return status;
}

// A character whose write has completed has left the driver, not the line:
// it goes out a character time after the one before it, or after its
// write.
void note_written(SerialDevice& d) {
  d.line_free_us = std::max(plat::windows::monotonic_us(), d.line_free_us) + d.char_us;
}

// Waits until what was written has had its character times on the line, on
// the console alone, so that a key ends the wait at once.
void wait_until_sent(SerialDevice& d) {
  plat::windows::use_fine_timer();
  HANDLE keyboard = plat::windows::keyboard_handle();
  for (int64_t left; (left = d.line_free_us - plat::windows::monotonic_us()) > 0;) {
    if (keyboard && plat::windows::key_or_drop_other_input()) return;
    const DWORD ms = static_cast<DWORD>((left + plat::US_PER_MS - 1) / plat::US_PER_MS);
    if (keyboard)
      WaitForSingleObject(keyboard, ms);
    else
      Sleep(ms);
  }
}

// One byte each way. A read asks only for a character that is already
// waiting and a write ends by the port's write time-out at the latest, so
// waiting here for the transfer to finish is short.
bool transfer_byte(SerialDevice& d, bool send, uint8_t& byte) {
  ResetEvent(d.transfer.hEvent);
  BOOL started =
      send ? WriteFile(d.handle, &byte, 1, nullptr, &d.transfer) : ReadFile(d.handle, &byte, 1, nullptr, &d.transfer);
  if (!started && GetLastError() != ERROR_IO_PENDING) return false;
  DWORD done = 0;
  return GetOverlappedResult(d.handle, &d.transfer, &done, TRUE) && done == 1;
}

}  // namespace

namespace plat::windows {

bool queue_counts(SerialDevice& d, DWORD& waiting, DWORD& unsent) {
  waiting = 0;
  unsent = 0;
  if (d.hung_up) return false;
  DWORD errors = 0;
  COMSTAT counts{};
  if (!ClearCommError(d.handle, &errors, &counts)) {
    d.hung_up = true;
    return false;
  }
  for (const ErrorBit& bit : ERROR_BITS)
    if (errors & bit.error) d.line_errors |= bit.status;
  waiting = counts.cbInQue;
  unsent = counts.cbOutQue;
  return true;
}

}  // namespace plat::windows

namespace plat {

uint16_t serial_init(int port, uint8_t init_byte) {
  windows::SerialDevice* d = windows::serial_device(port);
  if (!d) return SERIAL_TIMEOUT;
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  if (!GetCommState(d->handle, &dcb)) return SERIAL_TIMEOUT;
  windows::line_settings(init_byte, d->control, dcb);
  if (!SetCommState(d->handle, &dcb)) return SERIAL_TIMEOUT;
  d->char_us = init_char_time_us(init_byte);
  return static_cast<uint16_t>(line_status(*d) | windows::modem_status(*d));
}

uint16_t serial_send(int port, uint8_t ch) {
  windows::SerialDevice* d = windows::serial_device(port);
  if (!d) return SERIAL_TIMEOUT;
  bool sent = !d->hung_up && transfer_byte(*d, true, ch);
  if (sent) {
    note_written(*d);
    wait_until_sent(*d);
  }
  uint16_t status = line_status(*d);
  return sent ? status : static_cast<uint16_t>(status | SERIAL_TIMEOUT);
}

// The errors the driver reported since the last character go with this one,
// so that a character that came with an error is known as such.
uint16_t serial_receive(int port) {
  windows::SerialDevice* d = windows::serial_device(port);
  DWORD waiting = 0;
  DWORD unsent = 0;
  if (!d || !windows::queue_counts(*d, waiting, unsent) || waiting == 0) return SERIAL_TIMEOUT;
  uint8_t ch = 0;
  if (!transfer_byte(*d, false, ch)) return SERIAL_TIMEOUT;
  uint16_t word = static_cast<uint16_t>(d->line_errors | ch);
  d->line_errors = 0;
  return word;
}

uint16_t serial_status(int port) {
  windows::SerialDevice* d = windows::serial_device(port);
  if (!d) return SERIAL_TIMEOUT;
  return static_cast<uint16_t>(line_status(*d) | windows::modem_status(*d));
}

// The driver's queues cannot be read once the device has gone.
bool serial_line_lost(int port) {
  windows::SerialDevice* d = windows::serial_device(port);
  if (!d) return false;
  DWORD waiting = 0, unsent = 0;
  return !windows::queue_counts(*d, waiting, unsent);
}

}  // namespace plat
