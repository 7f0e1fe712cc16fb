// In memory a rewrite is whole or not at all; it fails where creating the
// file would.
#include "platform/files.h"
#include "platform/files_replace.h"

namespace plat {

bool text_replace(const char* path, std::string_view text) {
  TextFile* file = text_create(path);
  if (file == nullptr) return false;
  text_write(file, text);
  text_close(file);
  return true;
}

}  // namespace plat
