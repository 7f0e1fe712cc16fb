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
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/env.h"
#include "platform/posix/per_system.h"
#include "platform/posix/posix_serial.h"
#include "platform/serial.h"
#include "platform/serial_ports.h"

namespace {

using plat::PortState;
using plat::posix::DevicePath;
using plat::posix::SerialDevice;

constexpr const char* DEVICE_ENV[plat::SERIAL_PORTS] = {"UTILCOM1", "UTILCOM2", "UTILCOM3", "UTILCOM4"};
constexpr const char* MACHINE_ROOT = "/";
// End-to-end tests point discovery at a device tree of their own (a folder
// ending in "/" with dev/ and sys/class/tty/), never at the machine's.
constexpr const char* TEST_ROOT_ENV = "Q57_TEST_DEVICE_ROOT";
constexpr const char* NOT_A_CHARACTER_DEVICE = "not a character device";
constexpr const char* NOT_A_TERMINAL = "not a terminal";
constexpr const char* SYSTEM_CONSOLE = "the system console";
constexpr const char* NO_UART = "no UART behind it";

struct Port {
  plat::PortInfo info{};
  bool judged = false;  // info holds the verdict of the last port table
  bool open = false;
  SerialDevice device;
};

std::array<Port, plat::SERIAL_PORTS> ports;

void set_state(Port& p, PortState state, const char* reason) { plat::serial_ports::set_state(p.info, state, reason); }

PortState state_of_error(int error) {
  switch (error) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
    case ENOTDIR:
      return PortState::no_device;
    case EACCES:
    case EPERM:
      return PortState::permission_denied;
    case EBUSY:
    case EWOULDBLOCK:
      return PortState::busy;
    default:
      return PortState::failed;
  }
}

void set_error(Port& p, int error) { set_state(p, state_of_error(error), std::strerror(error)); }

// A port judged not present: false, for the judge to return.
bool refuse(Port& p, PortState state, const char* reason) {
  set_state(p, state, reason);
  return false;
}
bool refuse(Port& p, int error) {
  set_error(p, error);
  return false;
}

const char* device_root() {
  const char* root = plat::get_env(TEST_ROOT_ENV);
  return root && root[0] != '\0' ? root : MACHINE_ROOT;
}

// What the device node and the kernel say of it, without opening it; a
// port that passes stays unjudged (its node in node) until the locks are
// looked at for all the ports at once.
bool judge(Port& p, plat::posix::NodeLock& node) {
  const char* path = p.info.device.data();
  if (path[0] == '\0') return refuse(p, PortState::no_device, "");
  struct stat st;
  if (stat(path, &st) != 0) return refuse(p, errno);
  if (!S_ISCHR(st.st_mode)) return refuse(p, PortState::failed, NOT_A_CHARACTER_DEVICE);
  if (plat::posix::is_system_console(st.st_rdev)) return refuse(p, PortState::failed, SYSTEM_CONSOLE);
  if (!plat::posix::is_terminal_device(st.st_rdev)) return refuse(p, PortState::failed, NOT_A_TERMINAL);
  if (!plat::posix::uart_behind(device_root(), path)) return refuse(p, PortState::no_device, NO_UART);
  if (faccessat(AT_FDCWD, path, R_OK | W_OK, AT_EACCESS) != 0) return refuse(p, errno);
  node = {st.st_dev, st.st_ino, false};
  return true;
}

void close_port(Port& p) {
  if (!p.open) return;
  ioctl(p.device.fd, TIOCNXCL);
  close(p.device.fd);  // which lets the lock go
  p.open = false;
  p.device = SerialDevice{};
}

// Opened without waiting for carrier and without becoming our controlling
// terminal; it stays non-blocking, since every read and write is polled.
// The advisory lock is the one that holds against every user (exclusive
// mode does not hold against root); exclusive mode keeps out programs
// that do not ask for the lock.
bool open_port(Port& p) {
  const char* path = p.info.device.data();
  int fd = open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    set_error(p, errno);
    return false;
  }
  if (!isatty(fd)) {
    close(fd);
    set_state(p, PortState::failed, NOT_A_TERMINAL);
    return false;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int error = errno;
    close(fd);
    set_error(p, error);
    return false;
  }
  ioctl(fd, TIOCEXCL);
  p.device = SerialDevice{};
  p.device.fd = fd;
  p.device.mcr = plat::MODEM_CONTROL_DTR | plat::MODEM_CONTROL_RTS;  // as opening leaves the lines
  p.open = true;
  return true;
}

void build_table() {
  const char* named[plat::SERIAL_PORTS];
  for (std::size_t k = 0; k < ports.size(); ++k) {
    named[k] = plat::get_env(DEVICE_ENV[k]);
    if (!named[k]) named[k] = plat::serial_ports::configured_device(static_cast<int>(k));
  }
  DevicePath devices[plat::SERIAL_PORTS];
  plat::posix::resolve_port_devices(device_root(), named, devices);
  plat::posix::NodeLock nodes[plat::SERIAL_PORTS];
  Port* candidates[plat::SERIAL_PORTS];
  std::size_t count = 0;
  for (std::size_t k = 0; k < ports.size(); ++k) {
    Port& p = ports[k];
    p.info.device = devices[k];
    p.judged = true;
    if (judge(p, nodes[count])) candidates[count++] = &p;
  }
  plat::posix::find_locked_nodes(nodes, count);
  for (std::size_t i = 0; i < count; ++i) {
    if (nodes[i].locked)
      set_error(*candidates[i], EWOULDBLOCK);
    else
      set_state(*candidates[i], PortState::present, "");
  }
}

}  // namespace

namespace plat::posix {

SerialDevice* serial_device(int port) {
  if (port < 0 || port >= SERIAL_PORTS) return nullptr;
  Port& p = ports[static_cast<std::size_t>(port)];
  if (p.open) return &p.device;
  if (!p.judged) build_table();
  if (p.info.state != PortState::present) return nullptr;
  for (Port& other : ports) close_port(other);  // the one passed over
  return open_port(p) ? &p.device : nullptr;
}

void close_serial_devices() {
  for (Port& p : ports) {
    close_port(p);
    p.judged = false;
  }
}

int64_t monotonic_us() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

}  // namespace plat::posix

namespace plat {

void bios_serial_table(uint16_t (&base)[SERIAL_PORTS]) {
  posix::close_serial_devices();
  build_table();
  for (int k = 0; k < SERIAL_PORTS; ++k)
    base[k] = ports[static_cast<std::size_t>(k)].info.state == PortState::present ? COM_BASE[k] : 0;
}

PortInfo serial_port_info(int port) {
  if (port < 0 || port >= SERIAL_PORTS) return PortInfo{{}, PortState::no_device, {}};
  Port& p = ports[static_cast<std::size_t>(port)];
  if (!p.judged) build_table();
  return p.info;
}

}  // namespace plat
