// Names beside a file's own: the new file of a replacement, a lock file.
#include <cstdio>
#include <cstring>

#include "platform/shared/backend.h"

namespace plat {

std::size_t name_start(const char* path) {
  std::size_t start = 0;
  for (std::size_t i = 0; path[i] != '\0'; ++i)
    if (is_dir_separator(path[i])) start = i + 1;
  return start;
}

bool sibling_name(const char* path, const char* prefix, const char* suffix, char* out, std::size_t size) {
  const std::size_t start = name_start(path);
  const int length =
      std::snprintf(out, size, "%.*s%s%s%s", static_cast<int>(start), path, prefix, path + start, suffix);
  return length >= 0 && static_cast<std::size_t>(length) < size;
}

}  // namespace plat
