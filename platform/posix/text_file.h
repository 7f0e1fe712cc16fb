// A text file of the POSIX backend: a stdio stream, and for an output the
// new file it is written to and the name that file takes when it is whole.
#pragma once
#include <cerrno>
#include <cstdio>

#include "platform/files.h"
#include "platform/posix/replace_steps.h"

struct plat::TextFile {
  std::FILE* fp = nullptr;
  int error = 0;                 // errno of the first write, flush or commit that failed
  posix::NewFile new_file{};     // an output's, until it takes its name
  posix::ReplacePath target{};   // that name
};

namespace plat::posix {

// The first failure is the one reported.
inline void keep_error(TextFile& file, int error) {
  if (file.error == 0) file.error = error != 0 ? error : EIO;
}

}  // namespace plat::posix
