// A text in memory read as a file: a temporary file that the system removes
// as it is closed, holding the text, so that every read of it is a read of
// a file through the same stream as text_open_read's.
#include <string_view>

#include "platform/files.h"
#include "platform/shared/backend.h"

namespace plat {

TextFile* text_open_string(std::string_view text) {
  std::FILE* fp = open_temporary_stream();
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
  return text_file_reading(fp);
}

}  // namespace plat
