// A text in memory read as a file: an unnamed file that the system removes
// as it is closed, holding the text, so that every read of it is a read of
// a regular file through the same stream as text_open_read's.
#include <cstdio>

#include "platform/files.h"
#include "platform/shared/backend.h"
#include "platform/posix/posix_backend.h"

namespace plat {

TextFile* text_open_string(std::string_view text) {
  std::FILE* fp = std::tmpfile();
  if (fp == nullptr) {
    note_open_error(nullptr);
    return nullptr;
  }
  if (std::fwrite(text.data(), 1, text.size(), fp) != text.size() || std::fflush(fp) != 0) {
    note_open_error(nullptr);
    std::fclose(fp);
    return nullptr;
  }
  std::rewind(fp);
  auto* file = new TextFile;
  file->fp = fp;
  return file;
}

}  // namespace plat
