// The temporary directories of the tests on POSIX, in the folder that
// TMPDIR names or in /tmp.
#include "tests/support/temp_dir.h"

#include <cstdlib>
#include <stdexcept>

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/q57test.XXXXXX";
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}
