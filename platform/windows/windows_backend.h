// The Windows backend's own declarations: what its files share among
// themselves (the clock and the finer timer, the keyboard the waits watch,
// the serial devices, putting a finished file in place, the text file).
#pragma once
#include <windows.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "platform/device_path.h"
#include "platform/files.h"

namespace plat::windows {

// ---- The clock the waits measure with, and the finer timer they need: by
// default Windows wakes a waiting program only every 15.6 ms, which would
// stretch a 1 ms or 3 ms pause five times over.

// Asks for 1 ms timer resolution for the rest of the run; once is enough.
void use_fine_timer();

// Microseconds on a clock that only moves forward.
int64_t monotonic_us();

// ---- What the waits need to know about the keyboard.

// The console input to wait on for keys, or nullptr when standard input is
// not a console.
HANDLE keyboard_handle();
// True when a key is waiting. Console input that gives no key (a key let
// go, a mouse move, the window resized) is read away, so that a wait on the
// console input ends for keys alone.
bool key_or_drop_other_input();

// ---- The serial ports: the open device of each port and the line settings
// of an initialisation byte.

// The name a port's device is opened by: a bare COMn (any case, any
// number) through the device namespace, \\.\COMn, the only name by which
// COM10 and above open; any other name as it is. false when the name is
// longer than DEVICE_PATH_MAX, which is refused, not cut.
bool device_open_name(const char* named, DevicePath& name);

// The system's serial device map, HKLM\HARDWARE\DEVICEMAP\SERIALCOMM: each
// serial port's driver writes one value there, named by the port's kernel
// device (\Device\Serial0), whose data is the port's COM name (COM1).
constexpr std::size_t KERNEL_DEVICE_NAME_MAX = 255;
using KernelDeviceName = std::array<char, KERNEL_DEVICE_NAME_MAX + 1>;
// The kernel device behind a COM name (any case) as the map gives it;
// false when the map has no such port, or cannot be read.
bool serial_map_device(const char* com_name, KernelDeviceName& kernel_name);
// True for the kernel device of a serial port over Bluetooth: the ports of
// the system's Bluetooth serial driver (bthmodem.sys) are
// \Device\BthModem0, \Device\BthModem1 and so on.
bool is_bluetooth_serial_device(const char* kernel_name);

enum class ModemLines { unknown, reported, none };
// Whether the driver can wait for the line's events (WaitCommEvent), or
// the line is looked at between waits on the keyboard alone.
enum class LineWaits { unknown, driver, sliced };

// DTR as last set; opening a device raises it, and RTS, which stays up.
struct ControlLines {
  bool dtr = true;
};

struct SerialDevice {
  HANDLE handle = INVALID_HANDLE_VALUE;  // opened for overlapped I/O
  bool hung_up = false;                  // the device has gone (unplugged): no character will come
  ModemLines lines = ModemLines::unknown;
  ControlLines control;
  uint16_t line_errors = 0;  // what the driver reported, for the next character received
  OVERLAPPED transfer{};     // reads and writes, one at a time
  OVERLAPPED event_wait{};   // the line's events
  DWORD events = 0;          // what the driver's wait saw
  bool wait_pending = false;
  LineWaits waits = LineWaits::unknown;
  int64_t char_us = 0;       // line time of one character at the initialised rate; 0 before
  int64_t line_free_us = 0;  // when what this program wrote has had its character times on the line
};

// The device of port 0 to 3, opened at its first use; nullptr when the port
// is absent (no device name, or nothing there that takes line settings).
SerialDevice* serial_device(int port);
// Closes every device, so that the next use finds each port anew.
void close_serial_devices();

// How many characters wait in the driver's input queue and how many it
// has yet to send; the error bits the driver reports are kept in the
// device. False once the device has gone.
bool queue_counts(SerialDevice& device, DWORD& waiting, DWORD& unsent);

// Modem status bits (DSR, CTS, RI, DCD); DSR and CTS on where the device
// cannot report its lines.
uint16_t modem_status(SerialDevice& device);

// The line settings of an initialisation byte, with DTR and RTS as last
// set: raw bytes both ways and no flow control by the
// driver, since the link handles XON/XOFF itself.
void line_settings(uint8_t init_byte, const ControlLines& control, DCB& dcb);

// Ends the driver's wait on the line if one is pending, before the device
// is closed.
void cancel_line_wait(SerialDevice& device);

// ---- Putting a finished file in the place of another in one step, so that
// the path never names a partly written file: what every whole-file write
// shares.

constexpr std::size_t COMMIT_PATH_SIZE = MAX_PATH * 2;  // room for the \\?\ form and a suffix
using CommitPath = std::array<char, COMMIT_PATH_SIZE>;

struct CommitFiles {
  CommitPath target;                               // the file replaced: the target of a symbolic link, else the path
  CommitPath temp;                                 // the new content, beside it
  DWORD old_attributes = INVALID_FILE_ATTRIBUTES;  // none: there is no file yet
};

// Finds the file that path really names. An existing file is opened for
// writing on the way, so one that may not be written (read-only, denied, a
// directory) is refused, as opening it for writing would be: false.
bool commit_target(const char* path, CommitFiles& files);

// A new, empty file beside the target for the new content, hidden so that
// no wildcard search finds it while it is written; INVALID_HANDLE_VALUE when
// it cannot be made.
HANDLE create_beside(CommitFiles& files);

// Gives the finished (flushed and closed) new file the target's name: over
// the old file with ReplaceFile, which keeps the old file's security and
// creation time, or with MoveFileEx where there is none. The file then has
// the old file's attributes, or a new file's. False when it cannot; the new
// file is then still there for the caller to delete.
bool put_in_place(const CommitFiles& files);

}  // namespace plat::windows

// A text file: a C runtime stream in text mode, and for an output the new
// file it is written to and the name that file takes when it is whole.
struct plat::TextFile {
  std::FILE* fp = nullptr;
  int error = 0;         // errno of the first write, flush or commit that failed
  bool pending = false;  // an output not yet under its name
  windows::CommitFiles commit{};
};

namespace plat::windows {

// The errno that stands for a system error code, so that every reason reads
// as the C runtime's.
int errno_of(DWORD error);

// The first failure is the one reported.
inline void keep_error(TextFile& file, int error) {
  if (file.error == 0) file.error = error != 0 ? error : EIO;
}

}  // namespace plat::windows
