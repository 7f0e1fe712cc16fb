// What an output's name stands for, and the standard output as an output.
// Windows keeps its devices under names
// of their own (CON, NUL, \\.\COM1), which is_device knows; no directory of
// files holds them.
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "platform/files.h"
#include "platform/windows/windows_text_file.h"

namespace plat {

bool is_dir_separator(char c) { return c == '/' || c == '\\'; }

bool is_directory(const char* path) {
  DWORD attributes = GetFileAttributesA(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool in_device_directory(const char*) { return false; }

bool names_standard_output(const char*) { return false; }

// A text-mode stream of its own over a second descriptor of the standard
// output: its close leaves the standard output open.
TextFile* text_create_standard_output() {
  std::fflush(stdout);
  int fd = _dup(_fileno(stdout));
  if (fd < 0) return nullptr;
  std::FILE* fp = _fdopen(fd, "w");
  if (!fp) {
    _close(fd);
    return nullptr;
  }
  auto* file = new TextFile;
  file->fp = fp;
  return file;
}

}  // namespace plat
