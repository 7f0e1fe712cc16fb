// The printer service over each system's devices: a byte the device
// refuses is kept, and until it has gone out the port reads as timed out,
// so the sender waits for it and no byte of a plot is lost.
#include "platform/process.h"
#include "platform/printer.h"
#include "platform/shared/backend.h"

namespace plat {
namespace {

using namespace printer_ports;

constexpr int NO_PENDING_BYTE = -1;

// A byte the device did not take yet, for each port.
struct PendingByte {
  int byte = NO_PENDING_BYTE;
};
PendingByte pending[PRINTER_PORTS];

bool has_device(int port) { return port >= 0 && port < PRINTER_PORTS && open_device(port); }

// Tries once to hand the pending byte to the device.
bool flush_pending(int port) {
  if (pending[port].byte == NO_PENDING_BYTE) return true;
  if (!write_now(port, static_cast<uint8_t>(pending[port].byte))) return false;
  pending[port].byte = NO_PENDING_BYTE;
  return true;
}

uint8_t status_with_pending(int port) {
  uint8_t status = device_status(port);
  return flush_pending(port) ? status : status | PRINTER_TIMEOUT;
}

}  // namespace

const char* printer_device(int port) {
  if (port < 0 || port >= PRINTER_PORTS) return "";
  const char* named = get_env(PRINTER_ENV[port]);
  return named ? named : default_device(port);
}

uint8_t printer_status(int port) { return has_device(port) ? status_with_pending(port) : PRINTER_ABSENT; }

// A byte the device refuses, or does not take in time, shows as the
// time-out bit and is kept to go out first.
uint8_t printer_print(int port, uint8_t ch) {
  if (!has_device(port)) return PRINTER_ABSENT;
  // The sender prints only once the status is clear, that is once an
  // earlier byte has gone out; one that has not is waited for first.
  if (pending[port].byte != NO_PENDING_BYTE && !write_waited(port, static_cast<uint8_t>(pending[port].byte)))
    return device_status(port) | PRINTER_TIMEOUT;
  pending[port].byte = NO_PENDING_BYTE;
  if (!write_waited(port, ch)) pending[port].byte = ch;
  return status_with_pending(port);
}

}  // namespace plat
