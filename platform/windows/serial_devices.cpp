// The devices behind COM1 to COM4 and the port table built from them. A
// port is judged by the system's list of device names, without opening it,
// since an open raises the device's DTR and RTS lines; only the port in use
// is opened. Windows opens a serial device for one program at a time, so a
// port that another program holds is refused with access denied.
//
// A COM port that the system has for a slot no setting names may be a
// serial port over Bluetooth, whose open blocks for seconds while it tries
// to reach its far device; the AUTO search passes over it. Which kernel
// device stands behind a COM name is told, without an open, by the
// system's serial device map (Microsoft's "External Naming of COM Ports",
// Windows driver documentation: Serial "writes an entry value under the
// \Registry\Machine\Hardware\DeviceMap\SERIALCOMM key. The name of the
// entry value is \Device\Serial<m> ... The value of \Device\Serial<m> is set
// to the value of PortName", the COM name). The other serial drivers
// write their ports there the same way, each under its own device's name.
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

constexpr const char* DEFAULT_DEVICE[plat::SERIAL_PORTS] = {"\\\\.\\COM1", "\\\\.\\COM2", "\\\\.\\COM3", "\\\\.\\COM4"};
constexpr const char* DEVICE_NAMESPACE = "\\\\.\\";
constexpr const char* BARE_PORT_PREFIX = "COM";
constexpr const char* NO_SUCH_DEVICE = "no such device";
constexpr const char* SERIAL_MAP_KEY = "HARDWARE\\DEVICEMAP\\SERIALCOMM";
constexpr const char* BLUETOOTH_DEVICE_PREFIX = "\\Device\\BthModem";
constexpr const char* BLUETOOTH_PORT_FORMAT = "a Bluetooth serial port (%s)";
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

// The device a setting names for the port (its UTILCOMn variable, else its
// UTILCOMn= line), nullptr when none does.
const char* named_device(int port) {
  auto k = static_cast<std::size_t>(port);
  if (const char* named = plat::get_env(DEVICE_ENV[k])) return named;
  return plat::serial_ports::configured_device(port);
}

const char* device_path(int port) {
  const char* named = named_device(port);
  return named ? named : DEFAULT_DEVICE[static_cast<std::size_t>(port)];
}

// A COM port that the system has for the slot and that is a Bluetooth one
// is passed over by the search; one that a setting names is the user's own
// choice.
void judge_found_port(PortInfo& info, int port) {
  if (named_device(port)) return;
  const char* com_name = DEFAULT_DEVICE[static_cast<std::size_t>(port)] + std::strlen(DEVICE_NAMESPACE);
  plat::windows::KernelDeviceName kernel_name{};
  if (!plat::windows::serial_map_device(com_name, kernel_name) ||
      !plat::windows::is_bluetooth_serial_device(kernel_name.data()))
    return;
  info.search_passes_over = true;
  std::snprintf(info.reason.data(), info.reason.size(), BLUETOOTH_PORT_FORMAT, kernel_name.data());
}

// The prefix (any case) followed by a number alone.
bool is_numbered(const char* name, const char* prefix) {
  const std::size_t length = std::strlen(prefix);
  if (_strnicmp(name, prefix, length) != 0) return false;
  const char* digits = name + length;
  return *digits != '\0' && std::strspn(digits, "0123456789") == std::strlen(digits);
}

bool is_bare_port_name(const char* name) { return is_numbered(name, BARE_PORT_PREFIX); }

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
    if (QueryDosDeviceA(path + prefix, targets, DEVICE_TARGETS_MAX) == 0 && GetLastError() == ERROR_FILE_NOT_FOUND)
      return set_state(info, PortState::no_device, NO_SUCH_DEVICE);
  }
  set_state(info, PortState::present, "");
  judge_found_port(info, port);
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

bool serial_map_device(const char* com_name, KernelDeviceName& kernel_name) {
  HKEY map = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, SERIAL_MAP_KEY, 0, KEY_QUERY_VALUE, &map) != ERROR_SUCCESS) return false;
  bool found = false;
  for (DWORD index = 0; !found; ++index) {
    char value_name[KERNEL_DEVICE_NAME_MAX + 1];
    DWORD name_size = sizeof value_name;
    BYTE data[KERNEL_DEVICE_NAME_MAX + 1];
    DWORD data_size = sizeof data - 1;  // room for a NUL the value may lack
    DWORD type = 0;
    const LONG result = RegEnumValueA(map, index, value_name, &name_size, nullptr, &type, data, &data_size);
    if (result == ERROR_NO_MORE_ITEMS) break;
    if (result != ERROR_SUCCESS || type != REG_SZ) continue;  // ERROR_MORE_DATA: no COM name is that long
    data[data_size] = '\0';
    if (_stricmp(reinterpret_cast<const char*>(data), com_name) != 0) continue;
    std::snprintf(kernel_name.data(), kernel_name.size(), "%s", value_name);
    found = true;
  }
  RegCloseKey(map);
  return found;
}

bool is_bluetooth_serial_device(const char* kernel_name) { return is_numbered(kernel_name, BLUETOOTH_DEVICE_PREFIX); }

SerialDevice* serial_device(int port) { return serial_ports::use_port(port) ? &port_device(port) : nullptr; }

void close_serial_devices() { serial_ports::close_ports(); }

}  // namespace plat::windows
