// Who holds a serial device that another program has, and which group may
// open a device this user may not: the lines that say why a port is not
// available name them. Another program holds a device by an open file the
// system shows (process_holding), or by a UUCP lock file in the lock
// directory: "LCK..ttyUSB0" holding the id of a live process, as minicom
// and the programs built on lockdev make it, which that program's open
// alone shows nowhere else.
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/posix/posix_backend.h"
#include "platform/process.h"
#include "platform/shared/backend.h"

namespace {

constexpr const char* LOCK_DIR = "/var/lock";
// Tests point the lock directory at a folder of their own, never at the
// machine's.
constexpr const char* TEST_LOCK_DIR_ENV = "Q57_TEST_LOCK_DIR";
constexpr const char* LOCK_PREFIX = "LCK..";
// The id as text (ten digits and a newline in the HDB form), or as the
// binary int of the oldest form.
constexpr std::size_t LOCK_TEXT_MAX = 32;
constexpr std::size_t GROUP_ENTRY_MAX = 4096;  // what getgrgid_r may need for one group

const char* lock_dir() {
  const char* dir = plat::get_env(TEST_LOCK_DIR_ENV);
  return dir && dir[0] != '\0' ? dir : LOCK_DIR;
}

// The process a lock file names, 0 when there is none or it is not alive:
// a lock left by a program that ended holds nothing.
pid_t lock_holder(const char* lock_path) {
  int fd = open(lock_path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return 0;
  char text[LOCK_TEXT_MAX + 1] = {};
  ssize_t n = read(fd, text, LOCK_TEXT_MAX);
  close(fd);
  if (n <= 0) return 0;
  long id = 0;
  if (n == static_cast<ssize_t>(sizeof(int)) && std::strspn(text, " 0123456789\n") != sizeof(int)) {
    int binary = 0;
    std::memcpy(&binary, text, sizeof binary);
    id = binary;
  } else {
    char* end = nullptr;
    id = std::strtol(text, &end, 10);
    if (end == text) return 0;
  }
  if (id <= 0 || id > INT_MAX || id == getpid()) return 0;
  const auto pid = static_cast<pid_t>(id);
  return kill(pid, 0) == 0 || errno == EPERM ? pid : 0;
}

// "minicom, process 812", or "process 812" when the system does not tell
// its command.
void describe_process(pid_t pid, const char* how, std::array<char, plat::HOLDER_MAX + 1>& holder) {
  char command[plat::HOLDER_MAX + 1] = {};
  if (plat::posix::process_command(pid, command, sizeof command) && command[0] != '\0')
    std::snprintf(holder.data(), holder.size(), "%s, process %ld%s", command, static_cast<long>(pid), how);
  else
    std::snprintf(holder.data(), holder.size(), "process %ld%s", static_cast<long>(pid), how);
}

}  // namespace

namespace plat::posix {

void find_device_names(const char* path, DeviceNames& found) {
  found.names[0] = path + name_start(path);
  found.names[1] = realpath(path, found.node) ? found.node + name_start(found.node) : nullptr;
}

// The lock is looked for by both names of the device, as a program may
// have locked either.
bool port_locked(PortInfo& info) {
  DeviceNames found;
  find_device_names(info.device.data(), found);
  for (const char* name : found.names) {
    if (!name || name[0] == '\0') continue;
    char lock_path[PATH_MAX];
    int written = std::snprintf(lock_path, sizeof lock_path, "%s/%s%s", lock_dir(), LOCK_PREFIX, name);
    if (written < 0 || static_cast<std::size_t>(written) >= sizeof lock_path) continue;
    const pid_t pid = lock_holder(lock_path);
    if (pid == 0) continue;
    char how[PATH_MAX + 32];
    std::snprintf(how, sizeof how, ", by its lock file %s", lock_path);
    plat::serial_ports::set_state(info, PortState::busy, "");
    describe_process(pid, how, info.holder);
    return true;
  }
  return false;
}

bool lines_by_notification(const PortInfo& info) {
  DeviceNames found;
  find_device_names(info.device.data(), found);
  for (const char* name : found.names)
    if (name && is_usb_modem_name(name)) return true;
  return false;
}

void name_holder(PortInfo& info) {
  struct stat st;
  if (stat(info.device.data(), &st) != 0 || !S_ISCHR(st.st_mode)) return;
  const pid_t pid = process_holding(st.st_rdev);
  if (pid != 0) describe_process(pid, "", info.holder);
}

void name_group(PortInfo& info) {
  struct stat st;
  if (stat(info.device.data(), &st) != 0) return;
  if ((st.st_mode & (S_IRGRP | S_IWGRP)) != (S_IRGRP | S_IWGRP)) return;  // the group would not help
  group entry{};
  group* found = nullptr;
  char buffer[GROUP_ENTRY_MAX];
  if (getgrgid_r(st.st_gid, &entry, buffer, sizeof buffer, &found) != 0 || !found) return;
  if (std::strlen(found->gr_name) > plat::GROUP_MAX) return;  // a name cut short names another group
  std::snprintf(info.group.data(), info.group.size(), "%s", found->gr_name);
}

}  // namespace plat::posix
