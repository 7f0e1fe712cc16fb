// What stands behind a port, found without opening it, and the monotonic
// clock.
//
// Provisional: the device is the one the port table opens (UTILCOMn, else
// /dev/ttySn), and the platform's discovery of devices replaces this file.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/clock.h"
#include "platform/env.h"
#include "platform/posix/per_system.h"
#include "platform/serial.h"

namespace {

constexpr const char* DEVICE_ENV[plat::SERIAL_PORTS] = {"UTILCOM1", "UTILCOM2", "UTILCOM3", "UTILCOM4"};
constexpr const char* DEFAULT_DEVICE[plat::SERIAL_PORTS] = {"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyS2", "/dev/ttyS3"};
constexpr const char* NOT_A_DEVICE = "not a character device";
constexpr const char* THE_CONSOLE = "the system console";

template <std::size_t N>
void copy_text(std::array<char, N>& to, const char* from) {
  to.fill('\0');
  for (std::size_t i = 0; i + 1 < N && from[i]; ++i) to[i] = from[i];
}

}  // namespace

namespace plat {

PortInfo serial_port_info(int port) {
  PortInfo info{};
  info.state = PortState::no_device;
  if (port < 0 || port >= SERIAL_PORTS) return info;
  const char* named = get_env(DEVICE_ENV[port]);
  const char* path = named ? named : DEFAULT_DEVICE[port];
  if (path[0] == '\0') return info;
  copy_text(info.device, path);
  struct stat st;
  if (stat(path, &st) != 0) {
    info.state = errno == EACCES ? PortState::permission_denied : PortState::no_device;
    copy_text(info.reason, std::strerror(errno));
    return info;
  }
  if (!S_ISCHR(st.st_mode) || posix::is_system_console(st.st_rdev)) {
    info.state = PortState::failed;
    copy_text(info.reason, S_ISCHR(st.st_mode) ? THE_CONSOLE : NOT_A_DEVICE);
    return info;
  }
  if (access(path, R_OK | W_OK) != 0) {
    info.state = errno == EACCES ? PortState::permission_denied : PortState::failed;
    copy_text(info.reason, std::strerror(errno));
    return info;
  }
  info.state = PortState::present;
  return info;
}

uint64_t monotonic_ms() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<uint64_t>(t.tv_sec) * 1000 + static_cast<uint64_t>(t.tv_nsec) / 1000000;
}

}  // namespace plat
