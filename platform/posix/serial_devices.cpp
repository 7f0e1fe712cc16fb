// The devices behind COM1 to COM4 and the port table built from them: a
// port is present when its device opens as a terminal and is not the
// system console.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <ctime>

#include "platform/env.h"
#include "platform/posix/per_system.h"
#include "platform/posix/posix_serial.h"
#include "platform/serial.h"

namespace {

using plat::posix::SerialDevice;

constexpr const char* DEVICE_ENV[plat::SERIAL_PORTS] = {"UTILCOM1", "UTILCOM2", "UTILCOM3", "UTILCOM4"};
constexpr const char* DEFAULT_DEVICE[plat::SERIAL_PORTS] = {"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyS2", "/dev/ttyS3"};

enum class OpenState { unknown, present, absent };

struct Port {
  OpenState state = OpenState::unknown;
  SerialDevice device;
};

std::array<Port, plat::SERIAL_PORTS> ports;

const char* device_path(int port) {
  const char* path = plat::get_env(DEVICE_ENV[port]);
  return path ? path : DEFAULT_DEVICE[port];
}

// Opened without waiting for carrier and without becoming our controlling
// terminal; it stays non-blocking, since every read and write is polled.
int open_terminal(const char* path) {
  if (path[0] == '\0') return -1;
  struct stat st;
  if (stat(path, &st) != 0 || !S_ISCHR(st.st_mode) || plat::posix::is_system_console(st.st_rdev)) return -1;
  int fd = open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  if (!isatty(fd)) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

namespace plat::posix {

SerialDevice* serial_device(int port) {
  if (port < 0 || port >= SERIAL_PORTS) return nullptr;
  Port& p = ports[static_cast<std::size_t>(port)];
  if (p.state == OpenState::unknown) {
    p.device = SerialDevice{};
    p.device.fd = open_terminal(device_path(port));
    p.device.mcr = MODEM_CONTROL_DTR | MODEM_CONTROL_RTS;  // as opening leaves the lines
    p.state = p.device.fd >= 0 ? OpenState::present : OpenState::absent;
  }
  return p.state == OpenState::present ? &p.device : nullptr;
}

void close_serial_devices() {
  for (Port& p : ports) {
    if (p.state == OpenState::present) close(p.device.fd);
    p = Port{};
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
  for (int k = 0; k < SERIAL_PORTS; ++k) base[k] = posix::serial_device(k) ? COM_BASE[k] : 0;
}

}  // namespace plat
