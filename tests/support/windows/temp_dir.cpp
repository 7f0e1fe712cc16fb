// The temporary directories of the tests on Windows, in the folder that
// TMPDIR or the system names.
#include "tests/support/temp_dir.h"

#include <windows.h>

#include <cstdlib>
#include <stdexcept>

namespace {

constexpr int NAME_TRIES = 1000;

std::string temp_base() {
  const char* base = std::getenv("TMPDIR");
  if (base && *base) return base;
  char path[MAX_PATH + 1];
  DWORD length = GetTempPathA(sizeof path, path);
  if (length == 0 || length > MAX_PATH) throw std::runtime_error("no temporary folder");
  return std::string(path, length);
}

}  // namespace

TempDir::TempDir() {
  static unsigned made = 0;
  std::string base = temp_base();
  if (base.back() != '\\' && base.back() != '/') base += '/';
  for (int attempt = 0; attempt < NAME_TRIES; ++attempt) {
    std::string candidate = base + "q57test." + std::to_string(GetCurrentProcessId()) + "." + std::to_string(made++);
    if (CreateDirectoryA(candidate.c_str(), nullptr)) {
      path_ = candidate;
      return;
    }
    if (GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  throw std::runtime_error("cannot make a temporary directory");
}
