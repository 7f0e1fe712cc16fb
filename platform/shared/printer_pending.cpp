// The printer service over each system's devices: a byte the device
// refuses is kept, and until it has gone out the port reads as timed out,
// so the sender waits for it and no byte of a plot is lost. The sender
// waits on the status, never on a write: each write is one try, and a kept
// byte is tried again at a status poll only while the status shows no
// fault, since a driver may sleep in a write to a printer out of paper or
// in error (Linux's lp without LPABORT: 10 s a try).
#include <array>
#include <cstdio>

#include "platform/printer.h"
#include "platform/process.h"
#include "platform/shared/backend.h"

namespace plat {
namespace {

using namespace printer_ports;

constexpr int NO_PENDING_BYTE = -1;

// Status bits under which the device would fail the write of a kept byte.
constexpr uint8_t PRINTER_FAULT = PRINTER_PAPER_OUT | PRINTER_IO_ERROR;

// A byte the device did not take yet, for each port.
struct PendingByte {
  int byte = NO_PENDING_BYTE;
};
PendingByte pending[PRINTER_PORTS];

// Why each port's device did not open at its first use.
struct OpenVerdict {
  PortState state = PortState::present;
  std::array<char, REASON_MAX + 1> reason{};
};
OpenVerdict verdicts[PRINTER_PORTS];

// Why a write to each port's device failed for good; empty while none has.
std::array<char, REASON_MAX + 1> write_failures[PRINTER_PORTS];
bool write_failed[PRINTER_PORTS];

bool has_device(int port) { return port >= 0 && port < PRINTER_PORTS && open_device(port); }

// Tries once to hand the pending byte to the device.
bool flush_pending(int port) {
  if (pending[port].byte == NO_PENDING_BYTE) return true;
  const auto byte = static_cast<uint8_t>(pending[port].byte);
  if (write_now(port, &byte, 1) != 1) return false;
  pending[port].byte = NO_PENDING_BYTE;
  return true;
}

// A kept byte is offered again only to a device that shows no fault and can
// take a byte now.
uint8_t status_with_pending(int port) {
  const uint8_t status = device_status(port);
  if (pending[port].byte == NO_PENDING_BYTE) return status;
  if ((status & (PRINTER_FAULT | PRINTER_TIMEOUT)) || !flush_pending(port)) return status | PRINTER_TIMEOUT;
  return status;
}

}  // namespace

namespace printer_ports {

void note_open_failure(int port, PortState state, const char* reason) {
  OpenVerdict& verdict = verdicts[port];
  verdict.state = state;
  std::snprintf(verdict.reason.data(), verdict.reason.size(), "%s", reason);
}

void note_write_failure(int port, const char* reason) {
  write_failed[port] = true;
  std::snprintf(write_failures[port].data(), write_failures[port].size(), "%s", reason);
}

}  // namespace printer_ports

const char* printer_write_failure(int port) {
  if (port < 0 || port >= PRINTER_PORTS || !write_failed[port]) return nullptr;
  return write_failures[port].data();
}

const char* printer_device(int port) {
  if (port < 0 || port >= PRINTER_PORTS) return "";
  const char* named = get_env(PRINTER_ENV[port]);
  return named ? named : default_device(port);
}

PortInfo printer_port_info(int port) {
  PortInfo info{};
  info.state = PortState::present;
  if (port < 0 || port >= PRINTER_PORTS) return info;
  if (!serial_ports::set_device(info, printer_device(port))) return info;
  info.state = verdicts[port].state;
  info.reason = verdicts[port].reason;
  return info;
}

uint8_t printer_status(int port) { return has_device(port) ? status_with_pending(port) : PRINTER_ABSENT; }

// A block whose first byte the device refuses, or does not take in time,
// shows as the time-out bit, and that byte is kept to go out first. The
// sender prints only once the status is clear, that is once an earlier
// byte has gone out; one that has not is tried once more, and while it
// stays nothing of the new block is taken.
uint8_t printer_print(int port, const uint8_t* bytes, std::size_t n, std::size_t& taken) {
  taken = 0;
  if (!has_device(port)) return PRINTER_ABSENT;
  if (n == 0) return device_status(port);
  if (!flush_pending(port)) return device_status(port) | PRINTER_TIMEOUT;
  taken = write_now(port, bytes, n);
  if (taken == 0) {
    pending[port].byte = bytes[0];
    taken = 1;
    return device_status(port) | PRINTER_TIMEOUT;
  }
  return device_status(port);
}

}  // namespace plat
