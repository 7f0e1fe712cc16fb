// The new text goes to a file beside the old one and is flushed to disk
// before it takes the old file's name: at no moment does the path name a
// partly written file.
#include "platform/files.h"

#include <windows.h>

#include <array>
#include <cstdio>
#include <cstring>

#include "platform/shared/backend.h"
#include "platform/windows/windows_backend.h"

struct plat::ReplaceLock {
  HANDLE handle = INVALID_HANDLE_VALUE;  // none: a lock that locks nothing
};

namespace {

bool write_all(HANDLE file, const char* bytes, std::size_t length) {
  DWORD written = 0;
  return WriteFile(file, bytes, static_cast<DWORD>(length), &written, nullptr) && written == length;
}

constexpr unsigned LOCK_RETRY_MS = 50;

// The system's error of the last failure.
DWORD last_error = 0;

bool failed() {
  last_error = GetLastError();
  return false;
}

}  // namespace

namespace plat {

bool text_replace(const char* path, std::string_view text) {
  windows::CommitFiles files;
  if (!windows::commit_target(path, files)) return failed();
  HANDLE file = windows::create_beside(files);
  if (file == INVALID_HANDLE_VALUE) return failed();
  auto write = [file](const char* bytes, std::size_t length) { return write_all(file, bytes, length); };
  bool written = text_mode::write_text_mode(text, write) && FlushFileBuffers(file);
  written = CloseHandle(file) && written;
  if (!written || !windows::put_in_place(files)) {
    failed();
    DeleteFileA(files.temp.data());
    return false;
  }
  return true;
}

const char* replace_error() { return std::strerror(windows::errno_of(last_error)); }

// The lock: LockFileEx on ".NAME.lock" beside the file really replaced,
// tried again until the holder lets go or the wait is over.
ReplaceLock* replace_lock(const char* path) {
  windows::CommitFiles files;
  if (!windows::commit_target(path, files)) return new ReplaceLock{};  // the replacement will say why
  std::array<char, windows::COMMIT_PATH_SIZE + 8> lock{};
  if (!sibling_name(files.target.data(), LOCK_FILE_PREFIX, LOCK_FILE_SUFFIX, lock.data(), lock.size()))
    return new ReplaceLock{};
  // The lock file goes when its last holder closes it.
  HANDLE handle =
      CreateFileA(lock.data(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return new ReplaceLock{};
  for (unsigned waited = 0;; waited += LOCK_RETRY_MS) {
    OVERLAPPED whole{};
    if (LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &whole))
      return new ReplaceLock{handle};
    if (waited >= REPLACE_LOCK_WAIT_MS) break;
    Sleep(LOCK_RETRY_MS);
  }
  failed();
  CloseHandle(handle);
  return nullptr;
}

void replace_unlock(ReplaceLock* lock) {
  if (lock->handle != INVALID_HANDLE_VALUE) CloseHandle(lock->handle);  // closing lets go of the lock
  delete lock;
}

}  // namespace plat
