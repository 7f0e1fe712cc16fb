// Replacing a file whole on POSIX: the steps of platform/posix/replace.h,
// the new files a signal removes, those a writer that is gone left behind,
// the output's and the settings save's way through the steps, and the lock
// of the settings file's replacements.
#include "platform/posix/replace.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string_view>

#include "platform/posix/posix_backend.h"
#include "platform/process.h"
#include "platform/shared/backend.h"

struct plat::ReplaceLock {
  int fd = -1;  // -1: a lock that locks nothing
  plat::posix::ReplacePath path{};
};

namespace plat::posix {
namespace {

constexpr const char* NEW_FILE_PREFIX = ".";
constexpr const char* NEW_FILE_SUFFIX = ".%ld.XXXXXX";
constexpr std::size_t NEW_FILE_SUFFIX_SIZE = sizeof ".-9223372036854775808.XXXXXX";  // with the longest long
constexpr std::size_t RANDOM_PART = 6;  // the letters and digits that make the name the new file's own
constexpr int NEW_NAME_TRIES = 100;     // names taken by others before the new file gives up
// As fopen creates: the system takes off the umask, or gives what the
// directory's default access control list says.
constexpr mode_t NEW_FILE_MODE = 0666;
// Until it takes the mode of the file it replaces, the user's alone: no
// one reads the new text who could not read the old.
constexpr mode_t REPLACING_FILE_MODE = 0600;
constexpr std::string_view NAME_LETTERS = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr int MAX_LINK_HOPS = 40;  // as many as the system follows in one path

constexpr mode_t LOCK_FILE_MODE = 0666;      // less the umask
constexpr mode_t LOCK_FILE_READABLE = 0444;  // whatever the umask: every user who saves takes it
constexpr long LOCK_RETRY_MS = 50;
constexpr long NS_PER_MS = 1000000;

// Why the last replacement or lock of a file failed, for replace_error:
// errno, or one of these reasons of the backend's own.
constexpr int DANGLING_LINK = -1;     // a symbolic link that leads to no file
constexpr int LOCK_HELD = -2;         // another program held the lock all the while
constexpr int LOCK_FILE_FAILED = -3;  // the lock file could not be had: lock_file_failure says why
constexpr int NOT_A_FILE = -4;        // something other than a file has the name: not_a_file_reason says what
int last_replace_error = 0;
const char* not_a_file_reason = nullptr;
std::array<char, PATH_MAX + 160> lock_file_failure{};

void keep_replace_error(int error) { last_replace_error = error != 0 ? error : EIO; }

// The lock file is named, not the file it locks: it is what the user may
// have to mend.
void keep_lock_file_error(const char* lock, int error) {
  char* text = lock_file_failure.data();
  const std::size_t size = lock_file_failure.size();
  if (error == ELOOP)
    std::snprintf(text, size, "its lock file %s is a symbolic link, which is never followed", lock);
  else if (error == EACCES)
    std::snprintf(text, size,
                  "its lock file %s is another user's and may not be read (remove it when no one is saving)", lock);
  else
    std::snprintf(text, size, "its lock file %s: %s", lock, std::strerror(error));
  last_replace_error = LOCK_FILE_FAILED;
}

// ---- The new files a signal removes. The handler touches nothing but
// this table, whose entries are complete before they are marked in use.

// One output and one settings save are the most a program has at once.
constexpr int MAX_UNFINISHED = 4;

struct Note {
  volatile sig_atomic_t in_use = 0;
  ReplacePath path{};
};
std::array<Note, MAX_UNFINISHED> notes;

bool guarded = false;

// Every signal that ends the program removes the unfinished files first; a
// write past the file-size limit fails, and is reported, instead of ending
// the program with the unfinished file left behind.
void guard_once() {
  if (guarded) return;
  guarded = true;
  std::signal(SIGXFSZ, SIG_IGN);
  run_on_fatal_signal(remove_unfinished_files);
}

// Notes path for removal; the note's number, or -1 when there is no room
// (the file is then left behind by a signal, as by a crash).
int note_unfinished(const char* path) {
  guard_once();
  if (std::strlen(path) >= ReplacePath{}.size()) return -1;
  for (int i = 0; i < MAX_UNFINISHED; ++i) {
    Note& note = notes[static_cast<std::size_t>(i)];
    if (note.in_use) continue;
    std::strcpy(note.path.data(), path);
    std::atomic_signal_fence(std::memory_order_seq_cst);  // the path is whole before the handler may see it
    note.in_use = 1;
    return i;
  }
  return -1;
}

void forget_unfinished(int note) {
  if (note >= 0 && note < MAX_UNFINISHED) notes[static_cast<std::size_t>(note)].in_use = 0;
}

// ---- New files that a writer left behind when it was killed (or the
// system went down) before it could rename or remove them. The next run
// that replaces NAME removes those whose writer is gone; a writer that
// still runs (another run writing NAME now) keeps its file. A process id
// names a process of this system only: on a directory that several systems
// share, a file whose writer runs elsewhere counts as left over.

// The writer's process id when entry is a new file of name, else 0.
pid_t writer_of(const char* entry, const char* name) {
  const std::size_t name_length = std::strlen(name);
  if (entry[0] != '.' || std::strncmp(entry + 1, name, name_length) != 0 || entry[1 + name_length] != '.') return 0;
  const char* digits = entry + name_length + 2;
  std::size_t count = 0;
  while (std::isdigit(static_cast<unsigned char>(digits[count]))) ++count;
  if (count == 0 || count > PID_DIGITS_MAX || digits[count] != '.') return 0;
  const char* random = digits + count + 1;
  if (std::strlen(random) != RANDOM_PART) return 0;
  for (const char* c = random; *c != '\0'; ++c)
    if (!std::isalnum(static_cast<unsigned char>(*c))) return 0;
  return static_cast<pid_t>(std::strtol(digits, nullptr, 10));
}

// Gone: no process has the id. One that the user may not signal is there.
bool writer_gone(pid_t pid) { return pid != getpid() && kill(pid, 0) != 0 && errno == ESRCH; }

void remove_left_over_files(const char* target) {
  ReplacePath dir;
  const char* name = dir_and_name(target, dir.data(), dir.size());
  if (name == nullptr) return;
  DIR* listing = opendir(dir.data());
  if (listing == nullptr) return;
  const int saved_errno = errno;
  while (const dirent* entry = readdir(listing)) {
    const pid_t writer = writer_of(entry->d_name, name);
    if (writer <= 0 || !writer_gone(writer)) continue;
    ReplacePath path;
    const int length = std::snprintf(path.data(), path.size(), "%s/%s", dir.data(), entry->d_name);
    if (length < 0 || static_cast<std::size_t>(length) >= path.size()) continue;
    struct stat st;
    if (lstat(path.data(), &st) == 0 && S_ISREG(st.st_mode)) unlink(path.data());
  }
  closedir(listing);
  errno = saved_errno;
}

// ---- What the new file keeps of the file it replaces.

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

// Gives the new file the mode, the group where the user is in it, the owner
// where the user may, the extended attributes and the access control list
// of the file it replaces, with a note line for each that it cannot keep;
// one that replaces nothing keeps the mode it was made with.
bool take_old_mode(int fd, const char* target) {
  struct stat old;
  if (stat(target, &old) != 0 || !S_ISREG(old.st_mode)) return true;
  const unsigned lost = keep_owner(fd, old);
  // After the owner, which clears the set-user-ID and set-group-ID bits,
  // and before the access control list, which holds the group bits.
  if (fchmod(fd, old.st_mode & 07777) != 0) return false;
  note_what_is_lost(target, lost | copy_extended_attributes(target, fd));
  return true;
}

// The directory is written to disk too, so that the new name outlives the
// system going down.
void sync_directory(const char* target) {
  ReplacePath dir;
  if (dir_and_name(target, dir.data(), dir.size()) == nullptr) return;
  const int fd = open(dir.data(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// ---- The lock.

// The settings file is replaced only where a regular file or nothing has
// its name: a FIFO or a device is refused, with what it is, before its lock
// file is made beside it.
bool names_a_file_or_nothing(const char* target) {
  struct stat st;
  if (stat(target, &st) != 0 || S_ISREG(st.st_mode)) return true;
  not_a_file_reason = not_a_file(st.st_mode);
  last_replace_error = NOT_A_FILE;
  return false;
}

// The file really replaced and its lock file; false with the reason kept
// for replace_error.
bool lock_path(const char* path, ReplacePath& target, ReplacePath& lock) {
  bool dangling = false;
  if (!replaced_file(path, target, dangling)) {
    keep_replace_error(errno);
    return false;
  }
  if (!names_a_file_or_nothing(target.data())) return false;
  if (!sibling_name(target.data(), LOCK_FILE_PREFIX, LOCK_FILE_SUFFIX, lock.data(), lock.size())) {
    keep_replace_error(ENAMETOOLONG);
    return false;
  }
  return true;
}

// Another user's lock file, made under their umask, may be theirs alone to
// write: flock needs no more than reading it, so it is opened for reading
// then, and a new one is made readable by every user who saves.
int open_lock_file(const char* lock) {
  constexpr int FLAGS = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  int fd = open(lock, O_RDWR | O_CREAT | FLAGS, LOCK_FILE_MODE);
  if (fd >= 0) {
    struct stat st;
    if (fstat(fd, &st) == 0 && st.st_uid == geteuid()) fchmod(fd, (st.st_mode & 07777) | LOCK_FILE_READABLE);
    return fd;
  }
  if (errno != EACCES) return fd;
  fd = open(lock, O_RDONLY | FLAGS);
  if (fd < 0) errno = EACCES;
  return fd;
}

// A lock file that cannot be had where the file itself could not be
// replaced either (a directory that may not be written, a read-only file
// system) is not needed: the replacement fails and says why. Where the
// file could be replaced, a save without the lock could lose another's.
bool lock_file_needless(const char* target, int error) {
  if (error == EROFS || error == ENOENT) return true;
  if (error != EACCES) return false;
  ReplacePath dir;
  if (dir_and_name(target, dir.data(), dir.size()) == nullptr) return true;
  const bool replaceable = access(dir.data(), W_OK) == 0 && (access(target, F_OK) != 0 || access(target, W_OK) == 0);
  errno = error;
  return !replaceable;
}

bool holds_the_name(int fd, const char* path) {
  struct stat held, named;
  return fstat(fd, &held) == 0 && stat(path, &named) == 0 && same_identity(held, named);
}

}  // namespace

// ---- The steps.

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

// Fills the name's last RANDOM_PART characters anew: the name need not be
// hard to guess, since the file is made only where no file of that name is.
void fill_name(char* name_end, unsigned try_number) {
  static unsigned made = 0;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  uint64_t v = static_cast<uint64_t>(now.tv_nsec) ^ (static_cast<uint64_t>(now.tv_sec) << 30) ^
               (static_cast<uint64_t>(getpid()) << 40) ^ (static_cast<uint64_t>(++made) << 20) ^ try_number;
  v *= 0x9E3779B97F4A7C15ULL;
  for (std::size_t i = 0; i < RANDOM_PART; ++i) {
    name_end[i] = NAME_LETTERS[static_cast<std::size_t>(v % NAME_LETTERS.size())];
    v /= NAME_LETTERS.size();
  }
}

// The new file under a name no file has. One that replaces nothing is made
// as fopen makes a file, so that a default access control list gives it
// what it gives any new file (a file made 0600 and widened after keeps the
// list's mask at what 0600 allowed).
int make_new_file(char* path, mode_t mode) {
  char* name_end = path + std::strlen(path) - RANDOM_PART;
  for (int i = 0; i < NEW_NAME_TRIES; ++i) {
    fill_name(name_end, static_cast<unsigned>(i));
    const int fd = open(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

bool create_new_file(const char* target, NewFile& file) {
  std::array<char, NEW_FILE_SUFFIX_SIZE> suffix;
  std::snprintf(suffix.data(), suffix.size(), NEW_FILE_SUFFIX, static_cast<long>(getpid()));
  if (!sibling_name(target, NEW_FILE_PREFIX, suffix.data(), file.path.data(), file.path.size())) {
    errno = ENAMETOOLONG;
    return false;
  }
  remove_left_over_files(target);
  struct stat old;
  const bool replaces = stat(target, &old) == 0 && S_ISREG(old.st_mode);
  file.fd = make_new_file(file.path.data(), replaces ? REPLACING_FILE_MODE : NEW_FILE_MODE);
  if (file.fd < 0) return false;
  file.note = note_unfinished(file.path.data());
  file.pending = true;
  return true;
}

void note_unwritable_directory(const char* path, const char* target) {
  const int error = errno;
  ReplacePath dir;
  if (dir_and_name(target, dir.data(), dir.size()) != nullptr && error == EACCES && access(target, W_OK) == 0 &&
      access(dir.data(), W_OK) != 0) {
    std::array<char, 2 * PATH_MAX> line;
    std::snprintf(line.data(), line.size(), "%s: the directory %s may not be written, so the file cannot be replaced",
                  path, dir.data());
    note_open_error_line(line.data());
  }
  errno = error;
}

bool sticky_refuses(const char* target) {
  ReplacePath dir;
  if (dir_and_name(target, dir.data(), dir.size()) == nullptr) return false;
  struct stat file, directory;
  if (stat(target, &file) != 0 || stat(dir.data(), &directory) != 0) return false;
  const uid_t user = geteuid();
  return (directory.st_mode & S_ISVTX) && user != 0 && file.st_uid != user && directory.st_uid != user;
}

bool put_in_place(NewFile& file, const char* target, ReplaceSync sync) {
  // Closing a second descriptor of the file brings out what some file
  // systems report only at close (a network disk), while this one stays
  // open (an output is read back).
  const int second = dup(file.fd);
  if (second < 0 || close(second) != 0 || !take_old_mode(file.fd, target)) return false;
  if (sync == ReplaceSync::to_disk && fsync(file.fd) != 0) return false;
  if (rename(file.path.data(), target) != 0) return false;
  file.pending = false;
  forget_unfinished(file.note);
  if (sync == ReplaceSync::to_disk) sync_directory(target);
  return true;
}

void remove_new_file(NewFile& file) {
  if (!file.pending) return;
  unlink(file.path.data());
  file.pending = false;
  forget_unfinished(file.note);
}

void remove_unfinished_files() {
  for (Note& note : notes)
    if (note.in_use) unlink(note.path.data());
}

}  // namespace plat::posix

namespace plat {

bool is_new_file(const char* path) {
  for (const posix::Note& note : posix::notes)
    if (note.in_use && same_file(path, note.path.data())) return true;
  return false;
}

// ---- An output: its new file is written through a stdio stream, and
// put in place at text_commit.

TextFile* create_output(const char* path) {
  if (posix::written_in_place(path)) return posix::open_in_place(path);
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
  if (!posix::put_in_place(file->new_file, file->target.data(), OUTPUT_SYNC)) posix::keep_error(*file, errno);
  return file->error == 0;
}

// ---- The settings save: the new file is written through its descriptor.

bool text_replace(const char* path, std::string_view text) {
  posix::ReplacePath target;
  bool dangling = false;
  // A link to no file is refused: there is no file it stands for yet.
  if (!posix::replaced_file(path, target, dangling) || dangling) {
    posix::keep_replace_error(dangling ? posix::DANGLING_LINK : errno);
    return false;
  }
  if (!posix::names_a_file_or_nothing(target.data())) return false;
  posix::NewFile file;
  if (!posix::may_replace(target.data()) || !posix::create_new_file(target.data(), file)) {
    posix::keep_replace_error(errno);
    return false;
  }
  auto write = [&file](const char* bytes, std::size_t length) { return posix::write_all(file.fd, bytes, length); };
  const bool replaced =
      text_mode::write_text_mode(text, write) && posix::put_in_place(file, target.data(), SETTINGS_SYNC);
  const int error = errno;
  close(file.fd);
  if (!replaced) {
    posix::keep_replace_error(error);
    posix::remove_new_file(file);
  }
  return replaced;
}

const char* replace_error() {
  if (posix::last_replace_error == posix::DANGLING_LINK) return "a symbolic link to no file";
  if (posix::last_replace_error == posix::LOCK_HELD)
    return "another program is saving it (it held the lock all the while)";
  if (posix::last_replace_error == posix::LOCK_FILE_FAILED) return posix::lock_file_failure.data();
  if (posix::last_replace_error == posix::NOT_A_FILE) return posix::not_a_file_reason;
  return std::strerror(posix::last_replace_error);
}

// ---- The lock: flock on ".NAME.lock" beside the file really replaced.
// The file itself cannot carry the lock: each replacement gives its name to
// a new file.

ReplaceLock* replace_lock(const char* path) {
  posix::ReplacePath target, lock;
  if (!posix::lock_path(path, target, lock)) return nullptr;
  for (unsigned waited = 0;; waited += posix::LOCK_RETRY_MS) {
    const int fd = posix::open_lock_file(lock.data());
    if (fd < 0) {
      if (posix::lock_file_needless(target.data(), errno)) return new ReplaceLock{};
      posix::keep_lock_file_error(lock.data(), errno);
      return nullptr;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
      // The holder before removes the lock file as it lets go: a lock on
      // a file that no longer has the name is no lock, and is taken anew.
      if (posix::holds_the_name(fd, lock.data())) return new ReplaceLock{fd, lock};
      errno = EWOULDBLOCK;
    }
    const int error = errno;
    close(fd);
    if ((error != EWOULDBLOCK && error != EINTR) || waited >= REPLACE_LOCK_WAIT_MS) {
      posix::keep_replace_error(error == EWOULDBLOCK ? posix::LOCK_HELD : error);
      return nullptr;
    }
    timespec pause = {0, posix::LOCK_RETRY_MS * posix::NS_PER_MS};
    nanosleep(&pause, nullptr);
  }
}

// The lock file goes before the lock does, so that no lock file is left.
void replace_unlock(ReplaceLock* lock) {
  if (lock->fd >= 0) {
    unlink(lock->path.data());
    close(lock->fd);
  }
  delete lock;
}

}  // namespace plat
