// Which process has a device open, from the open files the kernel shows
// under /proc/<pid>/fd (only those of the processes this user may look
// into: a service run as root, as ModemManager is, shows them to root
// alone), and a process's command from /proc/<pid>/comm.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/posix/unix_hooks.h"

namespace {

constexpr const char* PROCESSES = "/proc";
constexpr std::size_t PROC_PATH_MAX = 64;  // "/proc/<pid>/fd/<fd>"
constexpr std::size_t NUMBER_MAX = 20;     // the digits of a process id or a file number

// A process's or an open file's folder: its number alone.
bool all_digits(const char* name) {
  const std::size_t length = std::strlen(name);
  return length > 0 && length <= NUMBER_MAX && std::strspn(name, "0123456789") == length;
}

// Whether one of the process's open files is the device.
bool holds(const char* pid, dev_t device) {
  char folder[PROC_PATH_MAX];
  std::snprintf(folder, sizeof folder, "%s/%.*s/fd", PROCESSES, static_cast<int>(NUMBER_MAX), pid);
  DIR* dir = opendir(folder);
  if (!dir) return false;
  bool found = false;
  while (dirent* entry = readdir(dir)) {
    if (!all_digits(entry->d_name)) continue;
    char path[2 * PROC_PATH_MAX];
    std::snprintf(path, sizeof path, "%s/%.*s", folder, static_cast<int>(NUMBER_MAX), entry->d_name);
    struct stat st;
    if (stat(path, &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == device) {
      found = true;
      break;
    }
  }
  closedir(dir);
  return found;
}

}  // namespace

namespace plat::posix {

pid_t process_holding(dev_t device) {
  DIR* dir = opendir(PROCESSES);
  if (!dir) return 0;
  const pid_t self = getpid();
  pid_t holder = 0;
  while (dirent* entry = readdir(dir)) {
    if (!all_digits(entry->d_name)) continue;
    const auto pid = static_cast<pid_t>(std::strtol(entry->d_name, nullptr, 10));
    if (pid == self || !holds(entry->d_name, device)) continue;
    holder = pid;
    break;
  }
  closedir(dir);
  return holder;
}

bool process_command(pid_t pid, char* name, std::size_t size) {
  char path[PROC_PATH_MAX];
  std::snprintf(path, sizeof path, "%s/%ld/comm", PROCESSES, static_cast<long>(pid));
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0 || size == 0) {
    if (fd >= 0) close(fd);
    return false;
  }
  ssize_t n = read(fd, name, size - 1);
  close(fd);
  name[n > 0 ? n : 0] = '\0';
  name[std::strcspn(name, "\n")] = '\0';
  return n > 0;
}

}  // namespace plat::posix
