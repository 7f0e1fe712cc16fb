#include "platform/posix/posix_backend.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/process.h"
#include "platform/shared/backend.h"

namespace plat::posix {
namespace {

constexpr const char* NEW_FILE_PREFIX = ".";
constexpr const char* NEW_FILE_SUFFIX = ".%ld.XXXXXX";
constexpr mode_t NEW_FILE_MODE = 0666;  // less the umask, as fopen creates
constexpr int MAX_LINK_HOPS = 40;       // as many as the system follows in one path

mode_t creation_mode() {
  mode_t mask = umask(0);
  umask(mask);
  return NEW_FILE_MODE & ~mask;
}

// Where the final component of path begins.
std::size_t name_start(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash ? static_cast<std::size_t>(slash - path + 1) : 0;
}

// The directory that holds target's final component: "." for none.
void directory_of(const char* target, ReplacePath& dir) {
  const std::size_t start = name_start(target);
  dir.fill('\0');
  if (start == 0)
    std::strcpy(dir.data(), ".");
  else  // without the separator, unless it is the root
    std::memcpy(dir.data(), target, start == 1 ? 1 : start - 1);
}

// Only a privileged user may give the file to its old owner; anyone may
// give it a group they are in. What cannot be kept is the user's own.
unsigned keep_owner(int fd, const struct stat& old) {
  if (fchown(fd, old.st_uid, old.st_gid) == 0) return 0;
  unsigned lost = old.st_uid != geteuid() ? LOST_OWNER : 0;
  if (fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
    struct stat now;
    if (fstat(fd, &now) != 0 || now.st_gid != old.st_gid) lost |= LOST_GROUP;
  }
  return lost;
}

// One note line for each thing the new file could not keep, on the error
// stream: the user learns it now, not when the file is next used.
void note_what_is_lost(const char* target, unsigned lost) {
  constexpr std::array<std::pair<unsigned, const char*>, 4> WHAT = {{{LOST_OWNER, "owner"},
                                                                     {LOST_GROUP, "group"},
                                                                     {LOST_ATTRIBUTES, "extended attributes"},
                                                                     {LOST_ACL, "access control list"}}};
  for (const auto& [bit, what] : WHAT) {
    if (!(lost & bit)) continue;
    err_write("Note: ");
    err_write(target);
    err_write(": the replaced file's ");
    err_write(what);
    err_write(" could not be kept\n");
  }
}

}  // namespace

bool replaced_file(const char* path, ReplacePath& target, bool& dangling) {
  dangling = false;
  if (std::strlen(path) > PATH_MAX) return false;
  std::strcpy(target.data(), path);
  for (int hop = 0; hop <= MAX_LINK_HOPS; ++hop) {
    struct stat st;
    if (lstat(target.data(), &st) != 0) {
      dangling = hop > 0;
      return true;
    }
    if (!S_ISLNK(st.st_mode)) return true;
    std::array<char, PATH_MAX + 1> link;
    ssize_t n = readlink(target.data(), link.data(), PATH_MAX);
    if (n <= 0 || n >= PATH_MAX) return false;
    const auto length = static_cast<std::size_t>(n);
    // A relative link is relative to the directory that holds it.
    std::size_t start = link[0] == '/' ? 0 : name_start(target.data());
    if (start + length > PATH_MAX) return false;
    std::memcpy(target.data() + start, link.data(), length);
    target[start + length] = '\0';
  }
  errno = ELOOP;
  return false;
}

bool may_replace(const char* target) {
  struct stat old;
  if (stat(target, &old) != 0) return true;
  if (S_ISDIR(old.st_mode)) errno = EISDIR;
  return S_ISREG(old.st_mode) && access(target, W_OK) == 0;
}

bool create_new_file(const char* target, NewFile& file) {
  const std::size_t start = name_start(target);
  if (std::strlen(target) + NEW_FILE_NAME_EXTRA >= file.path.size()) {
    errno = ENAMETOOLONG;
    return false;
  }
  remove_left_over_files(target);
  std::memcpy(file.path.data(), target, start);
  std::strcpy(file.path.data() + start, NEW_FILE_PREFIX);
  std::strcat(file.path.data(), target + start);
  const std::size_t length = std::strlen(file.path.data());
  std::snprintf(file.path.data() + length, file.path.size() - length, NEW_FILE_SUFFIX, static_cast<long>(getpid()));
  file.fd = mkstemp(file.path.data());
  if (file.fd < 0) return false;
  file.note = note_unfinished(file.path.data());
  file.pending = true;
  return true;
}

void note_unwritable_directory(const char* path, const char* target) {
  const int error = errno;
  ReplacePath dir;
  directory_of(target, dir);
  if (error == EACCES && access(target, W_OK) == 0 && access(dir.data(), W_OK) != 0) {
    std::array<char, 2 * PATH_MAX> line;
    std::snprintf(line.data(), line.size(), "%s: the directory %s may not be written, so the file cannot be replaced",
                  path, dir.data());
    note_open_error_line(line.data());
  }
  errno = error;
}

bool sticky_refuses(const char* target) {
  ReplacePath dir;
  directory_of(target, dir);
  struct stat file, directory;
  if (stat(target, &file) != 0 || stat(dir.data(), &directory) != 0) return false;
  const uid_t user = geteuid();
  return (directory.st_mode & S_ISVTX) && user != 0 && file.st_uid != user && directory.st_uid != user;
}

bool take_old_mode(int fd, const char* target) {
  struct stat old;
  if (stat(target, &old) != 0 || !S_ISREG(old.st_mode)) return fchmod(fd, creation_mode()) == 0;
  const unsigned lost = keep_owner(fd, old);
  // After the owner, which clears the set-user-ID and set-group-ID bits,
  // and before the access control list, which holds the group bits.
  if (fchmod(fd, old.st_mode & 07777) != 0) return false;
  note_what_is_lost(target, lost | copy_extended_attributes(target, fd));
  return true;
}

bool rename_new_file(NewFile& file, const char* target) {
  if (rename(file.path.data(), target) != 0) return false;
  file.pending = false;
  forget_unfinished(file.note);
  return true;
}

void remove_new_file(NewFile& file) {
  if (!file.pending) return;
  unlink(file.path.data());
  file.pending = false;
  forget_unfinished(file.note);
}

}  // namespace plat::posix
