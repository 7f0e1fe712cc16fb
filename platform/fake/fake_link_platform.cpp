// The fake's port information, monotonic clock and appended files.
//
// Provisional: serial_port_info and monotonic_ms stand in for the
// platform's own fake until that is merged.
#include "platform/fake/fake_link_platform.h"

#include <array>
#include <optional>
#include <set>

#include "platform/clock.h"
#include "platform/fake/fake.h"
#include "platform/trace_file.h"

namespace {

struct FakeLinkPlatform {
  std::array<std::optional<plat::PortInfo>, plat::SERIAL_PORTS> info;
  std::set<std::string> refused;
  unsigned appends = 0;
};

FakeLinkPlatform& link_platform() {
  static FakeLinkPlatform p;
  return p;
}

template <std::size_t N>
void copy_text(std::array<char, N>& to, const std::string& from) {
  to.fill('\0');
  for (std::size_t i = 0; i + 1 < N && i < from.size(); ++i) to[i] = from[i];
}

}  // namespace

namespace fake {

void set_port_info(int port, plat::PortState state, const std::string& device, const std::string& reason) {
  if (port < 0 || port >= plat::SERIAL_PORTS) return;
  plat::PortInfo info{};
  copy_text(info.device, device);
  info.state = state;
  copy_text(info.reason, reason);
  link_platform().info[static_cast<std::size_t>(port)] = info;
}

void reset_link_platform() { link_platform() = FakeLinkPlatform{}; }

void refuse_append(const std::string& path) { link_platform().refused.insert(path); }
unsigned append_calls() { return link_platform().appends; }

}  // namespace fake

namespace plat {

PortInfo serial_port_info(int port) {
  PortInfo info{};
  info.state = PortState::no_device;
  if (port < 0 || port >= SERIAL_PORTS) return info;
  if (const auto& scripted = link_platform().info[static_cast<std::size_t>(port)]) return *scripted;
  uint16_t bases[SERIAL_PORTS];
  bios_serial_table(bases);
  if (bases[port] != 0) info.state = PortState::present;
  return info;
}

uint64_t monotonic_ms() { return fake::now_us() / 1000; }

bool append_to_file(const char* path, std::string_view bytes) {
  ++link_platform().appends;
  if (link_platform().refused.count(path)) return false;
  fake::set_file(path, fake::file(path).value_or("") + std::string(bytes));
  return true;
}

}  // namespace plat
