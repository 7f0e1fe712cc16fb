// The serial devices of a Linux machine, from its device folder and the
// kernel's tty class: a PC lists ttyS0 to ttyS3 whether or not a UART is
// behind them, and the kernel gives a slot without one the port type 0.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/posix/unix_hooks.h"
#include "platform/shared/backend.h"

namespace {

using plat::posix::DevicePath;

constexpr const char* UART_PREFIX = "ttyS";
// The name cdc-acm gives its devices (acm_init in
// drivers/usb/class/cdc-acm.c).
constexpr const char* ACM_PREFIX = "ttyACM";
// In the order ports take them.
constexpr const char* FAMILIES[] = {UART_PREFIX, "ttyUSB", ACM_PREFIX};
constexpr const char* UNKNOWN_PORT_TYPE = "0";
constexpr const char* CONSOLE_LIST = "sys/class/tty/console/active";
constexpr std::size_t SMALL_FILE_MAX = 256;
constexpr std::size_t FAMILY_MAX = 64;  // devices of one family looked at
constexpr std::size_t NAME_MAX_CHARS = 32;

struct Numbered {
  unsigned number;
  char name[NAME_MAX_CHARS];
};

// The first line of a small file under root, "" when it cannot be read.
void read_small_file(const char* root, const char* relative, char (&text)[SMALL_FILE_MAX]) {
  text[0] = '\0';
  char path[plat::DEVICE_PATH_MAX + 1 + SMALL_FILE_MAX];
  std::snprintf(path, sizeof path, "%s%s", root, relative);
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  ssize_t n = read(fd, text, sizeof text - 1);
  close(fd);
  text[n > 0 ? n : 0] = '\0';
  text[std::strcspn(text, "\n")] = '\0';
}

// A name of the family followed by its number alone.
bool family_number(const char* name, const char* family, unsigned& number) {
  std::size_t length = std::strlen(family);
  if (std::strncmp(name, family, length) != 0) return false;
  const char* digits = name + length;
  if (*digits == '\0' || std::strspn(digits, "0123456789") != std::strlen(digits)) return false;
  number = static_cast<unsigned>(std::strtoul(digits, nullptr, 10));
  return std::strlen(name) < NAME_MAX_CHARS;
}

bool is_console(const char* root, const char* name) {
  char list[SMALL_FILE_MAX];
  read_small_file(root, CONSOLE_LIST, list);
  for (char* word = std::strtok(list, " \t"); word; word = std::strtok(nullptr, " \t"))
    if (std::strcmp(word, name) == 0) return true;
  return false;
}

bool character_device(const char* path) {
  struct stat st;
  return stat(path, &st) == 0 && S_ISCHR(st.st_mode);
}

// The members of one family under root/dev, by number.
std::size_t family_members(const char* root, const char* family, Numbered (&members)[FAMILY_MAX]) {
  char folder[plat::DEVICE_PATH_MAX + 1];
  std::snprintf(folder, sizeof folder, "%sdev", root);
  DIR* dir = opendir(folder);
  if (!dir) return 0;
  std::size_t count = 0;
  while (dirent* entry = readdir(dir)) {
    unsigned number = 0;
    if (count < FAMILY_MAX && family_number(entry->d_name, family, number)) {
      members[count].number = number;
      std::memcpy(members[count].name, entry->d_name, std::strlen(entry->d_name) + 1);  // fits: checked above
      ++count;
    }
  }
  closedir(dir);
  std::sort(members, members + count, [](const Numbered& a, const Numbered& b) { return a.number < b.number; });
  return count;
}

}  // namespace

namespace plat::posix {

bool uart_behind(const char* root, const char* path) {
  const char* name = path + plat::name_start(path);
  unsigned number = 0;
  if (!family_number(name, UART_PREFIX, number)) return true;
  char relative[NAME_MAX_CHARS + SMALL_FILE_MAX];
  std::snprintf(relative, sizeof relative, "sys/class/tty/%s/type", name);
  char type[SMALL_FILE_MAX];
  read_small_file(root, relative, type);
  return std::strcmp(type, UNKNOWN_PORT_TYPE) != 0;
}

bool is_usb_modem_name(const char* name) { return std::strncmp(name, ACM_PREFIX, std::strlen(ACM_PREFIX)) == 0; }

std::size_t find_serial_devices(const char* root, DevicePath* found, std::size_t max) {
  std::size_t count = 0;
  for (const char* family : FAMILIES) {
    Numbered members[FAMILY_MAX];
    std::size_t n = family_members(root, family, members);
    for (std::size_t i = 0; i < n && count < max; ++i) {
      DevicePath path{};
      int written = std::snprintf(path.data(), path.size(), "%sdev/%s", root, members[i].name);
      if (written < 0 || static_cast<std::size_t>(written) >= path.size()) continue;
      if (!character_device(path.data()) || is_console(root, members[i].name)) continue;
      if (!uart_behind(root, path.data())) continue;
      found[count++] = path;
    }
  }
  return count;
}

}  // namespace plat::posix
