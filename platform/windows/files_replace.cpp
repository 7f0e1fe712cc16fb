// The new text goes to a file beside the old one and is flushed to disk
// before it takes the old file's name: at no moment does the path name a
// partly written file.
#include "platform/files.h"

#include <windows.h>

#include "platform/shared/backend.h"
#include "platform/windows/windows_backend.h"

namespace {

bool write_all(HANDLE file, const char* bytes, std::size_t length) {
  DWORD written = 0;
  return WriteFile(file, bytes, static_cast<DWORD>(length), &written, nullptr) && written == length;
}

}  // namespace

namespace plat {

bool text_replace(const char* path, std::string_view text) {
  windows::CommitFiles files;
  if (!windows::commit_target(path, files)) return false;
  HANDLE file = windows::create_beside(files);
  if (file == INVALID_HANDLE_VALUE) return false;
  auto write = [file](const char* bytes, std::size_t length) { return write_all(file, bytes, length); };
  bool written = text_mode::write_text_mode(text, write) && FlushFileBuffers(file);
  written = CloseHandle(file) && written;
  if (!written || !windows::put_in_place(files)) {
    DeleteFileA(files.temp.data());
    return false;
  }
  return true;
}

}  // namespace plat
