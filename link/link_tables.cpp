// The baud table and the port slot table of the link, with the port
// devices that the settings file names.
#include <cstdio>

#include "driver/tool.h"
#include "link/link.h"
#include "platform/files.h"
#include "settings/settings.h"

namespace {

constexpr std::array<const char*, plat::SERIAL_PORTS> PORT_NAMES = {"COM1", "COM2", "COM3", "COM4"};
constexpr const char* PORT_KEY_FORMAT = "%s%d=";
constexpr std::size_t PORT_KEY_MAX = 16;
// The rates the link tries, slowest first.
constexpr std::array<const char*, BAUD_ENTRIES> LINK_RATES = {"300", "1200", "2400", "9600"};

// A rate's name is the rate in decimal.
constexpr uint8_t baud_field(const char* rate) {
  unsigned value = 0;
  for (const char* p = rate; *p; ++p) value = value * 10 + static_cast<unsigned>(*p - '0');
  return static_cast<uint8_t>(plat::init_baud_field(value));
}

template <std::size_t N>
std::array<char, N> name_text(const char* text) {
  std::array<char, N> name{};
  for (std::size_t i = 0; i + 1 < N && text[i]; ++i) name[i] = text[i];
  return name;
}

}  // namespace

BaudTable build_baud_table() {
  BaudTable table{};
  for (std::size_t i = 0; i < LINK_RATES.size(); ++i)
    table[i] = {name_text<NAME_SIZE>(LINK_RATES[i]), baud_field(LINK_RATES[i])};
  return table;
}

PortName port_name(int slot) { return name_text<NAME_SIZE>(PORT_NAMES[static_cast<std::size_t>(slot)]); }

void load_port_devices() {
  for (int port = 0; port < plat::SERIAL_PORTS; ++port) {
    char key[PORT_KEY_MAX];
    std::snprintf(key, sizeof key, PORT_KEY_FORMAT, plat::SERIAL_DEVICE_HEAD, port + 1);
    SettingLine device{};
    const int16_t found = get_setting_line(key, device);
    if (found == SETTING_OK || found == SETTING_EMPTY)
      plat::serial_set_configured_device(port, device.data());
    else
      plat::serial_set_configured_device(port, nullptr);
  }
}

PortTable build_port_table() {
  load_port_devices();
  plat::serial_close_and_find_ports();
  link_forget_lines();
  PortTable table{};
  for (int slot = 0; slot < plat::SERIAL_PORTS; ++slot)
    table[slot] = {plat::serial_port_present(slot), port_name(slot)};
  return table;
}

bool names_file_of_run(const char* path) {
  return is_file_of_run(path) || plat::same_file(path, settings_path()) || plat::is_new_file(path);
}
