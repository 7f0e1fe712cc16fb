// Outputs written where they are: a device, FIFO or terminal, and the
// standard output. Every other output replaces its file whole
// (platform/posix/replace.cpp).
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/files.h"
#include "platform/shared/backend.h"
#include "platform/posix/posix_backend.h"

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

}  // namespace

TextFile* posix::open_in_place(const char* path) {
  return output_over(open(path, O_WRONLY | O_NOCTTY | O_CLOEXEC));
}

// A second descriptor of the standard output: closing it leaves the standard
// output open, and what it writes goes where the standard output goes, at
// the end of a file opened for appending.
TextFile* text_create_standard_output() {
  std::fflush(stdout);
  return output_over(fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0));
}

const char* text_error(const TextFile* file) { return std::strerror(file->error); }

bool text_failed(const TextFile* file) { return file->error != 0; }

}  // namespace plat
