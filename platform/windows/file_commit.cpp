#include <windows.h>

#include <cstdio>
#include <cstring>

#include "platform/windows/windows_file_commit.h"

namespace {

constexpr const char* TEMP_FORMAT = "%s.%lu.%lu.tmp";
constexpr int NAME_TRIES = 100;
constexpr const char* LONG_PATH_PREFIX = "\\\\?\\";
constexpr int REPLACE_TRIES = 5;  // a virus scanner may hold the old file for a moment
constexpr DWORD REPLACE_RETRY_MS = 20;

bool retry_later(DWORD error) { return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED; }

}  // namespace

namespace plat::windows {

CommitTarget commit_target(const char* path, CommitPath& target) {
  if (std::strlen(path) >= target.size()) return CommitTarget::refused;
  std::strcpy(target.data(), path);
  DWORD attributes = GetFileAttributesA(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return CommitTarget::missing;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return CommitTarget::refused;
  HANDLE old = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (old == INVALID_HANDLE_VALUE) return CommitTarget::refused;
  DWORD length = GetFinalPathNameByHandleA(old, target.data(), static_cast<DWORD>(target.size()), 0);
  CloseHandle(old);
  if (length == 0 || length >= target.size()) return CommitTarget::refused;
  // The final path is in the \\?\ form; a drive path keeps its plain form.
  std::size_t prefix = std::strlen(LONG_PATH_PREFIX);
  if (std::strncmp(target.data(), LONG_PATH_PREFIX, prefix) == 0 && target[prefix + 1] == ':')
    std::memmove(target.data(), target.data() + prefix, std::strlen(target.data()) - prefix + 1);
  return CommitTarget::writable;
}

HANDLE create_beside(const CommitPath& target, CommitPath& temp) {
  for (int attempt = 0; attempt < NAME_TRIES; ++attempt) {
    int length = std::snprintf(temp.data(), temp.size(), TEMP_FORMAT, target.data(), GetCurrentProcessId(),
                               GetTickCount() + static_cast<DWORD>(attempt));
    if (length < 0 || static_cast<std::size_t>(length) >= temp.size()) return INVALID_HANDLE_VALUE;
    HANDLE file =
        CreateFileA(temp.data(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return file;
  }
  return INVALID_HANDLE_VALUE;
}

bool put_in_place(const CommitPath& temp, const CommitPath& target, CommitTarget found) {
  for (int attempt = 0; attempt < REPLACE_TRIES; ++attempt) {
    bool done = found == CommitTarget::writable
                    ? ReplaceFileA(target.data(), temp.data(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                                   nullptr)
                    : MoveFileExA(temp.data(), target.data(), MOVEFILE_WRITE_THROUGH);
    if (done) return true;
    if (!retry_later(GetLastError())) return false;
    Sleep(REPLACE_RETRY_MS);
  }
  return false;
}

}  // namespace plat::windows
