// The devices behind COM1 to COM4 and the port table built from them. A
// port's device is found and judged without opening it, since every open
// of a serial device raises its DTR and RTS lines; only the port in use is
// opened, and held as ours alone while it is.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/posix/posix_backend.h"
#include "platform/process.h"
#include "platform/serial.h"
#include "platform/shared/backend.h"

namespace {

using plat::PortInfo;
using plat::PortState;
using plat::posix::DevicePath;
using plat::posix::SerialDevice;
using plat::serial_ports::set_state;

constexpr const char* MACHINE_ROOT = "/";
// End-to-end tests point discovery at a device tree of their own (a folder
// ending in "/" with dev/ and sys/class/tty/), never at the machine's.
constexpr const char* TEST_ROOT_ENV = "Q57_TEST_DEVICE_ROOT";
// Off unless set to 1: a USB modem device's DSR taken as on.
constexpr const char* NO_DSR_ENV = "UTILNODSR";
constexpr const char* NOT_A_CHARACTER_DEVICE = "not a character device";
constexpr const char* NOT_A_TERMINAL = "not a terminal";
constexpr const char* SYSTEM_CONSOLE = "the system console";
constexpr const char* NO_UART = "no UART behind it";
constexpr const char* OWN_TERMINAL = "the terminal this program runs on, not a port";
// The node of the controlling terminal, whichever it is.
constexpr const char* CONTROLLING_TERMINAL = "/dev/tty";
constexpr int STANDARD_STREAMS[] = {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO};

std::array<SerialDevice, plat::SERIAL_PORTS> port_devices;

// The devices held in exclusive mode, one for each port, -1 for none (the
// AUTO search holds several ports open at once). Exclusive mode belongs to
// the terminal, not to our open file: it outlives the program on a device
// that stays open elsewhere (a pseudo-terminal whose far end is open), and
// every later open by an ordinary user fails with EBUSY until it is
// cleared. So it is cleared before every close and on every way out: at a
// close, at the program's exit (which leaves the port open, DTR up), and
// on a signal that ends it.
static_assert(plat::SERIAL_PORTS == 4, "a -1 for each port in the tables of descriptors below");
volatile sig_atomic_t exclusive_fds[plat::SERIAL_PORTS] = {-1, -1, -1, -1};

void release_exclusive_use(int port) {
  const int fd = exclusive_fds[port];
  if (fd >= 0) ioctl(fd, TIOCNXCL);
  exclusive_fds[port] = -1;
}

// The devices whose driver's low-latency mode this run turned on, -1 for
// none: the driver keeps it for whichever program opens the device next,
// so it is turned off again at every way out, as exclusive mode is cleared.
volatile sig_atomic_t low_latency_fds[plat::SERIAL_PORTS] = {-1, -1, -1, -1};

void give_back_latency(int port) {
  const int fd = low_latency_fds[port];
  if (fd >= 0) plat::posix::low_latency_off(fd);
  low_latency_fds[port] = -1;
}

void release_every_exclusive_use() {
  for (int port = 0; port < plat::SERIAL_PORTS; ++port) {
    give_back_latency(port);
    release_exclusive_use(port);
  }
}

// Where the driver holds back what comes in for its latency timer, its
// low-latency mode for the run; the port's note says what became of it.
void shorten_latency(int port, const SerialDevice& device, PortInfo& info) {
  info.latency_note[0] = '\0';
  if (!plat::posix::latency_held_back(device.driver)) return;
  int error = 0;
  switch (plat::posix::low_latency_on(device.fd, error)) {
    case plat::posix::LowLatency::set:
      low_latency_fds[port] = device.fd;
      std::snprintf(info.latency_note.data(), info.latency_note.size(), "%s: low-latency mode set for the run",
                    device.driver);
      return;
    case plat::posix::LowLatency::already:
      std::snprintf(info.latency_note.data(), info.latency_note.size(), "%s: low-latency mode already on",
                    device.driver);
      return;
    default:
      std::snprintf(info.latency_note.data(), info.latency_note.size(),
                    "%s: low-latency mode could not be set (%s): what comes in waits for its latency timer",
                    device.driver, std::strerror(error));
      return;
  }
}

void hold_exclusive_use(int port, int fd) {
  static bool release_watched = false;
  if (!release_watched) {
    std::atexit(release_every_exclusive_use);
    plat::posix::run_on_fatal_signal(release_every_exclusive_use);
    release_watched = true;
  }
  ioctl(fd, TIOCEXCL);
  exclusive_fds[port] = fd;
}

SerialDevice& port_device(int port) { return port_devices[static_cast<std::size_t>(port)]; }

// Besides what the open says, a lock that another program holds on the
// device (flock) makes it busy.
PortState state_of_error(int error) {
  return error == EWOULDBLOCK ? PortState::busy : plat::posix::port_state_of_error(error);
}

// A busy port names who holds it, and one this user may not open the group
// that may, where the system tells.
void set_error(PortInfo& info, int error) {
  set_state(info, state_of_error(error), std::strerror(error));
  if (info.state == PortState::busy) plat::posix::name_holder(info);
  if (info.state == PortState::permission_denied) plat::posix::name_group(info);
}

// A port judged not present: false, for the judge to return.
bool refuse(PortInfo& info, PortState state, const char* reason) {
  set_state(info, state, reason);
  return false;
}
bool refuse(PortInfo& info, int error) {
  set_error(info, error);
  return false;
}

// The user's own terminal is no port: opened as one it would be left raw
// at the instrument's rate under the user's shell. That is the controlling
// terminal by its own name, and the terminal of any standard stream.
bool own_terminal(dev_t device) {
  struct stat st;
  if (stat(CONTROLLING_TERMINAL, &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == device) return true;
  for (int fd : STANDARD_STREAMS)
    if (isatty(fd) && fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == device) return true;
  return false;
}

// A pseudo-terminal, by the number of the device open as fd.
bool no_wire(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && plat::posix::is_pseudo_terminal(st.st_rdev);
}

const char* device_root() {
  const char* root = plat::get_env(TEST_ROOT_ENV);
  return root && root[0] != '\0' ? root : MACHINE_ROOT;
}

// What the device node and the kernel say of it, without opening it; a
// port that passes stays unjudged (its node in node) until the locks are
// looked at for all the ports at once.
bool judge(PortInfo& info, plat::posix::NodeLock& node) {
  const char* path = info.device.data();
  if (path[0] == '\0') return refuse(info, PortState::no_device, "");
  struct stat st;
  if (stat(path, &st) != 0) return refuse(info, errno);
  if (!S_ISCHR(st.st_mode)) return refuse(info, PortState::failed, NOT_A_CHARACTER_DEVICE);
  if (plat::posix::is_system_console(st.st_rdev)) return refuse(info, PortState::failed, SYSTEM_CONSOLE);
  if (own_terminal(st.st_rdev)) return refuse(info, PortState::failed, OWN_TERMINAL);
  if (!plat::posix::is_terminal_device(st.st_rdev)) return refuse(info, PortState::failed, NOT_A_TERMINAL);
  if (!plat::posix::uart_behind(device_root(), path)) return refuse(info, PortState::no_device, NO_UART);
  if (faccessat(AT_FDCWD, path, R_OK | W_OK, AT_EACCESS) != 0) return refuse(info, errno);
  if (plat::posix::port_locked(info)) return false;
  node = {st.st_dev, st.st_ino, false};
  return true;
}

}  // namespace

namespace plat::serial_ports {

void close_device(int port) {
  SerialDevice& device = port_device(port);
  give_back_latency(port);
  release_exclusive_use(port);
  if (device.fd >= 0) plat::posix::leave_slow_rate(device);
  close(device.fd);  // which lets the lock go
  device = SerialDevice{};
}

// Opened without waiting for carrier and without becoming our controlling
// terminal; it stays non-blocking, since every read and write is polled.
// The advisory lock is the one that holds against every user (exclusive
// mode does not hold against root); exclusive mode keeps out programs
// that do not ask for the lock.
bool open_device(int port) {
  PortInfo& info = port_info(port);
  const char* path = info.device.data();
  if (plat::posix::port_locked(info)) return false;  // locked since the table was made
  int fd = open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    set_error(info, errno);
    return false;
  }
  if (!isatty(fd)) {
    close(fd);
    set_state(info, PortState::failed, NOT_A_TERMINAL);
    return false;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int error = errno;
    close(fd);
    set_error(info, error);
    return false;
  }
  hold_exclusive_use(port, fd);
  SerialDevice& device = port_device(port);
  device = SerialDevice{};
  device.fd = fd;
  device.no_wire = no_wire(fd);
  plat::posix::keep_line_up(device);
  info.no_wire = device.no_wire;
  info.lines_by_notification = plat::posix::lines_by_notification(info);
  const char* no_dsr = plat::get_env(NO_DSR_ENV);
  device.dsr_assumed = info.lines_by_notification && no_dsr && std::strcmp(no_dsr, "1") == 0;
  info.line_refused = false;
  info.line_unmade = false;
  plat::posix::serial_driver_name(device_root(), path, device.driver, sizeof device.driver);
  shorten_latency(port, device, info);
  return true;
}

void judge_devices() {
  const char* named[plat::SERIAL_PORTS];
  for (int k = 0; k < plat::SERIAL_PORTS; ++k) {
    named[k] = plat::get_env(DEVICE_ENV[k]);
    if (!named[k]) named[k] = configured_device(k);
  }
  DevicePath devices[plat::SERIAL_PORTS];
  plat::posix::resolve_port_devices(device_root(), named, devices);
  plat::posix::NodeLock nodes[plat::SERIAL_PORTS];
  PortInfo* candidates[plat::SERIAL_PORTS];
  std::size_t count = 0;
  for (int k = 0; k < plat::SERIAL_PORTS; ++k) {
    PortInfo& info = port_info(k);
    // A name too long to open is refused whole; set_device says so.
    if (named[k] && !plat::serial_ports::set_device(info, named[k])) continue;
    info.device = devices[k];
    if (judge(info, nodes[count])) candidates[count++] = &info;
  }
  plat::posix::find_locked_nodes(nodes, count);
  for (std::size_t i = 0; i < count; ++i) {
    if (nodes[i].locked)
      set_error(*candidates[i], EWOULDBLOCK);
    else
      set_state(*candidates[i], PortState::present, "");
  }
}

}  // namespace plat::serial_ports

namespace plat::posix {

SerialDevice* serial_device(int port) { return serial_ports::use_port(port) ? &port_device(port) : nullptr; }

void close_serial_devices() { serial_ports::close_ports(); }

}  // namespace plat::posix
