// The new text goes to a file beside the old one and is flushed to disk
// before it takes the old file's name: at no moment does the path name a
// partly written file.
#include "platform/files_replace.h"

#include <windows.h>

#include <array>

#include "platform/windows/windows_file_commit.h"

namespace {

constexpr std::size_t WRITE_CHUNK = 512;

bool write_all(HANDLE file, const char* bytes, std::size_t length) {
  DWORD written = 0;
  return WriteFile(file, bytes, static_cast<DWORD>(length), &written, nullptr) && written == length;
}

// Text mode on disk: LF goes out as CR LF.
bool write_text_mode(HANDLE file, std::string_view text) {
  std::array<char, WRITE_CHUNK * 2> chunk;
  std::size_t used = 0;
  for (char c : text) {
    if (c == '\n') chunk[used++] = '\r';
    chunk[used++] = c;
    if (used >= WRITE_CHUNK) {
      if (!write_all(file, chunk.data(), used)) return false;
      used = 0;
    }
  }
  return write_all(file, chunk.data(), used);
}

}  // namespace

namespace plat {

bool text_replace(const char* path, std::string_view text) {
  windows::CommitFiles files;
  if (!windows::commit_target(path, files)) return false;
  HANDLE file = windows::create_beside(files);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool written = write_text_mode(file, text) && FlushFileBuffers(file);
  written = CloseHandle(file) && written;
  if (!written || !windows::put_in_place(files)) {
    DeleteFileA(files.temp.data());
    return false;
  }
  return true;
}

}  // namespace plat
