// The stream a text in memory is held in: a temporary file that the system
// removes as it is closed, in the C runtime's text mode as text_open_read's
// streams are.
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

}  // namespace

// The file, open for reading and writing, gone once its last handle closes.
std::FILE* open_temporary_stream() {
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

}  // namespace plat
