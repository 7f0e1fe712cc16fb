// Outputs written where they are: a device, FIFO or terminal, the
// process's own streams, and the standard output. Every other output
// replaces its file whole (platform/posix/replace.cpp), under /dev/ too.
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <string_view>

#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/files.h"
#include "platform/posix/posix_backend.h"
#include "platform/shared/backend.h"

namespace plat {
namespace {

// An output written where it is, through the descriptor.
TextFile* output_over(int fd) {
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

constexpr std::string_view PROCESS_FILES = "/proc/";

// The process's own streams are links into /proc, whose text names the
// file behind the stream (or none, for a pipe): that file is not the
// output's to replace.
bool through_process_links(const char* path) {
  posix::ReplacePath dir;
  if (posix::dir_and_name(path, dir.data(), dir.size()) == nullptr) return true;
  std::array<char, PATH_MAX + 1> resolved{};
  if (realpath(dir.data(), resolved.data()) != nullptr && std::string_view(resolved.data()).starts_with(PROCESS_FILES))
    return true;
  std::array<char, PATH_MAX + 1> link{};
  const ssize_t n = readlink(path, link.data(), PATH_MAX);
  return n > 0 && std::string_view(link.data(), static_cast<std::size_t>(n)).starts_with(PROCESS_FILES);
}

// A name directly in the device directory (its folder with the separator
// is that directory's) that names nothing.
bool names_nothing_among_devices(const char* path) {
  struct stat st;
  return std::string_view(path, name_start(path)) == posix::DEVICE_DIRECTORY && lstat(path, &st) != 0;
}

}  // namespace

bool posix::written_in_place(const char* path) {
  if (is_device(path)) return true;
  if (!in_device_directory(path)) return false;
  return through_process_links(path) || names_nothing_among_devices(path);
}

TextFile* posix::open_in_place(const char* path) { return output_over(open(path, O_WRONLY | O_NOCTTY | O_CLOEXEC)); }

// A second descriptor of the standard output: closing it leaves the standard
// output open, and what it writes goes where the standard output goes, at
// the end of a file opened for appending.
TextFile* text_create_standard_output() {
  std::fflush(stdout);
  // Started with it closed, the program's first open took its number: an
  // input, which is open for reading only.
  const int flags = fcntl(STDOUT_FILENO, F_GETFL);
  if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) {
    note_open_error(STANDARD_OUTPUT_CLOSED);
    return nullptr;
  }
  const int fd = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) {
    note_open_error(nullptr);
    return nullptr;
  }
  TextFile* file = output_over(fd);
  if (!file) note_open_error(nullptr);
  return file;
}

const char* text_error(const TextFile* file) { return std::strerror(file->error); }

bool text_failed(const TextFile* file) { return file->error != 0; }

}  // namespace plat
