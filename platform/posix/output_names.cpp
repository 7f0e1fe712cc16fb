// What an output's name stands for: a directory, the standard output, the
// directory of devices. A name under /dev/ is a device's or one of the
// process's own streams: it is written where it is, never created there.
#include <sys/stat.h>
#include <unistd.h>

#include <string_view>

#include "platform/files.h"

namespace plat {

bool is_dir_separator(char c) { return c == '/'; }

bool is_directory(const char* path) {
  struct stat st;
  return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool in_device_directory(const char* path) { return std::string_view(path).starts_with("/dev/"); }

bool names_standard_output(const char* path) {
  struct stat named, out;
  return in_device_directory(path) && stat(path, &named) == 0 && fstat(STDOUT_FILENO, &out) == 0 &&
         named.st_dev == out.st_dev && named.st_ino == out.st_ino;
}

}  // namespace plat
