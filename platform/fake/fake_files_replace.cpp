// In memory a rewrite is whole or not at all; it fails where creating the
// file would, and on a device, which is never replaced.
#include "platform/files.h"
#include "platform/files_replace.h"

namespace plat {

bool text_replace(const char* path, std::string_view text) {
  if (is_device(path)) return false;
  OwnedTextFile file(text_create(path));
  if (file == nullptr) return false;
  text_write(file.get(), text);
  return text_commit(file.get());
}

}  // namespace plat
