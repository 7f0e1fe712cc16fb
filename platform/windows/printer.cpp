// LPT1 and LPT2 as devices: a parallel port reports its status lines
// through the parallel driver's status request; a file, a pipe, a printer
// share or a port that refuses the request counts as selected with no
// error, so a plot can also go into a file.
#include <windows.h>
#include <winioctl.h>
#include <ntddpar.h>

#include <cstring>

#include "platform/env.h"
#include "platform/printer.h"

namespace plat {
namespace {

constexpr const char* PRINTER_ENV[PRINTER_PORTS] = {"UTILLPT1", "UTILLPT2"};
constexpr const char* PRINTER_DEFAULT[PRINTER_PORTS] = {"\\\\.\\LPT1", "\\\\.\\LPT2"};
// Names in the device namespace are opened, never created.
constexpr const char* DEVICE_NAMESPACE = "\\\\.\\";

// A port without a device that opens: off line, timed out.
constexpr uint8_t PRINTER_ABSENT = PRINTER_TIMEOUT;
// A device without status lines that can take a byte.
constexpr uint8_t PRINTER_READY = PRINTER_SELECTED | PRINTER_NOT_BUSY;

// How long one character may wait for the device to take it.
constexpr DWORD PRINTER_WRITE_TIMEOUT_MS = 2000;

constexpr int NO_PENDING_BYTE = -1;

struct PrinterDevice {
  HANDLE handle = INVALID_HANDLE_VALUE;
  bool has_status_lines = false;
  // A byte the device did not take yet: it goes out before any other, and
  // until it has, the port reads as timed out, so the sender waits for it.
  int pending = NO_PENDING_BYTE;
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

// Opened at first use and kept open for the run. A file named by the
// environment is created when it is missing and starts empty; devices, the
// default ports among them, are only opened.
PrinterDevice* open_device(int port) {
  if (port < 0 || port >= PRINTER_PORTS) return nullptr;
  PrinterDevice& device = devices[port];
  if (device.handle != INVALID_HANDLE_VALUE) return &device;
  const char* path = printer_device(port);
  if (path[0] == '\0') return nullptr;
  bool is_device = std::strncmp(path, DEVICE_NAMESPACE, std::strlen(DEVICE_NAMESPACE)) == 0;
  HANDLE handle = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, is_device ? OPEN_EXISTING : CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  // Ports take a write time-out; files and pipes refuse it and never need one.
  COMMTIMEOUTS timeouts{0, 0, 0, 0, PRINTER_WRITE_TIMEOUT_MS};
  SetCommTimeouts(handle, &timeouts);
  uint8_t lines = 0;
  device.handle = handle;
  device.has_status_lines = status_lines(handle, lines);
  return &device;
}

uint8_t device_status(const PrinterDevice& device) {
  uint8_t status = PRINTER_READY;
  if (device.has_status_lines && !status_lines(device.handle, status)) status = PRINTER_IO_ERROR;
  return status;
}

// One byte, waited for up to the write time-out. A pipe whose reader has
// gone, or a port in error, refuses it.
bool write_byte(HANDLE handle, uint8_t ch) {
  DWORD written = 0;
  return WriteFile(handle, &ch, 1, &written, nullptr) && written == 1;
}

// Hands the pending byte to the device first.
bool flush_pending(PrinterDevice& device) {
  if (device.pending == NO_PENDING_BYTE) return true;
  if (!write_byte(device.handle, static_cast<uint8_t>(device.pending))) return false;
  device.pending = NO_PENDING_BYTE;
  return true;
}

uint8_t status_with_pending(PrinterDevice& device) {
  uint8_t status = device_status(device);
  return flush_pending(device) ? status : status | PRINTER_TIMEOUT;
}

}  // namespace

const char* printer_device(int port) {
  if (port < 0 || port >= PRINTER_PORTS) return "";
  const char* named = get_env(PRINTER_ENV[port]);
  return named ? named : PRINTER_DEFAULT[port];
}

uint8_t printer_status(int port) {
  PrinterDevice* device = open_device(port);
  return device ? status_with_pending(*device) : PRINTER_ABSENT;
}

// A byte the device refuses, or does not take in time, shows as the
// time-out bit and is kept to go out first, so no byte of a plot is lost.
uint8_t printer_print(int port, uint8_t ch) {
  PrinterDevice* device = open_device(port);
  if (!device) return PRINTER_ABSENT;
  if (!flush_pending(*device)) return device_status(*device) | PRINTER_TIMEOUT;
  if (!write_byte(device->handle, ch)) device->pending = ch;
  return status_with_pending(*device);
}

}  // namespace plat
