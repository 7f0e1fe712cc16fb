// The modem lines: DSR, CTS, RI and DCD read for the status word, and DTR
// raised and dropped through the device's line controls.
#include <sys/ioctl.h>

#include <cerrno>

#include "platform/posix/posix_backend.h"
#include "platform/serial.h"
#include "platform/shared/backend.h"

namespace {

using plat::posix::ModemLines;
using plat::posix::SerialDevice;

constexpr plat::serial_ports::StatusLine<int> STATUS_LINES[] = {{TIOCM_DSR, plat::SERIAL_DSR},
                                                                {TIOCM_CTS, plat::SERIAL_CTS},
                                                                {TIOCM_RI, plat::SERIAL_RI},
                                                                {TIOCM_CD, plat::SERIAL_DCD}};

// Devices without modem lines refuse the change, which is no failure of
// the line.
void set_control_line(int port, int line, bool on) {
  SerialDevice* d = plat::posix::serial_device(port);
  if (d) ioctl(d->fd, on ? TIOCMBIS : TIOCMBIC, &line);
}

}  // namespace

namespace plat::posix {

namespace {

// A device without modem lines (a pseudo-terminal, ENOTTY) reads as DSR
// and CTS on: a wait for the lines then never outlasts the line itself,
// whose loss the caller learns from serial_line_lost. A read that fails
// otherwise is a request the adapter did not answer this time (a control
// transfer that stalled or timed out: cp210x_tiocmget passes its error
// through, ftdi_get_modem_status makes it EIO): the lines read before
// stand, or all off before any read, and the next status asks again; only
// a device that is gone ends the line (note_request_failure).
bool read_modem_lines(SerialDevice& d, int64_t now) {
  int bits = 0;
  if (ioctl(d.fd, TIOCMGET, &bits) != 0) {
    const int error = errno;
    if (error == ENOTTY || error == EINVAL)
      d.lines = ModemLines::none;
    else
      note_request_failure(d, error);
    return false;
  }
  d.lines = ModemLines::reported;
  d.modem_read_us = now;
  d.modem_bits = serial_ports::status_word(STATUS_LINES, bits);
  if (d.dsr_assumed) d.modem_bits |= SERIAL_DSR;
  return true;
}

}  // namespace

uint16_t modem_status(SerialDevice& d, bool fresh) {
  constexpr uint16_t assumed = SERIAL_DSR | SERIAL_CTS;
  if (d.lines == ModemLines::none) return assumed;
  int64_t now = monotonic_us();
  const bool kept = d.modem_read_in_send || now - d.modem_read_us < MODEM_CACHE_US;
  d.modem_read_in_send = false;
  if (!fresh && d.lines == ModemLines::reported && kept) return d.modem_bits;
  read_modem_lines(d, now);
  return d.lines == ModemLines::none ? assumed : d.modem_bits;
}

// Some adapters answer each read with a transfer on the bus (FTDI's
// ftdi_tiocmget asks the adapter by a control request, ftdi_get_modem_status:
// about a millisecond): made while the character is on the line, the read
// costs the line nothing. Read then, the lines are as old when the next
// character goes as those of a poll made just before the pacing wait.
void read_modem_lines_in_send(SerialDevice& d) {
  if (d.lines != ModemLines::reported) return;
  d.modem_read_in_send = read_modem_lines(d, monotonic_us());
}

}  // namespace plat::posix

namespace plat {

void serial_set_dtr(int port, bool on) { set_control_line(port, TIOCM_DTR, on); }

}  // namespace plat
