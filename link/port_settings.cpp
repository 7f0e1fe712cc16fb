// The UTILCOMn= lines of the settings file. A device path does not fit the
// 4-character value slots, so the whole rest of the line is the value.
#include "link/port_settings.h"

#include <cstdio>

#include "driver/tool.h"
#include "settings/settings.h"
#include "platform/files.h"
#include "platform/serial.h"

namespace {

constexpr const char* PORT_KEY_FORMAT = "UTILCOM%d=";
constexpr std::size_t PORT_KEY_MAX = 16;

}  // namespace

void take_port_settings() {
  for (int port = 0; port < plat::SERIAL_PORTS; ++port) {
    char key[PORT_KEY_MAX];
    std::snprintf(key, sizeof key, PORT_KEY_FORMAT, port + 1);
    SettingLine device{};
    const int16_t found = get_setting_line(key, device);
    if (found == SETTING_OK || found == SETTING_EMPTY)
      plat::serial_set_configured_device(port, device.data());
    else
      plat::serial_set_configured_device(port, nullptr);
  }
}

bool names_file_of_run(const char* path) {
  return is_file_of_run(path) || plat::same_file(path, settings_path()) || plat::is_new_file(path);
}
