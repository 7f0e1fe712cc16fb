// What the POSIX serial backend's parts share: the device behind each port,
// how it is found, and the open device of the one port in use.
#pragma once
#include <sys/types.h>

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/posix/monotonic_clock.h"
#include "platform/serial.h"

namespace plat::posix {

enum class ModemLines { unknown, reported, none };
enum class LineStatusRegister { unknown, reported, none };

// Characters taken from the device at one read when more are waiting.
constexpr std::size_t INPUT_BUFFER_SIZE = 256;

struct SerialDevice {
  int fd = -1;
  bool lost = false;  // the line has gone for good: nothing comes or goes again
  ModemLines lines = ModemLines::unknown;
  LineStatusRegister lsr = LineStatusRegister::unknown;
  uint16_t modem_bits = 0;  // last modem status read
  int64_t modem_read_us = 0;
  int64_t char_us = 0;  // line time of one character at the initialised rate; 0 before
  int64_t line_seen_us = -1;  // when a poll last found the line up, for the next line_lost; -1: ask anew
  int64_t quiet_seen_us = -1;  // when a poll or a read last left nothing waiting; -1: none
  bool sent_all = true;  // everything written has left the line (a finished send wait says so)
  std::array<uint8_t, INPUT_BUFFER_SIZE> input{};  // read from the device, not yet received
  std::size_t input_next = 0;
  std::size_t input_end = 0;
  int64_t read_us = -1;  // when the input was read
  std::size_t stream_chars = 0;  // read since the line was last quiet
};

// Characters read from the device that the link has not yet received; none
// once the line is lost, since what was waiting goes with it.
inline std::size_t input_waiting(const SerialDevice& d) { return d.lost ? 0 : d.input_end - d.input_next; }

using DevicePath = std::array<char, DEVICE_PATH_MAX + 1>;

// The device of port 0 to 3 when that port is present, opened (and locked)
// at its first use, which closes whichever other port was open; nullptr
// when the port is absent or would not open (serial_port_info says why).
SerialDevice* serial_device(int port);
// Closes every device, so that the next use finds each port anew.
void close_serial_devices();

// The devices of the four ports. named[k] is what the port's own setting
// names: nullptr when nothing does (the port takes the next device found
// under root), "" for no port. Found devices skip any that a setting names.
// root ends in '/': "/" on the machine, a test folder holding dev/ and
// sys/class/tty/ otherwise.
void resolve_port_devices(const char* root, const char* const (&named)[SERIAL_PORTS],
                          DevicePath (&device)[SERIAL_PORTS]);

// The serial devices under root in the order ports take them: UARTs the
// kernel knows a type for, then USB adapters, then USB modems (CDC ACM),
// each by number, never the console. Returns how many, at most max.
constexpr std::size_t FOUND_DEVICES_MAX = 16;
std::size_t find_serial_devices(const char* root, DevicePath* found, std::size_t max);

// False for a UART slot that the kernel lists with no UART behind it (a
// port type of "unknown"); true for every other device.
bool uart_behind(const char* root, const char* path);
// True when the character device is a terminal by its number, found
// without opening it.
bool is_terminal_device(dev_t device);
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

// Modem status bits (DSR, CTS, RI, DCD); DSR and CTS on where the device
// cannot report its lines. A fresh read, or one at most MODEM_CACHE_US old.
constexpr int64_t MODEM_CACHE_US = 1000;
uint16_t modem_status(SerialDevice& device, bool fresh);

// True once the line is lost: the terminal was hung up (the far end of a
// pseudo-terminal closed, a USB adapter was unplugged) or a call on it
// failed as calls fail on a device that is gone. A lost line never has a
// character waiting. A status poll or wait that has just found the line up
// answers the next question without a call of its own (note_line_seen).
bool line_lost(SerialDevice& device);
// How fresh a poll that found the line up must be to answer line_lost.
constexpr int64_t LINE_SEEN_FRESH_US = 1000;
void note_line_seen(SerialDevice& device);
// A status poll or a read that found nothing more waiting answers the
// status calls made soon after it (the link's loop asks twice in a row)
// without a call: a quarter of a character's time at 9600 baud. A
// character that came in between is seen by the next wait, which returns
// at once for it.
constexpr int64_t QUIET_SEEN_FRESH_US = 250;
// Reads what is waiting on the device into its input; false when nothing
// was read (the line may be lost since: see line_lost).
bool read_waiting(SerialDevice& device);

// Takes note of a call on the device that failed with errno: the errors of
// a device that is gone (unplugged, hung up) make the line lost.
void note_failure(SerialDevice& device, int error);

}  // namespace plat::posix
