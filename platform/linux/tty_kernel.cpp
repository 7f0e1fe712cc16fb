// What the Linux kernel tells of a device without it being opened: whether
// a tty driver owns its number (/proc/tty/drivers), whether the kernel
// writes its console to it (/dev/console, and those that the kernel's list
// of active consoles names), and whether some open file holds an advisory
// lock on its node (/proc/locks).
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/posix/posix_backend.h"

namespace {

constexpr const char* CONSOLE_LIST = "/sys/class/tty/console/active";
constexpr std::size_t CONSOLE_LIST_SIZE = 256;
constexpr std::size_t DEVICE_PATH_SIZE = 64;
constexpr unsigned CONSOLE_MAJOR = 5;  // /dev/console
constexpr unsigned CONSOLE_MINOR = 1;

constexpr const char* TTY_DRIVERS = "/proc/tty/drivers";
constexpr const char* HELD_LOCKS = "/proc/locks";
constexpr std::size_t LINE_MAX_CHARS = 256;

// An open that is closed again at the end of the scope.
struct ProcFile {
  std::FILE* file;
  explicit ProcFile(const char* path) : file(std::fopen(path, "re")) {}
  ~ProcFile() {
    if (file) std::fclose(file);
  }
  ProcFile(const ProcFile&) = delete;
  ProcFile& operator=(const ProcFile&) = delete;
};

}  // namespace

namespace plat::posix {

// A line: driver name, node, major number, minor number or range, type.
bool is_terminal_device(dev_t device) {
  ProcFile drivers(TTY_DRIVERS);
  if (!drivers.file) return false;
  char line[LINE_MAX_CHARS];
  while (std::fgets(line, sizeof line, drivers.file)) {
    char name[LINE_MAX_CHARS], node[LINE_MAX_CHARS], minors[LINE_MAX_CHARS];
    unsigned major_number = 0, first = 0, last = 0;
    if (std::sscanf(line, "%255s %255s %u %255s", name, node, &major_number, minors) != 4) continue;
    int fields = std::sscanf(minors, "%u-%u", &first, &last);
    if (fields < 1) continue;
    if (fields == 1) last = first;
    unsigned minor_number = minor(device);
    if (major(device) == major_number && minor_number >= first && minor_number <= last) return true;
  }
  return false;
}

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

// A line: "1: FLOCK  ADVISORY  WRITE 1234 00:1b:5 0 EOF", the node as the
// file system's major and minor number in hex and the inode in decimal.
void find_locked_nodes(NodeLock* nodes, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) nodes[i].locked = false;
  if (count == 0) return;
  ProcFile locks(HELD_LOCKS);
  if (!locks.file) return;
  char line[LINE_MAX_CHARS];
  while (std::fgets(line, sizeof line, locks.file)) {
    if (std::strstr(line, "->")) continue;  // a lock waited for, not held
    unsigned fs_major = 0, fs_minor = 0;
    unsigned long inode = 0;
    char kind[LINE_MAX_CHARS];
    if (std::sscanf(line, "%*u: %255s %*s %*s %*d %x:%x:%lu", kind, &fs_major, &fs_minor, &inode) != 4) continue;
    for (std::size_t i = 0; i < count; ++i)
      if (fs_major == major(nodes[i].node_fs) && fs_minor == minor(nodes[i].node_fs) && inode == nodes[i].node)
        nodes[i].locked = true;
  }
}

}  // namespace plat::posix
