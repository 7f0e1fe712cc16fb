// The new text goes to a file beside the old one and is flushed to disk;
// then ReplaceFile gives it the old file's name together with the old
// file's attributes and security, or, where there is no old file yet,
// MoveFileEx gives it the name. At no moment does the path name a partly
// written file.
#include "platform/files_replace.h"

#include <windows.h>

#include <array>
#include <cstdio>
#include <cstring>

namespace {

constexpr std::size_t WRITE_CHUNK = 512;
constexpr std::size_t PATH_BUFFER = MAX_PATH * 2;  // room for the \\?\ form and a suffix
constexpr const char* TEMP_FORMAT = "%s.%lu.%lu.tmp";
constexpr const char* LONG_PATH_PREFIX = "\\\\?\\";
constexpr int REPLACE_TRIES = 5;  // a virus scanner may hold the old file for a moment
constexpr DWORD REPLACE_RETRY_MS = 20;

using PathBuffer = std::array<char, PATH_BUFFER>;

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

// The file that is really replaced: the target of a symbolic link, else the
// path itself. An existing file is opened for writing on the way, so one
// that may not be written (read-only, or denied) is refused here.
enum class Target { missing, writable, refused };

Target replaced_path(const char* path, PathBuffer& target) {
  if (std::strlen(path) >= target.size()) return Target::refused;
  std::strcpy(target.data(), path);
  DWORD attributes = GetFileAttributesA(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return Target::missing;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return Target::refused;
  HANDLE old = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (old == INVALID_HANDLE_VALUE) return Target::refused;
  DWORD length = GetFinalPathNameByHandleA(old, target.data(), static_cast<DWORD>(target.size()), 0);
  CloseHandle(old);
  if (length == 0 || length >= target.size()) return Target::refused;
  // The final path is in the \\?\ form; the plain form keeps the same file.
  std::size_t prefix = std::strlen(LONG_PATH_PREFIX);
  if (std::strncmp(target.data(), LONG_PATH_PREFIX, prefix) == 0 && target[prefix + 1] == ':')
    std::memmove(target.data(), target.data() + prefix, std::strlen(target.data()) - prefix + 1);
  return Target::writable;
}

bool put_in_place(const char* temp, const char* target, bool exists) {
  for (int attempt = 0; attempt < REPLACE_TRIES; ++attempt) {
    if (exists ? ReplaceFileA(target, temp, nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)
               : MoveFileExA(temp, target, MOVEFILE_WRITE_THROUGH))
      return true;
    if (GetLastError() != ERROR_SHARING_VIOLATION && GetLastError() != ERROR_ACCESS_DENIED) return false;
    Sleep(REPLACE_RETRY_MS);
  }
  return false;
}

}  // namespace

namespace plat {

bool text_replace(const char* path, std::string_view text) {
  PathBuffer target;
  Target found = replaced_path(path, target);
  if (found == Target::refused) return false;

  PathBuffer temp;
  int length = std::snprintf(temp.data(), temp.size(), TEMP_FORMAT, target.data(), GetCurrentProcessId(),
                             GetTickCount());
  if (length < 0 || static_cast<std::size_t>(length) >= temp.size()) return false;
  HANDLE file = CreateFileA(temp.data(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool written = write_text_mode(file, text) && FlushFileBuffers(file);
  written = CloseHandle(file) && written;
  if (!written || !put_in_place(temp.data(), target.data(), found == Target::writable)) {
    DeleteFileA(temp.data());
    return false;
  }
  return true;
}

}  // namespace plat
