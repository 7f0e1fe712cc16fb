// Text-mode files on POSIX: LF is written as CR LF, CR LF reads as LF, so
// that a file reads and writes the same on every system the suite runs on.
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "platform/posix/posix_backend.h"
#include "platform/shared/backend.h"

struct plat::FindState {
  DIR* dir;
  std::string directory;  // with its trailing separator, or empty
  std::string pattern;    // the final component
};

namespace {

bool next_match(plat::FindState* state, char (&name)[plat::FIND_NAME_MAX + 1]) {
  while (dirent* entry = readdir(state->dir)) {
    const char* n = entry->d_name;
    if (n[0] == '.') continue;  // hidden
    if (fnmatch(state->pattern.c_str(), n, FNM_PERIOD | FNM_NOESCAPE) != 0) continue;
    std::string full = state->directory + n;
    struct stat st;
    if (stat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (std::strlen(n) > plat::FIND_NAME_MAX) continue;
    std::strcpy(name, n);
    return true;
  }
  return false;
}

// Only '*' and '?' are wildcards: a '[' becomes a bracket that holds just
// itself, and with FNM_NOESCAPE a backslash is an ordinary character.
std::string literal_brackets(const char* pattern) {
  std::string result;
  for (const char* p = pattern; *p; ++p) {
    if (*p == '[')
      result += "[[]";
    else
      result += *p;
  }
  return result;
}

}  // namespace

namespace plat {

void explain_missing_input(const char* path) {
  struct stat st;
  if (stat(path, &st) != 0)
    note_open_error(nullptr);
  else if (!S_ISREG(st.st_mode))
    note_open_error(posix::not_a_file(st.st_mode));
  else  // a file that the search passes over (a hidden name)
    note_open_error(std::strerror(ENOENT));
}

TextFile* text_open_read(const char* path) {
  // Looked at before it is opened: opening a FIFO waits for a writer, and
  // opening a device may act on it.
  struct stat st;
  if (stat(path, &st) != 0) {
    note_open_error(nullptr);
    return nullptr;
  }
  if (!S_ISREG(st.st_mode)) {
    note_open_error(posix::not_a_file(st.st_mode));
    return nullptr;
  }
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    note_open_error(nullptr);
    return nullptr;
  }
  // The name may have been given to another file in between.
  std::FILE* fp = nullptr;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (fp = fdopen(fd, "rb")) == nullptr) {
    note_open_error(NOT_REGULAR);
    close(fd);
    return nullptr;
  }
  return text_file_reading(fp);
}

TextFile* text_file_reading(std::FILE* fp) {
  auto* file = new TextFile;
  file->fp = fp;
  return file;
}

int text_getc(TextFile* file) {
  int c = std::getc(file->fp);
  if (c == '\r') {
    int next = std::getc(file->fp);
    if (next == '\n') return '\n';
    if (next != EOF) std::ungetc(next, file->fp);
  }
  return c == EOF ? TEXT_EOF : c;
}

// After a failed write nothing more is written: the output will not be
// committed.
void binary_write(TextFile* file, std::string_view bytes) {
  if (file->error == 0 && std::fwrite(bytes.data(), 1, bytes.size(), file->fp) != bytes.size())
    posix::keep_error(*file, errno);
}

void text_write(TextFile* file, std::string_view text) {
  auto put = [file](const char* bytes, std::size_t length) { binary_write(file, std::string_view(bytes, length)); };
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n') continue;
    put(text.data() + start, i - start);
    put("\r\n", 2);
    start = i + 1;
  }
  put(text.data() + start, text.size() - start);
}

void text_rewind(TextFile* file) { std::rewind(file->fp); }

// An output closed before it was committed: its new file goes, and the
// file of its name was never touched.
void text_close(TextFile* file) {
  std::fclose(file->fp);
  posix::remove_new_file(file->new_file);
  delete file;
}

bool is_device(const char* path) {
  struct stat st;
  return stat(path, &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

bool is_dir_separator(char c) { return c == '/'; }

bool is_directory(const char* path) {
  struct stat st;
  return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// A name under /dev/ is a device's or one of the process's own streams: it
// is written where it is, never created there.
bool in_device_directory(const char* path) { return std::string_view(path).starts_with(posix::DEVICE_DIRECTORY); }

bool names_standard_output(const char* path) { return in_device_directory(path) && standard_output_is(path); }

bool standard_output_is(const char* path) {
  struct stat named, out;
  return stat(path, &named) == 0 && fstat(STDOUT_FILENO, &out) == 0 && posix::same_identity(named, out);
}

bool same_file(const char* a, const char* b) {
  struct stat first, second;
  return stat(a, &first) == 0 && stat(b, &second) == 0 && posix::same_identity(first, second);
}

// Where the links lead: a link to no file stands for the place it names.
bool same_place(const char* a, const char* b) {
  posix::ReplacePath target_a, target_b;
  bool dangling = false;
  if (!posix::replaced_file(a, target_a, dangling) || !posix::replaced_file(b, target_b, dangling)) return false;
  posix::ReplacePath dir_a, dir_b;
  const char* name_a = posix::dir_and_name(target_a.data(), dir_a.data(), dir_a.size());
  const char* name_b = posix::dir_and_name(target_b.data(), dir_b.data(), dir_b.size());
  return name_a != nullptr && name_b != nullptr && name_a[0] != '\0' && std::strcmp(name_a, name_b) == 0 &&
         same_file(dir_a.data(), dir_b.data());
}

FindState* find_first(const char* pattern, char (&name)[FIND_NAME_MAX + 1]) {
  const char* slash = std::strrchr(pattern, '/');
  auto* state = new FindState{nullptr, "", ""};
  if (slash) {
    state->directory.assign(pattern, static_cast<std::size_t>(slash - pattern + 1));
    state->pattern = literal_brackets(slash + 1);
  } else {
    state->pattern = literal_brackets(pattern);
  }
  state->dir = opendir(state->directory.empty() ? "." : state->directory.c_str());
  if (!state->dir || !next_match(state, name)) {
    find_close(state);
    return nullptr;
  }
  return state;
}

bool find_next(FindState* state, char (&name)[FIND_NAME_MAX + 1]) { return next_match(state, name); }

void find_close(FindState* state) {
  if (state->dir) closedir(state->dir);
  delete state;
}

}  // namespace plat

namespace plat::posix {

// What a path names that is no regular file, said as the reason it cannot
// be read as one.
const char* not_a_file(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory, not a file";
  if (S_ISFIFO(mode)) return "a FIFO, not a file";
  if (S_ISSOCK(mode)) return "a socket, not a file";
  if (S_ISCHR(mode)) return "a character device, not a file";
  if (S_ISBLK(mode)) return "a block device, not a file";
  return NOT_REGULAR;
}

const char* dir_and_name(const char* path, char* dir, std::size_t size) {
  const std::size_t start = name_start(path);
  // Without the separator, unless it is the root.
  const std::size_t dir_length = start == 0 ? 0 : start == 1 ? 1 : start - 1;
  const int length =
      start == 0 ? std::snprintf(dir, size, ".") : std::snprintf(dir, size, "%.*s", static_cast<int>(dir_length), path);
  if (length < 0 || static_cast<std::size_t>(length) >= size) return nullptr;
  return path + start;
}

}  // namespace plat::posix
