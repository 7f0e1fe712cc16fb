// A text in memory read as a file: a temporary file that the system removes
// as it is closed, holding the text, read through the same text-mode stream
// as text_open_read's.
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <array>
#include <cstdio>

#include "platform/files.h"
#include "platform/shared/backend.h"
#include "platform/windows/windows_backend.h"

namespace plat {

namespace {

constexpr char TEMPORARY_PREFIX[] = "q57";

// The file, open for reading and writing, gone once its last handle closes.
std::FILE* open_temporary() {
  std::array<char, MAX_PATH + 1> directory{};
  std::array<char, MAX_PATH + 1> path{};
  if (GetTempPathA(static_cast<DWORD>(directory.size()), directory.data()) == 0) return nullptr;
  if (GetTempFileNameA(directory.data(), TEMPORARY_PREFIX, 0, path.data()) == 0) return nullptr;
  HANDLE handle = CreateFileA(path.data(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    DeleteFileA(path.data());
    return nullptr;
  }
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDWR);
  if (fd < 0) {
    CloseHandle(handle);
    return nullptr;
  }
  std::FILE* fp = _fdopen(fd, "w+");
  if (fp == nullptr) _close(fd);
  return fp;
}

}  // namespace

TextFile* text_open_string(std::string_view text) {
  std::FILE* fp = open_temporary();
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
