// The devices behind COM1 to COM4 and the port table built from them. A
// port is judged by the system's list of device names, without opening it,
// since an open raises the device's DTR and RTS lines; only the port in use
// is opened. Windows opens a serial device for one program at a time, so a
// port that another program holds is refused with access denied.
#include <windows.h>

#include <array>
#include <cstdio>
#include <cstring>

#include "platform/process.h"
#include "platform/serial.h"
#include "platform/shared/backend.h"
#include "platform/windows/windows_backend.h"

namespace {

using plat::PortInfo;
using plat::PortState;
using plat::serial_ports::DEVICE_ENV;
using plat::serial_ports::set_state;
using plat::windows::SerialDevice;

constexpr const char* DEFAULT_DEVICE[plat::SERIAL_PORTS] = {"\\\\.\\COM1", "\\\\.\\COM2", "\\\\.\\COM3",
                                                            "\\\\.\\COM4"};
constexpr const char* DEVICE_NAMESPACE = "\\\\.\\";
constexpr const char* BARE_PORT_PREFIX = "COM";
constexpr const char* NO_SUCH_DEVICE = "no such device";
constexpr DWORD DEVICE_TARGETS_MAX = 1024;
// A read takes only what is waiting; a write to a full output queue waits
// this long at most.
constexpr DWORD SEND_TIMEOUT_MS = 1000;
constexpr COMMTIMEOUTS PORT_TIMEOUTS = {MAXDWORD, 0, 0, 0, SEND_TIMEOUT_MS};

std::array<SerialDevice, plat::SERIAL_PORTS> port_devices;

SerialDevice& port_device(int port) { return port_devices[static_cast<std::size_t>(port)]; }

// The system's own words for an error, without the line end it adds.
void set_error(PortInfo& info, DWORD error) {
  PortState state = PortState::failed;
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) state = PortState::no_device;
  if (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION) state = PortState::busy;
  char text[plat::REASON_MAX + 1] = "";
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text, sizeof text,
                 nullptr);
  text[std::strcspn(text, "\r\n")] = '\0';
  set_state(info, state, text);
}

const char* device_path(int port) {
  auto k = static_cast<std::size_t>(port);
  if (const char* named = plat::get_env(DEVICE_ENV[k])) return named;
  const char* configured = plat::serial_ports::configured_device(port);
  return configured ? configured : DEFAULT_DEVICE[k];
}

bool is_bare_port_name(const char* name) {
  const std::size_t prefix = std::strlen(BARE_PORT_PREFIX);
  if (_strnicmp(name, BARE_PORT_PREFIX, prefix) != 0) return false;
  const char* digits = name + prefix;
  return *digits != '\0' && std::strspn(digits, "0123456789") == std::strlen(digits);
}

// A device of the \\.\ namespace is there when the system knows its name;
// any other path is left for the open to judge.
void judge(PortInfo& info, int port) {
  plat::DevicePath name{};
  if (!plat::windows::device_open_name(device_path(port), name)) {
    plat::serial_ports::set_device(info, device_path(port));  // refused: too long
    return;
  }
  plat::serial_ports::set_device(info, name.data());
  const char* path = info.device.data();
  if (path[0] == '\0') return set_state(info, PortState::no_device, "");
  std::size_t prefix = std::strlen(DEVICE_NAMESPACE);
  if (std::strncmp(path, DEVICE_NAMESPACE, prefix) == 0) {
    char targets[DEVICE_TARGETS_MAX];
    if (QueryDosDeviceA(path + prefix, targets, DEVICE_TARGETS_MAX) == 0 &&
        GetLastError() == ERROR_FILE_NOT_FOUND)
      return set_state(info, PortState::no_device, NO_SUCH_DEVICE);
  }
  set_state(info, PortState::present, "");
}

HANDLE new_event() { return CreateEventA(nullptr, TRUE, FALSE, nullptr); }

}  // namespace

namespace plat::serial_ports {

// Opened for overlapped I/O, so that a wait on the line can be one of
// several things waited for at once.
bool open_device(int port) {
  PortInfo& info = port_info(port);
  HANDLE handle = CreateFileA(info.device.data(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OVERLAPPED, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    set_error(info, GetLastError());
    return false;
  }
  SerialDevice device;
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  COMMTIMEOUTS timeouts = PORT_TIMEOUTS;
  device.transfer.hEvent = new_event();
  device.event_wait.hEvent = new_event();
  if (!GetCommState(handle, &dcb) || !SetCommTimeouts(handle, &timeouts) || !device.transfer.hEvent ||
      !device.event_wait.hEvent) {
    set_error(info, GetLastError());
    CloseHandle(handle);
    for (HANDLE event : {device.transfer.hEvent, device.event_wait.hEvent})
      if (event) CloseHandle(event);
    return false;
  }
  device.handle = handle;
  port_device(port) = device;
  return true;
}

void close_device(int port) {
  SerialDevice& device = port_device(port);
  plat::windows::cancel_line_wait(device);
  CloseHandle(device.handle);
  CloseHandle(device.transfer.hEvent);
  CloseHandle(device.event_wait.hEvent);
  device = SerialDevice{};
}

void judge_devices() {
  for (int k = 0; k < plat::SERIAL_PORTS; ++k) judge(port_info(k), k);
}

}  // namespace plat::serial_ports

namespace plat::windows {

bool device_open_name(const char* named, DevicePath& name) {
  const char* prefix = is_bare_port_name(named) ? DEVICE_NAMESPACE : "";
  const int length = std::snprintf(name.data(), name.size(), "%s%s", prefix, named);
  if (length >= 0 && static_cast<std::size_t>(length) < name.size()) return true;
  name[0] = '\0';
  return false;
}

SerialDevice* serial_device(int port) { return serial_ports::use_port(port) ? &port_device(port) : nullptr; }

void close_serial_devices() { serial_ports::close_ports(); }

}  // namespace plat::windows
