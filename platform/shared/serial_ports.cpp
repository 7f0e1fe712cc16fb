// The devices that settings lines name for the ports, kept for the port
// table of whichever system is built.
#include "platform/shared/serial_ports.h"

#include <array>
#include <cstdio>

namespace {

using DevicePath = std::array<char, plat::DEVICE_PATH_MAX + 1>;

std::array<DevicePath, plat::SERIAL_PORTS> configured{};
std::array<bool, plat::SERIAL_PORTS> has_configured{};

template <std::size_t N>
void copy_text(std::array<char, N>& to, const char* text) {
  std::snprintf(to.data(), N, "%s", text);
}

}  // namespace

namespace plat::serial_ports {

const char* configured_device(int port) {
  if (port < 0 || port >= SERIAL_PORTS) return nullptr;
  auto k = static_cast<std::size_t>(port);
  return has_configured[k] ? configured[k].data() : nullptr;
}

void set_device(PortInfo& info, const char* device) { copy_text(info.device, device); }

void set_state(PortInfo& info, PortState state, const char* reason) {
  info.state = state;
  copy_text(info.reason, reason);
}

}  // namespace plat::serial_ports

namespace plat {

void serial_set_configured_device(int port, const char* path) {
  if (port < 0 || port >= SERIAL_PORTS) return;
  auto k = static_cast<std::size_t>(port);
  has_configured[k] = path != nullptr;
  copy_text(configured[k], path ? path : "");
}

}  // namespace plat
