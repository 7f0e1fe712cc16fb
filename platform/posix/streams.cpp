// Standard output and error stream: the C library's alone, the same on
// Windows as on POSIX (the streams' text mode gives CR LF there).
#include <cstdio>

#include "platform/streams.h"

namespace plat {
namespace {

bool out_is_error_stream = false;

}  // namespace

void out_to_error_stream() { out_is_error_stream = true; }

void out_write(std::string_view text) {
  if (out_is_error_stream) {
    err_write(text);
    return;
  }
  std::fwrite(text.data(), 1, text.size(), stdout);
}

void out_flush() { std::fflush(stdout); }

void err_write(std::string_view text) {
  std::fflush(stdout);
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

}  // namespace plat
