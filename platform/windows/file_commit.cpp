#include <windows.h>

#include <cstdio>
#include <cstring>

#include "platform/windows/windows_backend.h"

namespace {

constexpr const char* TEMP_FORMAT = "%s.%lu.%lu.tmp";
constexpr int NAME_TRIES = 100;
constexpr const char* LONG_PATH_PREFIX = "\\\\?\\";
constexpr int REPLACE_TRIES = 5;  // a virus scanner may hold the old file for a moment
constexpr DWORD REPLACE_RETRY_MS = 20;
constexpr DWORD NEW_FILE_ATTRIBUTES = FILE_ATTRIBUTE_ARCHIVE;  // what a file created anew has

bool retry_later(DWORD error) { return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED; }

bool exists(const plat::windows::CommitFiles& files) { return files.old_attributes != INVALID_FILE_ATTRIBUTES; }

}  // namespace

namespace plat::windows {

bool commit_target(const char* path, CommitFiles& files) {
  CommitPath& target = files.target;
  if (std::strlen(path) >= target.size()) return false;
  std::strcpy(target.data(), path);
  files.old_attributes = GetFileAttributesA(path);
  if (!exists(files)) return true;
  if (files.old_attributes & FILE_ATTRIBUTE_DIRECTORY) return false;
  HANDLE old = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (old == INVALID_HANDLE_VALUE) return false;
  DWORD length = GetFinalPathNameByHandleA(old, target.data(), static_cast<DWORD>(target.size()), 0);
  CloseHandle(old);
  if (length == 0 || length >= target.size()) return false;
  // The final path is in the \\?\ form; a drive path keeps its plain form.
  std::size_t prefix = std::strlen(LONG_PATH_PREFIX);
  if (std::strncmp(target.data(), LONG_PATH_PREFIX, prefix) == 0 && target[prefix + 1] == ':')
    std::memmove(target.data(), target.data() + prefix, std::strlen(target.data()) - prefix + 1);
  files.old_attributes = GetFileAttributesA(target.data());
  return exists(files);
}

HANDLE create_beside(CommitFiles& files) {
  for (int attempt = 0; attempt < NAME_TRIES; ++attempt) {
    int length = std::snprintf(files.temp.data(), files.temp.size(), TEMP_FORMAT, files.target.data(),
                               GetCurrentProcessId(), GetTickCount() + static_cast<DWORD>(attempt));
    if (length < 0 || static_cast<std::size_t>(length) >= files.temp.size()) return INVALID_HANDLE_VALUE;
    HANDLE file = CreateFileA(files.temp.data(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return file;
  }
  return INVALID_HANDLE_VALUE;
}

bool put_in_place(const CommitFiles& files) {
  const char* target = files.target.data();
  const char* temp = files.temp.data();
  for (int attempt = 0; attempt < REPLACE_TRIES; ++attempt) {
    bool done = exists(files) ? ReplaceFileA(target, temp, nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)
                              : MoveFileExA(temp, target, MOVEFILE_WRITE_THROUGH);
    if (done) {
      SetFileAttributesA(target, exists(files) ? files.old_attributes : NEW_FILE_ATTRIBUTES);
      return true;
    }
    if (!retry_later(GetLastError())) return false;
    Sleep(REPLACE_RETRY_MS);
  }
  return false;
}

}  // namespace plat::windows
