// The new text is written, flushed to disk and given the old file's mode
// before rename puts it in place: at no moment does the path name a
// partly written file.
#include "platform/files_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* TEMP_SUFFIX = ".XXXXXX";
constexpr std::size_t TEMP_SUFFIX_LENGTH = 7;
constexpr std::size_t WRITE_CHUNK = 512;
constexpr mode_t NEW_FILE_MODE = 0666;  // less the umask, as fopen creates

// A path of at most PATH_MAX characters, and the temporary name made from
// one: the path with the suffix after it.
using PathBuffer = std::array<char, PATH_MAX + 1>;
using TempPathBuffer = std::array<char, PATH_MAX + TEMP_SUFFIX_LENGTH + 1>;

bool write_all(int fd, const char* bytes, std::size_t length) {
  while (length > 0) {
    ssize_t n = write(fd, bytes, length);
    if (n < 0) return false;
    bytes += n;
    length -= static_cast<std::size_t>(n);
  }
  return true;
}

// Text mode on disk: LF goes out as CR LF.
bool write_text_mode(int fd, std::string_view text) {
  std::array<char, WRITE_CHUNK * 2> chunk;
  std::size_t used = 0;
  for (char c : text) {
    if (c == '\n') chunk[used++] = '\r';
    chunk[used++] = c;
    if (used >= WRITE_CHUNK) {
      if (!write_all(fd, chunk.data(), used)) return false;
      used = 0;
    }
  }
  return write_all(fd, chunk.data(), used);
}

mode_t creation_mode() {
  mode_t mask = umask(0);
  umask(mask);
  return NEW_FILE_MODE & ~mask;
}

// The file that is really replaced: the target of a symbolic link, else
// the path itself.
bool replaced_path(const char* path, PathBuffer& target) {
  struct stat link;
  if (lstat(path, &link) == 0 && S_ISLNK(link.st_mode)) return realpath(path, target.data()) != nullptr;
  if (std::strlen(path) > PATH_MAX) return false;
  std::strcpy(target.data(), path);
  return true;
}

// Where the old file's directory is written to disk too, so the new name
// survives a crash.
void sync_directory(const char* path) {
  PathBuffer dir;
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

}  // namespace

namespace plat {

bool text_replace(const char* path, std::string_view text) {
  PathBuffer target;
  if (!replaced_path(path, target)) return false;

  struct stat old;
  bool exists = stat(target.data(), &old) == 0;
  if (exists && (!S_ISREG(old.st_mode) || access(target.data(), W_OK) != 0)) return false;

  TempPathBuffer temp;
  std::snprintf(temp.data(), temp.size(), "%s%s", target.data(), TEMP_SUFFIX);
  int fd = mkstemp(temp.data());
  if (fd < 0) return false;

  bool written = write_text_mode(fd, text);
  if (exists) {
    written = written && fchmod(fd, old.st_mode & 07777) == 0;
    // Only a privileged user may give the file to its old owner; for
    // anyone else the new file is their own, which is all they could make.
    [[maybe_unused]] int owner_kept = fchown(fd, old.st_uid, old.st_gid);
  } else {
    written = written && fchmod(fd, creation_mode()) == 0;
  }
  written = written && fsync(fd) == 0;
  written = close(fd) == 0 && written;
  if (!written || rename(temp.data(), target.data()) != 0) {
    unlink(temp.data());
    return false;
  }
  sync_directory(target.data());
  return true;
}

}  // namespace plat
