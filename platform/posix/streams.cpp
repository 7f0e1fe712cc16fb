// Standard output, error stream and exit on POSIX.
#include <cstdio>
#include <cstdlib>

#include "platform/streams.h"

namespace plat {

void out_write(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); }

void out_flush() { std::fflush(stdout); }

void err_write(std::string_view text) {
  std::fflush(stdout);
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

void exit_process(int status) {
  // exit() flushes and closes every stream; the keyboard restores the
  // terminal from its atexit handler.
  std::exit(status & 0xFF);
}

}  // namespace plat
