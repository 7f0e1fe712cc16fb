// The serial adapters whose drivers take a line and report it back as
// asked though the chip cannot make it, known by the driver that sysfs
// names for the device (/sys/class/tty/<name>/device/driver leads to the
// driver's folder, named as the driver registers itself).
//  - ftdi_sio (drivers/usb/serial/ftdi_sio.c): get_ftdi_divisor reports
//    the rate asked, while ftdi_232bm_baud_base_to_divisor (and the
//    232AM's alike) has no lower limit: below 184 baud the divisor's
//    whole part outgrows its 14 bits and runs into the fraction's, so
//    that 110 baud is sent at 275.5 and 150 at 829.5. Which chip is
//    behind the driver is not shown; none makes such a rate.
//  - ch341-uart (drivers/usb/serial/ch341.c): ch341_set_baudrate_lcr
//    writes the data bits, parity and stop bits only to a chip of version
//    0x30 or later; an older one runs 8N1 whatever is asked. The chip's
//    version is not shown to programs (only the kernel's log at plug-in
//    names it), so such a line is not refused: nothing here can tell.
//  - pl2303 (drivers/usb/serial/pl2303.c): pl2303_port_probe gives the port
//    a drain delay, which the tty layer sleeps at the last close
//    (drivers/tty/tty_port.c, tty_port_drain_delay): 2 s at 1200 baud or
//    below, ten character times of 256 (at least 100 ms) above.
#include <unistd.h>
#include <climits>
#include <cstdio>
#include <cstring>

#include "platform/posix/posix_backend.h"
#include "platform/shared/backend.h"

namespace {

constexpr const char* FTDI_DRIVER = "ftdi_sio";
constexpr unsigned FTDI_LEAST_RATE = 184;
constexpr const char* PL2303_DRIVER = "pl2303";
constexpr unsigned DRAIN_DELAY_SLOW_RATE = 1200;  // tty_port_drain_delay: 2 s at or below

bool read_driver_link(const char* root, const char* name, char* driver, std::size_t size) {
  char link[PATH_MAX];
  int written = std::snprintf(link, sizeof link, "%ssys/class/tty/%s/device/driver", root, name);
  if (written < 0 || static_cast<std::size_t>(written) >= sizeof link) return false;
  char target[PATH_MAX];
  const ssize_t n = readlink(link, target, sizeof target - 1);
  if (n <= 0) return false;
  target[n] = '\0';
  const char* found = target + plat::name_start(target);
  if (std::strlen(found) >= size) return false;
  std::memcpy(driver, found, std::strlen(found) + 1);
  return true;
}

}  // namespace

namespace plat::posix {

void serial_driver_name(const char* root, const char* path, char* driver, std::size_t size) {
  driver[0] = '\0';
  DeviceNames found;
  find_device_names(path, found);
  for (const char* name : found.names)
    if (name && read_driver_link(root, name, driver, size)) return;
}

unsigned close_sleeps_up_to_rate(const char* driver) {
  return std::strcmp(driver, PL2303_DRIVER) == 0 ? DRAIN_DELAY_SLOW_RATE : 0;
}

bool latency_held_back(const char* driver) { return std::strcmp(driver, FTDI_DRIVER) == 0; }

AdapterLine adapter_line(const char* driver, const LineSettings& asked, char* text, std::size_t size) {
  text[0] = '\0';
  if (std::strcmp(driver, FTDI_DRIVER) == 0 && asked.rate < FTDI_LEAST_RATE) {
    std::snprintf(text, size, "the %s driver takes it, but below %u baud its chip runs at another rate", driver,
                  FTDI_LEAST_RATE);
    return AdapterLine::cannot;
  }
  return AdapterLine::made;
}

}  // namespace plat::posix
