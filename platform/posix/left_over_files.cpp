// New files that a writer left behind when it was killed (or the system
// went down) before it could rename or remove them: ".NAME.PID.XXXXXX"
// beside NAME. The next run that writes NAME removes those whose writer is
// gone; a writer that still runs (another run writing NAME now) keeps its
// file. A process id names a process of this system only: on a directory
// that several systems share, a file whose writer runs elsewhere counts as
// left over.
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/posix/posix_backend.h"

namespace plat::posix {
namespace {

constexpr std::size_t RANDOM_PART = 6;  // the characters mkstemp fills in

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

}  // namespace

void remove_left_over_files(const char* target) {
  const char* slash = std::strrchr(target, '/');
  const std::string dir = slash == nullptr ? "." : slash == target ? "/" : std::string(target, slash);
  const char* name = slash == nullptr ? target : slash + 1;
  DIR* listing = opendir(dir.c_str());
  if (listing == nullptr) return;
  const int saved_errno = errno;
  while (const dirent* entry = readdir(listing)) {
    const pid_t writer = writer_of(entry->d_name, name);
    if (writer <= 0 || !writer_gone(writer)) continue;
    const std::string path = dir + "/" + entry->d_name;
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) unlink(path.c_str());
  }
  closedir(listing);
  errno = saved_errno;
}

}  // namespace plat::posix
