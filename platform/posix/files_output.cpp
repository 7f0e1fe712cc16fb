// Outputs, whole or not at all: written to a new file beside the one they
// replace, renamed over it once every write has succeeded. A device, FIFO
// or terminal is written where it is, and so is the standard output. No output is synced to disk: a
// renamed file is whole, and a run of these small programs is mostly its
// start-up.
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

TextFile* open_in_place(const char* path) { return output_over(open(path, O_WRONLY | O_NOCTTY | O_CLOEXEC)); }

}  // namespace

// A second descriptor of the standard output: closing it leaves the standard
// output open, and what it writes goes where the standard output goes, at
// the end of a file opened for appending.
TextFile* text_create_standard_output() {
  std::fflush(stdout);
  return output_over(fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0));
}

TextFile* create_output(const char* path) {
  // Looked at through the system's own links (/dev/stdout), which name no
  // file that a link's text could lead to; a name under /dev/ is never made
  // a file of.
  if (is_device(path) || in_device_directory(path)) return open_in_place(path);
  auto file = std::make_unique<TextFile>();
  bool dangling = false;
  if (!posix::replaced_file(path, file->target, dangling)) return nullptr;
  if (!posix::may_replace(file->target.data())) return nullptr;
  if (!posix::create_new_file(file->target.data(), file->new_file)) {
    posix::note_unwritable_directory(path, file->target.data());
    return nullptr;
  }
  file->fp = fdopen(file->new_file.fd, "w+b");
  if (!file->fp) {
    close(file->new_file.fd);
    posix::remove_new_file(file->new_file);
    return nullptr;
  }
  // Known now rather than at the rename, after all the work.
  if (posix::sticky_refuses(file->target.data())) posix::keep_error(*file, EPERM);
  return file.release();
}

bool text_commit(TextFile* file) {
  if (std::fflush(file->fp) != 0) posix::keep_error(*file, errno);
  if (file->error != 0 || !file->new_file.pending) return file->error == 0;
  const int fd = fileno(file->fp);
  // Closing a second descriptor of the file brings out what some file
  // systems report only at close (a network disk), while this one stays
  // open for reading back.
  const int second = dup(fd);
  if (second < 0 || close(second) != 0 || !posix::take_old_mode(fd, file->target.data()) ||
      !posix::rename_new_file(file->new_file, file->target.data()))
    posix::keep_error(*file, errno);
  return file->error == 0;
}

const char* text_error(const TextFile* file) { return std::strerror(file->error); }

bool text_failed(const TextFile* file) { return file->error != 0; }

}  // namespace plat
