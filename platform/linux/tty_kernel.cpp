// What the Linux kernel tells of a device without it being opened: whether
// a tty driver owns its number, and whether that driver is the
// pseudo-terminals' (/proc/tty/drivers), whether the kernel
// writes its console to it (/dev/console, and those that the kernel's list
// of active consoles names), and whether some open file holds an advisory
// lock on its node (/proc/locks).
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/posix/unix_hooks.h"

namespace {

using plat::posix::NodeLock;
constexpr const char* CONSOLE_LIST = "/sys/class/tty/console/active";
constexpr std::size_t CONSOLE_LIST_SIZE = 256;
constexpr std::size_t DEVICE_PATH_SIZE = 64;
constexpr unsigned CONSOLE_MAJOR = 5;  // /dev/console
constexpr unsigned CONSOLE_MINOR = 1;

constexpr const char* TTY_DRIVERS = "/proc/tty/drivers";
// The type of the pseudo-terminal drivers' lines: "pty:master", "pty:slave".
constexpr const char* PTY_TYPE_PREFIX = "pty:";
constexpr const char* HELD_LOCKS = "/proc/locks";
constexpr std::size_t LINE_MAX_CHARS = 256;
constexpr std::size_t LOCKS_CHUNK_CHARS = 65536;
constexpr int LOCKS_READS_MAX = 8;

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

// The list of locks as one text, and whether it came in one piece. One
// read of it is taken with the list held still; the kernel hands out a
// page at most a read and finds its place again by position, so a lock
// that goes between two reads shifts those after it and one of them is
// left out.
bool read_locks(int fd, std::string& text) {
  text.clear();
  if (lseek(fd, 0, SEEK_SET) != 0) return false;
  std::string chunk(LOCKS_CHUNK_CHARS, '\0');
  int pieces = 0;
  for (ssize_t n; (n = read(fd, chunk.data(), chunk.size())) > 0; ++pieces)
    text.append(chunk.data(), static_cast<std::size_t>(n));
  return pieces <= 1;
}

// A line: "1: FLOCK  ADVISORY  WRITE 1234 00:1b:5 0 EOF", the node as the
// file system's major and minor number in hex and the inode in decimal.
void mark_locked_nodes(const std::string& text, NodeLock* nodes, std::size_t count) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    if (line.find("->") != std::string::npos) continue;  // a lock waited for, not held
    unsigned fs_major = 0, fs_minor = 0;
    unsigned long inode = 0;
    char kind[LINE_MAX_CHARS];
    if (line.size() >= LINE_MAX_CHARS ||
        std::sscanf(line.c_str(), "%*u: %255s %*s %*s %*d %x:%x:%lu", kind, &fs_major, &fs_minor, &inode) != 4)
      continue;
    for (std::size_t i = 0; i < count; ++i)
      if (fs_major == major(nodes[i].node_fs) && fs_minor == minor(nodes[i].node_fs) && inode == nodes[i].node)
        nodes[i].locked = true;
  }
}

// The type of the tty driver that owns the device's number, from its line
// of the kernel's list: driver name, node, major number, minor number or
// range, type. false when no driver owns it.
bool owning_driver_type(dev_t device, char (&type)[LINE_MAX_CHARS]) {
  ProcFile drivers(TTY_DRIVERS);
  if (!drivers.file) return false;
  char line[LINE_MAX_CHARS];
  while (std::fgets(line, sizeof line, drivers.file)) {
    char name[LINE_MAX_CHARS], node[LINE_MAX_CHARS], minors[LINE_MAX_CHARS];
    unsigned major_number = 0, first = 0, last = 0;
    type[0] = '\0';
    if (std::sscanf(line, "%255s %255s %u %255s %255s", name, node, &major_number, minors, type) < 4) continue;
    int fields = std::sscanf(minors, "%u-%u", &first, &last);
    if (fields < 1) continue;
    if (fields == 1) last = first;
    unsigned minor_number = minor(device);
    if (major(device) == major_number && minor_number >= first && minor_number <= last) return true;
  }
  return false;
}

}  // namespace

namespace plat::posix {

bool is_terminal_device(dev_t device) {
  char type[LINE_MAX_CHARS];
  return owning_driver_type(device, type);
}

bool is_pseudo_terminal(dev_t device) {
  char type[LINE_MAX_CHARS];
  return owning_driver_type(device, type) && std::strncmp(type, PTY_TYPE_PREFIX, std::strlen(PTY_TYPE_PREFIX)) == 0;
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

// A list that came in pieces is read again until two reads agree, as only
// a list that stood still reads the same twice; should it never stand
// still, a lock any read saw counts as held.
void find_locked_nodes(NodeLock* nodes, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) nodes[i].locked = false;
  if (count == 0) return;
  int fd = open(HELD_LOCKS, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  std::string text;
  bool whole = read_locks(fd, text);
  mark_locked_nodes(text, nodes, count);
  for (int reads = 1; !whole && reads < LOCKS_READS_MAX; ++reads) {
    std::string again;
    read_locks(fd, again);
    mark_locked_nodes(again, nodes, count);
    whole = again == text;
    text = std::move(again);
  }
  close(fd);
}

}  // namespace plat::posix
