// The process as the C library gives it on every system: its environment,
// and its standard streams (whose text mode gives CR LF on Windows) with the
// screen they reach.
#include <cstdio>
#include <cstdlib>

#include "platform/process.h"
#include "platform/terminal.h"

namespace plat {

namespace {

bool out_is_error_stream = false;
std::string* err_sink = nullptr;

}  // namespace

const char* get_env(const char* name) { return std::getenv(name); }

void out_to_error_stream() { out_is_error_stream = true; }

void out_write(std::string_view text) {
  if (out_is_error_stream) {
    err_write(text);
    return;
  }
  std::fwrite(text.data(), 1, text.size(), stdout);
}

void out_flush() { std::fflush(stdout); }

void err_to_text(std::string* sink) { err_sink = sink; }

void err_write(std::string_view text) {
  if (err_sink) {
    err_sink->append(text);
    return;
  }
  std::fflush(stdout);
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

// Through the output stream, so that it appears in the order written.
void put_char(char c) {
  out_write(std::string_view(&c, 1));
  out_flush();
}

}  // namespace plat
