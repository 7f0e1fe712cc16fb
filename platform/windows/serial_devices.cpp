// The devices behind COM1 to COM4 and the port table built from them: a
// port is present when its device opens and takes line settings.
#include <windows.h>

#include <array>

#include "platform/env.h"
#include "platform/serial.h"
#include "platform/windows/windows_serial.h"

namespace {

using plat::windows::SerialDevice;

constexpr const char* DEVICE_ENV[plat::SERIAL_PORTS] = {"UTILCOM1", "UTILCOM2", "UTILCOM3", "UTILCOM4"};
constexpr const char* DEFAULT_DEVICE[plat::SERIAL_PORTS] = {"\\\\.\\COM1", "\\\\.\\COM2", "\\\\.\\COM3",
                                                            "\\\\.\\COM4"};
// A read takes only what is waiting; a write to a full output queue waits
// this long at most.
constexpr DWORD SEND_TIMEOUT_MS = 1000;
constexpr COMMTIMEOUTS PORT_TIMEOUTS = {MAXDWORD, 0, 0, 0, SEND_TIMEOUT_MS};

enum class PortState { unknown, present, absent };

struct Port {
  PortState state = PortState::unknown;
  SerialDevice device;
};

std::array<Port, plat::SERIAL_PORTS> ports;

const char* device_path(int port) {
  const char* path = plat::get_env(DEVICE_ENV[port]);
  return path ? path : DEFAULT_DEVICE[port];
}

HANDLE new_event() { return CreateEventA(nullptr, TRUE, FALSE, nullptr); }

// Opened for overlapped I/O, so that a wait on the line can be one of
// several things waited for at once.
bool open_port(const char* path, SerialDevice& device) {
  if (path[0] == '\0') return false;
  HANDLE handle =
      CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  COMMTIMEOUTS timeouts = PORT_TIMEOUTS;
  device.transfer.hEvent = new_event();
  device.event_wait.hEvent = new_event();
  if (!GetCommState(handle, &dcb) || !SetCommTimeouts(handle, &timeouts) || !device.transfer.hEvent ||
      !device.event_wait.hEvent) {
    CloseHandle(handle);
    for (HANDLE event : {device.transfer.hEvent, device.event_wait.hEvent})
      if (event) CloseHandle(event);
    return false;
  }
  device.handle = handle;
  return true;
}

void close_device(SerialDevice& device) {
  plat::windows::cancel_line_wait(device);
  CloseHandle(device.handle);
  CloseHandle(device.transfer.hEvent);
  CloseHandle(device.event_wait.hEvent);
}

}  // namespace

namespace plat::windows {

SerialDevice* serial_device(int port) {
  if (port < 0 || port >= SERIAL_PORTS) return nullptr;
  Port& p = ports[static_cast<std::size_t>(port)];
  if (p.state == PortState::unknown) {
    p.device = SerialDevice{};
    p.device.mcr = MODEM_CONTROL_DTR | MODEM_CONTROL_RTS;  // as opening leaves the lines
    p.state = open_port(device_path(port), p.device) ? PortState::present : PortState::absent;
  }
  return p.state == PortState::present ? &p.device : nullptr;
}

void close_serial_devices() {
  for (Port& p : ports) {
    if (p.state == PortState::present) close_device(p.device);
    p = Port{};
  }
}

}  // namespace plat::windows

namespace plat {

void bios_serial_table(uint16_t (&base)[SERIAL_PORTS]) {
  windows::close_serial_devices();
  for (int k = 0; k < SERIAL_PORTS; ++k) base[k] = windows::serial_device(k) ? COM_BASE[k] : 0;
}

}  // namespace plat
