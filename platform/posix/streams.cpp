// Standard output and error stream on POSIX.
#include <unistd.h>

#include <cstdio>

#include "platform/streams.h"

namespace plat {

void out_write(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); }

void out_flush() { std::fflush(stdout); }

void err_write(std::string_view text) {
  std::fflush(stdout);
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

bool err_is_terminal() { return isatty(STDERR_FILENO) == 1; }

}  // namespace plat
