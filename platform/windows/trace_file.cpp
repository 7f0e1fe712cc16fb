// Appending to a file on Windows: opened for each piece, so that nothing is
// held open between exchanges and a run that is killed loses no more than
// its last piece. Binary mode: the bytes go as they are.
#include <cstdio>

#include "platform/trace_file.h"

namespace plat {

bool append_to_file(const char* path, std::string_view bytes) {
  std::FILE* file = std::fopen(path, "ab");
  if (!file) return false;
  bool whole = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && whole;
}

}  // namespace plat
