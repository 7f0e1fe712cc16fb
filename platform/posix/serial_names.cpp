// Which device each port stands for: the one its setting names, else the
// next serial device found on the machine that no setting names.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "platform/posix/posix_backend.h"

namespace {

using plat::posix::DevicePath;

// The same device by name, or by device number under another name.
bool same_device(const char* a, const char* b) {
  if (std::strcmp(a, b) == 0) return true;
  struct stat sa, sb;
  return stat(a, &sa) == 0 && stat(b, &sb) == 0 && S_ISCHR(sa.st_mode) && S_ISCHR(sb.st_mode) &&
         sa.st_rdev == sb.st_rdev;
}

bool named_by_a_setting(const char* path, const char* const (&named)[plat::SERIAL_PORTS]) {
  for (const char* name : named)
    if (name && name[0] != '\0' && same_device(path, name)) return true;
  return false;
}

}  // namespace

namespace plat::posix {

void resolve_port_devices(const char* root, const char* const (&named)[SERIAL_PORTS],
                          DevicePath (&device)[SERIAL_PORTS]) {
  DevicePath found[FOUND_DEVICES_MAX];
  const std::size_t count = find_serial_devices(root, found, FOUND_DEVICES_MAX);
  std::size_t next = 0;
  for (int k = 0; k < SERIAL_PORTS; ++k) {
    DevicePath& path = device[k];
    path[0] = '\0';
    if (named[k]) {
      // One too long to hold is left "" here: the judge refuses it by name.
      if (plat::device_path_fits(named[k])) std::snprintf(path.data(), path.size(), "%s", named[k]);
      continue;
    }
    while (next < count && named_by_a_setting(found[next].data(), named)) ++next;
    if (next < count) path = found[next++];
  }
}

}  // namespace plat::posix
