// What an output's name stands for: a directory, the standard output, the
// directory of devices; and the standard output as an output. A name under
// /dev/ is a device's or one of the process's own streams: it is written
// where it is, never created there.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/files.h"
#include "platform/posix/text_file.h"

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

// A stream of its own over a second descriptor of the standard output: its
// close leaves the standard output open, and what it writes goes out where
// the standard output goes, at the end of a file opened for appending.
TextFile* text_create_standard_output() {
  std::fflush(stdout);
  int fd = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return nullptr;
  std::FILE* fp = fdopen(fd, "wb");
  if (!fp) {
    close(fd);
    return nullptr;
  }
  auto* file = new TextFile;
  file->fp = fp;
  return file;
}

}  // namespace plat
