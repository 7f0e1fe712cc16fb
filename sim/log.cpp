#include "sim/server.h"

#include <cerrno>
#include <cstring>

namespace {

bool verbose = false;
constexpr std::size_t TRACE_HEAD = 48;  // a long text is shown by its head and its tail
constexpr std::size_t TRACE_TAIL = 16;

void put_byte(unsigned char c) {
  if (c >= 0x20 && c < 0x7F)
    std::fputc(c, stderr);
  else
    std::fprintf(stderr, "<%02X>", c);
}

}  // namespace

bool open_byte_log(ByteLog& log, const std::string& path, std::string& error) {
  if (path.empty()) return true;
  log.file = std::fopen(path.c_str(), "ab");
  if (!log.file) error = path + ": " + std::strerror(errno);
  return log.file != nullptr;
}

void log_received(ByteLog& log, const uint8_t* bytes, std::size_t count) {
  if (!log.file) return;
  std::fwrite(bytes, 1, count, log.file);
  std::fflush(log.file);
}

void close_byte_log(ByteLog& log) {
  if (log.file) std::fclose(log.file);
  log.file = nullptr;
}

void set_verbose(bool on) { verbose = on; }

void trace_bytes(const char* what, std::string_view bytes) {
  if (!verbose) return;
  std::fprintf(stderr, "q57sim: %s (%zu) ", what, bytes.size());
  bool shorten = bytes.size() > TRACE_HEAD + TRACE_TAIL;
  std::string_view head = shorten ? bytes.substr(0, TRACE_HEAD) : bytes;
  for (char c : head) put_byte(static_cast<unsigned char>(c));
  if (shorten) {
    std::fputs("...", stderr);
    for (char c : bytes.substr(bytes.size() - TRACE_TAIL)) put_byte(static_cast<unsigned char>(c));
  }
  std::fputc('\n', stderr);
}

void trace_text(const char* what) {
  if (verbose) std::fprintf(stderr, "q57sim: %s\n", what);
}
