// The fake's appended files: kept in the fake's file store.
#include "tests/support/fake/fake_trace_file.h"

#include <set>

#include "platform/files.h"
#include "platform/shared/backend.h"
#include "tests/support/fake/fake.h"

namespace {

struct FakeTraceFile {
  std::set<std::string> refused;
  unsigned appends = 0;
};

std::string_view pending_text(const plat::abrupt::Piece& piece) {
  const long n = plat::abrupt::pending(piece);
  return n > 0 ? std::string_view(piece.bytes, static_cast<std::size_t>(n)) : std::string_view{};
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
  const plat::abrupt::Piece& text = plat::abrupt::error_piece;
  const plat::abrupt::Piece& piece = plat::abrupt::file_piece;
  if (std::string_view shown = pending_text(text); !shown.empty()) plat::err_write(shown);
  if (std::string_view bytes = pending_text(piece); !bytes.empty() && piece.path)
    set_file(piece.path, file(piece.path).value_or("") + std::string(bytes));
}

void reset_trace_file() {
  trace_file() = FakeTraceFile{};
  plat::abrupt::error_piece.count = nullptr;
  plat::abrupt::file_piece.count = nullptr;
}

}  // namespace fake

namespace plat {

bool append_to_file(const char* path, std::string_view bytes) {
  ++trace_file().appends;
  if (trace_file().refused.count(path)) return false;
  fake::set_file(path, fake::file(path).value_or("") + std::string(bytes));
  return true;
}

}  // namespace plat

namespace plat::abrupt {

// No handler: a test ends a run abruptly with fake::end_abruptly.
void watch_abrupt_end() {}

}  // namespace plat::abrupt
