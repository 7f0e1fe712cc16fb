// LPT1 and LPT2 as devices: a parallel port reports its status lines
// through the parallel driver's status request; a file, a pipe, a printer
// share or a port that refuses the request counts as selected with no
// error, so a plot can also go into a file.
#include <windows.h>
#include <ntddpar.h>
#include <winioctl.h>

#include <cstring>

#include "platform/shared/backend.h"

namespace plat::printer_ports {
namespace {

constexpr const char* PRINTER_DEFAULT[PRINTER_PORTS] = {"\\\\.\\LPT1", "\\\\.\\LPT2"};
// Names in the device namespace are opened, never created.
constexpr const char* DEVICE_NAMESPACE = "\\\\.\\";

struct PrinterDevice {
  HANDLE handle = INVALID_HANDLE_VALUE;
  bool has_status_lines = false;
};
PrinterDevice devices[PRINTER_PORTS];

// The driver's status lines in the printer status byte; false when the
// device does not report them.
bool status_lines(HANDLE handle, uint8_t& status) {
  PAR_QUERY_INFORMATION info{};
  DWORD returned = 0;
  if (!DeviceIoControl(handle, IOCTL_PAR_QUERY_INFORMATION, nullptr, 0, &info, sizeof info, &returned, nullptr) ||
      returned != sizeof info)
    return false;
  status = 0;
  if (info.Status & PARALLEL_SELECTED) status |= PRINTER_SELECTED;
  if (info.Status & PARALLEL_PAPER_EMPTY) status |= PRINTER_PAPER_OUT;
  if (!(info.Status & PARALLEL_BUSY)) status |= PRINTER_NOT_BUSY;
  if (info.Status & (PARALLEL_OFF_LINE | PARALLEL_POWER_OFF | PARALLEL_NOT_CONNECTED)) status &= ~PRINTER_SELECTED;
  return true;
}

// Why the device did not open, in the system's own words (without the line
// end it adds). A device that another program holds (the spooler, for a
// port it prints to) refuses to share it.
void note_failure(int port, bool is_device, DWORD error) {
  PortState state = PortState::failed;
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) state = PortState::no_device;
  if (error == ERROR_SHARING_VIOLATION || (is_device && error == ERROR_ACCESS_DENIED)) state = PortState::busy;
  char text[REASON_MAX + 1] = "";
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text, sizeof text,
                 nullptr);
  text[std::strcspn(text, "\r\n")] = '\0';
  note_open_failure(port, state, text);
}

}  // namespace

const char* default_device(int port) { return PRINTER_DEFAULT[port]; }

// A file named by the environment is created when it is missing and starts
// empty; devices, the default ports among them, are only opened.
bool open_device(int port) {
  PrinterDevice& device = devices[port];
  if (device.handle != INVALID_HANDLE_VALUE) return true;
  const char* path = printer_device(port);
  if (path[0] == '\0') {
    note_open_failure(port, PortState::no_device, "");
    return false;
  }
  bool is_device = std::strncmp(path, DEVICE_NAMESPACE, std::strlen(DEVICE_NAMESPACE)) == 0;
  HANDLE handle = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, is_device ? OPEN_EXISTING : CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    note_failure(port, is_device, GetLastError());
    return false;
  }
  note_open_failure(port, PortState::present, "");
  // Ports take a write time-out, which bounds each try of a byte; files and
  // pipes refuse it and never need one.
  COMMTIMEOUTS timeouts{0, 0, 0, 0, PRINTER_WRITE_TIMEOUT_MS};
  SetCommTimeouts(handle, &timeouts);
  uint8_t lines = 0;
  device.handle = handle;
  device.has_status_lines = status_lines(handle, lines);
  return true;
}

uint8_t device_status(int port) {
  const PrinterDevice& device = devices[port];
  uint8_t status = PRINTER_READY;
  if (device.has_status_lines && !status_lines(device.handle, status)) status = PRINTER_IO_ERROR;
  return status;
}

// A pipe whose reader has gone, or a port in error, refuses the byte; a
// port that does not take it within its write time-out writes nothing.
// A refusal is for good where the device tells no status (a file on a
// full disk, a pipe whose reader has gone); a port's status says what holds it.
std::size_t write_now(int port, const uint8_t* bytes, std::size_t n) {
  DWORD written = 0;
  if (WriteFile(devices[port].handle, bytes, static_cast<DWORD>(n), &written, nullptr)) return written;
  const DWORD error = GetLastError();
  if (!devices[port].has_status_lines) {
    char text[REASON_MAX + 1] = "";
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text, sizeof text,
                   nullptr);
    text[std::strcspn(text, "\r\n")] = '\0';
    note_write_failure(port, text);
  }
  return 0;
}

}  // namespace plat::printer_ports
