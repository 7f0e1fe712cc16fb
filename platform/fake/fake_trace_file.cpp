// The fake's appended files: kept in the fake's file store.
#include "platform/fake/fake_trace_file.h"

#include <set>

#include "platform/abrupt_end.h"
#include "platform/fake/fake.h"
#include "platform/trace_file.h"

namespace {

struct Piece {
  const char* path = nullptr;
  const char* bytes = nullptr;
  const plat::AbruptEndCount* count = nullptr;
};

struct FakeTraceFile {
  std::set<std::string> refused;
  unsigned appends = 0;
  Piece error_piece;
  Piece file_piece;
};

std::string_view pending(const Piece& piece) {
  if (!piece.bytes || !piece.count || *piece.count <= 0) return {};
  return {piece.bytes, static_cast<std::size_t>(*piece.count)};
}

FakeTraceFile& trace_file() {
  static FakeTraceFile t;
  return t;
}

}  // namespace

namespace fake {

void refuse_append(const std::string& path) { trace_file().refused.insert(path); }
unsigned append_calls() { return trace_file().appends; }
void end_abruptly() {
  const FakeTraceFile& t = trace_file();
  if (std::string_view text = pending(t.error_piece); !text.empty()) plat::err_write(text);
  if (std::string_view bytes = pending(t.file_piece); !bytes.empty() && t.file_piece.path)
    set_file(t.file_piece.path, file(t.file_piece.path).value_or("") + std::string(bytes));
}

void reset_trace_file() { trace_file() = FakeTraceFile{}; }

}  // namespace fake

namespace plat {

bool append_to_file(const char* path, std::string_view bytes) {
  ++trace_file().appends;
  if (trace_file().refused.count(path)) return false;
  fake::set_file(path, fake::file(path).value_or("") + std::string(bytes));
  return true;
}

void append_at_abrupt_end(const char* path, const char* bytes, const AbruptEndCount* count) {
  trace_file().file_piece = {path, bytes, count};
}

void err_write_at_abrupt_end(const char* text, const AbruptEndCount* count) {
  trace_file().error_piece = {nullptr, text, count};
}

}  // namespace plat
