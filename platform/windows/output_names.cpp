// What an output's name stands for. Windows keeps its devices under names
// of their own (CON, NUL, \\.\COM1), which is_device knows; no directory of
// files holds them.
#include <windows.h>


#include "platform/files.h"

namespace plat {

bool is_dir_separator(char c) { return c == '/' || c == '\\'; }

bool is_directory(const char* path) {
  DWORD attributes = GetFileAttributesA(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool in_device_directory(const char*) { return false; }

bool names_standard_output(const char*) { return false; }

}  // namespace plat
