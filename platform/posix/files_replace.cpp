// The new text is written, flushed to disk and given the old file's mode
// before rename puts it in place: at no moment does the path name a
// partly written file.
#include "platform/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/posix/posix_backend.h"
#include "platform/shared/backend.h"

namespace {

using plat::posix::ReplacePath;

bool write_all(int fd, const char* bytes, std::size_t length) {
  while (length > 0) {
    ssize_t n = write(fd, bytes, length);
    if (n < 0) return false;
    bytes += n;
    length -= static_cast<std::size_t>(n);
  }
  return true;
}

// Where the old file's directory is written to disk too, so the new name
// survives a crash.
void sync_directory(const char* path) {
  ReplacePath dir;
  std::strcpy(dir.data(), path);
  char* slash = std::strrchr(dir.data(), '/');
  if (slash == dir.data()) slash[1] = '\0';
  else if (slash != nullptr) *slash = '\0';
  else std::strcpy(dir.data(), ".");
  int fd = open(dir.data(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// The reason of the last failure: errno, or one of this backend's own.
int last_error = 0;

}  // namespace

namespace plat {

void posix::keep_replace_error(int error) { last_error = error != 0 ? error : EIO; }

const char* replace_error() {
  if (last_error == posix::DANGLING_LINK) return "a symbolic link to no file";
  if (last_error == posix::LOCK_HELD) return "another program is saving it (it held the lock all the while)";
  return std::strerror(last_error);
}

bool text_replace(const char* path, std::string_view text) {
  ReplacePath target;
  bool dangling = false;
  // A link to no file is refused: there is no file it stands for yet.
  if (!posix::replaced_file(path, target, dangling) || dangling) {
    posix::keep_replace_error(dangling ? posix::DANGLING_LINK : errno);
    return false;
  }
  posix::NewFile file;
  if (!posix::may_replace(target.data()) || !posix::create_new_file(target.data(), file)) {
    posix::keep_replace_error(errno);
    return false;
  }
  auto write = [&file](const char* bytes, std::size_t length) { return write_all(file.fd, bytes, length); };
  bool written = text_mode::write_text_mode(text, write);
  written = written && posix::take_old_mode(file.fd, target.data());
  written = written && fsync(file.fd) == 0;
  int error = written ? 0 : errno;
  if (close(file.fd) != 0 && error == 0) error = errno;
  if (error != 0 || !posix::rename_new_file(file, target.data())) {
    posix::keep_replace_error(error != 0 ? error : errno);
    posix::remove_new_file(file);
    return false;
  }
  sync_directory(target.data());
  return true;
}

}  // namespace plat
