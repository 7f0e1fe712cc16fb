// The port table over each system's devices, and the devices that settings
// lines name for it. A port is judged once for each table, and only the
// port in use is open, since every open of a serial device raises its DTR
// and RTS lines.
#include <array>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "platform/serial.h"
#include "platform/shared/backend.h"

namespace {

// Held one character past the longest path, so that a name too long is
// refused at the judging rather than cut here.
std::array<plat::DeviceName, plat::SERIAL_PORTS> configured{};
std::array<bool, plat::SERIAL_PORTS> has_configured{};

template <std::size_t N>
void copy_text(std::array<char, N>& to, const char* text) {
  std::snprintf(to.data(), N, "%s", text);
}

using plat::PortState;

struct Port {
  plat::PortInfo info{};
  bool judged = false;  // info holds the verdict of the last port table
  bool open = false;
};

std::array<Port, plat::SERIAL_PORTS> ports;
bool side_by_side = false;  // a port opened leaves the others open

Port& port_entry(int port) { return ports[static_cast<std::size_t>(port)]; }

void build_table() {
  plat::serial_ports::judge_devices();
  for (Port& p : ports) p.judged = true;
}

void close_port(int port) {
  Port& p = port_entry(port);
  if (!p.open) return;
  plat::serial_ports::close_device(port);
  p.open = false;
}

}  // namespace

namespace plat::serial_ports {

const char* configured_device(int port) {
  if (port < 0 || port >= SERIAL_PORTS) return nullptr;
  auto k = static_cast<std::size_t>(port);
  return has_configured[k] ? configured[k].data() : nullptr;
}

bool set_device(PortInfo& info, const char* device) {
  if (device_path_fits(device)) {
    copy_text(info.device, device);
    return true;
  }
  // Named by as much of it as the verdict holds, marked as not whole.
  const std::size_t shown = info.device.size() - 1 - std::strlen(NAME_CUT_MARK);
  std::snprintf(info.device.data(), info.device.size(), "%.*s%s", static_cast<int>(shown), device, NAME_CUT_MARK);
  set_state(info, PortState::failed, DEVICE_NAME_TOO_LONG);
  return false;
}

void set_state(PortInfo& info, PortState state, const char* reason) {
  info.state = state;
  copy_text(info.reason, reason);
  info.holder[0] = '\0';  // the system says who, after the verdict, if it can
  info.group[0] = '\0';
  info.search_passes_over = false;  // the system says so after the verdict, if it does
}

PortInfo& port_info(int port) { return port_entry(port).info; }

bool use_port(int port) {
  if (port < 0 || port >= SERIAL_PORTS) return false;
  Port& p = port_entry(port);
  if (p.open) return true;
  if (!p.judged) build_table();
  if (p.info.state != PortState::present) return false;
  if (!side_by_side)
    for (int other = 0; other < SERIAL_PORTS; ++other) close_port(other);  // the one passed over
  p.open = open_device(port);
  return p.open;
}

void close_ports() {
  for (int port = 0; port < SERIAL_PORTS; ++port) {
    close_port(port);
    port_entry(port).judged = false;
  }
}

}  // namespace plat::serial_ports

namespace plat {

void serial_set_configured_device(int port, const char* path) {
  if (port < 0 || port >= SERIAL_PORTS) return;
  auto k = static_cast<std::size_t>(port);
  has_configured[k] = path != nullptr;
  copy_text(configured[k], path ? path : "");
}

void serial_close_and_find_ports() {
  serial_ports::close_ports();
  build_table();
}

void serial_side_by_side(bool on) { side_by_side = on; }

void serial_close_port(int port) {
  if (port >= 0 && port < SERIAL_PORTS) close_port(port);
}

bool serial_port_present(int port) { return serial_port_info(port).state == PortState::present; }

PortInfo serial_port_info(int port) {
  if (port < 0 || port >= SERIAL_PORTS) {
    PortInfo none{};
    none.state = PortState::no_device;
    return none;
  }
  Port& p = port_entry(port);
  if (!p.judged) build_table();
  return p.info;
}

}  // namespace plat
