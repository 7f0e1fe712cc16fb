// A text file of the Windows backend: a C runtime stream in text mode, and
// for an output the new file it is written to and the name that file takes
// when it is whole.
#pragma once
#include <windows.h>

#include <cerrno>
#include <cstdio>

#include "platform/files.h"
#include "platform/windows/windows_file_commit.h"

struct plat::TextFile {
  std::FILE* fp = nullptr;
  int error = 0;         // errno of the first write, flush or commit that failed
  bool pending = false;  // an output not yet under its name
  windows::CommitFiles commit{};
};

namespace plat::windows {

// The errno that stands for a system error code, so that every reason reads
// as the C runtime's.
int errno_of(DWORD error);

// The first failure is the one reported.
inline void keep_error(TextFile& file, int error) {
  if (file.error == 0) file.error = error != 0 ? error : EIO;
}

}  // namespace plat::windows
