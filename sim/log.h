// The record of what the instrument received, and the running commentary
// of --verbose.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

struct ByteLog {
  std::FILE* file = nullptr;
};

// Opens `path` for appending; an empty path keeps no log.
bool open_byte_log(ByteLog& log, const std::string& path, std::string& error);
// Appends the bytes exactly as received and flushes, so that a test reading
// the file sees every command that has come in.
void log_received(ByteLog& log, const uint8_t* bytes, std::size_t count);
void close_byte_log(ByteLog& log);

void set_verbose(bool on);
// One line on the error stream with --verbose: `what` and the bytes, with
// everything that is not printable shown as <hh>, long texts shortened.
void trace_bytes(const char* what, std::string_view bytes);
void trace_text(const char* what);
