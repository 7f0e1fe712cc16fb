// What a Unix system gives the POSIX backend: the files of platform/linux/
// implement these for Linux, and a port to another Unix writes its own
// versions of these alone, in platform/<system>/ (the build chooses the
// folder by the system). Its parallel-port driver, its console, its wait
// finer than a millisecond, its own fatal signals, how its serial devices
// are found and what their drivers count, and what a replaced file keeps
// beyond its mode.
#pragma once
#include <poll.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>

#include "platform/device_path.h"
#include "platform/serial.h"

namespace plat::posix {

using plat::DevicePath;

// The printer status byte as the status lines of a printer device give it
// (the time-out bit aside); false when fd is not a device that reports its
// lines.
bool printer_status_lines(int fd, uint8_t& status);
// Makes a write to a printer device that is out of paper, off line or in
// error fail at once rather than after the driver's own wait. True when
// that setting outlives the open file and was not on before: the caller
// then undoes it with printer_fail_as_before before the program ends.
bool printer_fail_at_once(int fd);
void printer_fail_as_before(int fd);

// True when a character device, by its number, is one the system writes its
// console to.
bool is_system_console(dev_t device);

// poll with a time-out in microseconds.
int poll_us(pollfd* fds, nfds_t count, int64_t timeout_us);
// Has every timed wait of the program (poll_us, delay_ms) end as close to
// its time as the system can, for the rest of the run; once is enough.
void use_fine_timer();

// The signals beyond the POSIX ones whose default action ends a program on
// this system. Writes at most room of them into signals and returns how
// many it wrote.
int system_fatal_signals(int* signals, int room);

// The serial devices under root in the order ports take them: UARTs the
// kernel knows a type for, then USB adapters, then USB modems (CDC ACM),
// each by number, never the console. Returns how many, at most max.
constexpr std::size_t FOUND_DEVICES_MAX = 16;
std::size_t find_serial_devices(const char* root, DevicePath* found, std::size_t max);
// True when a device's name (without its folder) is one the system gives
// USB modems (CDC ACM), whose DSR is only what the device notifies.
bool is_usb_modem_name(const char* name);

// False for a UART slot that the kernel lists with no UART behind it (a
// port type of "unknown"); true for every other device.
bool uart_behind(const char* root, const char* path);
// True when the character device is a terminal by its number, found
// without opening it.
bool is_terminal_device(dev_t device);
// True when it is a pseudo-terminal, by its number: a device with no wire,
// whose character size and parity the system keeps as it likes (Linux's
// pty forces 8 bits and no parity).
bool is_pseudo_terminal(dev_t device);
// A device node (st_dev, st_ino of the node) and whether some open file
// holds an advisory lock on it, found without opening it. The system's
// list of locks is read once for all the nodes (it is slow to read on some
// machines: 25 ms on these).
struct NodeLock {
  dev_t node_fs;
  ino_t node;
  bool locked;
};
void find_locked_nodes(NodeLock* nodes, std::size_t count);
// A process other than this one that has the character device open, among
// those whose open files this user may see; 0 when none is seen.
pid_t process_holding(dev_t device);
// The command a process runs, by its name ("ModemManager"); false when the
// system does not tell this user.
bool process_command(pid_t pid, char* name, std::size_t size);

// The line errors a serial device's driver has counted since it was loaded
// (Linux: TIOCGICOUNT); false when the driver keeps no such counts or the
// device does not answer. An overrun is the UART's or a buffer's alike.
struct LineErrorCounts {
  uint64_t frame = 0;
  uint64_t parity = 0;
  uint64_t breaks = 0;
  uint64_t overrun = 0;
};
bool line_error_counts(int fd, LineErrorCounts& counts);

// The name of the driver behind a serial device as the system names it
// ("ftdi_sio"), "" when it does not; root as for uart_behind.
constexpr std::size_t DRIVER_NAME_MAX = 31;
void serial_driver_name(const char* root, const char* path, char* driver, std::size_t size);
// Whether the adapter behind the driver makes a line that the driver takes
// and reports back as asked: made (or nothing known against it), or cannot
// (text says why).
enum class AdapterLine { made, cannot };
AdapterLine adapter_line(const char* driver, const LineSettings& asked, char* text, std::size_t size);

// Asks a serial device's driver for its low-latency mode (Linux:
// ASYNC_LOW_LATENCY, which ftdi_sio makes a 1 ms latency timer): set (it
// was off, and low_latency_off gives it back), already (it was on), or
// refused (error says why). low_latency_off calls nothing but what a
// signal's handler may.
enum class LowLatency { set, already, refused };
LowLatency low_latency_on(int fd, int& error);
void low_latency_off(int fd);
// The rate at or below which the driver's close sleeps long (a PL2303's
// drain delay: 2 s); 0 for a driver whose close does not.
unsigned close_sleeps_up_to_rate(const char* driver);
// The driver whose latency the mode shortens ("ftdi_sio").
bool latency_held_back(const char* driver);

// What a replacement could not keep of the file it replaced.
constexpr unsigned LOST_OWNER = 0x01;
constexpr unsigned LOST_GROUP = 0x02;
constexpr unsigned LOST_ATTRIBUTES = 0x04;  // extended attributes
constexpr unsigned LOST_ACL = 0x08;         // the access control list
// Gives the new file of a replacement, open as new_fd, the extended
// attributes and the access control list of the file at old_path; returns
// the LOST_ bits of what could not be given.
unsigned copy_extended_attributes(const char* old_path, int new_fd);

}  // namespace plat::posix
