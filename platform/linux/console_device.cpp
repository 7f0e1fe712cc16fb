// The devices the Linux kernel writes its console to: /dev/console, and
// those that the kernel's list of active consoles names.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/posix/per_system.h"

namespace {

constexpr const char* CONSOLE_LIST = "/sys/class/tty/console/active";
constexpr std::size_t CONSOLE_LIST_SIZE = 256;
constexpr std::size_t DEVICE_PATH_SIZE = 64;
constexpr unsigned CONSOLE_MAJOR = 5;  // /dev/console
constexpr unsigned CONSOLE_MINOR = 1;

}  // namespace

namespace plat::posix {

// By device number, so that another name for the same device (a symbolic
// link) is caught as well.
bool is_system_console(dev_t device) {
  if (major(device) == CONSOLE_MAJOR && minor(device) == CONSOLE_MINOR) return true;
  int fd = open(CONSOLE_LIST, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char list[CONSOLE_LIST_SIZE] = {};
  ssize_t n = read(fd, list, sizeof list - 1);
  close(fd);
  if (n <= 0) return false;
  for (char* name = std::strtok(list, " \t\n"); name; name = std::strtok(nullptr, " \t\n")) {
    char path[DEVICE_PATH_SIZE];
    std::snprintf(path, sizeof path, "/dev/%s", name);
    struct stat st;
    if (stat(path, &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == device) return true;
  }
  return false;
}

}  // namespace plat::posix
