// The reason open_error gives, and the outputs text_create refuses, for
// whichever system's text files are built.
#include "platform/shared/backend.h"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "platform/files.h"

namespace plat {
namespace {

constexpr std::size_t OPEN_REASON_SIZE = 80;
char open_reason[OPEN_REASON_SIZE] = "";
// A line that names two paths.
constexpr std::size_t OPEN_NOTE_SIZE = 1024;
char open_note[OPEN_NOTE_SIZE] = "";

}  // namespace

void note_open_error(const char* reason) {
  std::snprintf(open_reason, sizeof open_reason, "%s", reason ? reason : std::strerror(errno));
}

const char* open_error() { return open_reason; }

void note_open_error_line(const char* line) {
  // Cut where it must be, the line end kept.
  std::snprintf(open_note, sizeof open_note - 1, "%s", line);
  std::strcat(open_note, "\n");
}

const char* open_error_note() { return open_note; }

TextFile* text_create(const char* path) {
  open_note[0] = '\0';
  // No output takes a name holding a wildcard, on any system.
  if (std::strpbrk(path, "*?")) {
    note_open_error("a file name cannot hold * or ?");
    return nullptr;
  }
  errno = 0;
  TextFile* file = create_output(path);
  if (!file) note_open_error(errno != 0 ? nullptr : "cannot be written");
  return file;
}

}  // namespace plat
