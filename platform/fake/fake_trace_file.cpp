// The fake's appended files: kept in the fake's file store.
#include "platform/fake/fake_trace_file.h"

#include <set>

#include "platform/fake/fake.h"
#include "platform/trace_file.h"

namespace {

struct FakeTraceFile {
  std::set<std::string> refused;
  unsigned appends = 0;
};

FakeTraceFile& trace_file() {
  static FakeTraceFile t;
  return t;
}

}  // namespace

namespace fake {

void refuse_append(const std::string& path) { trace_file().refused.insert(path); }
unsigned append_calls() { return trace_file().appends; }
void reset_trace_file() { trace_file() = FakeTraceFile{}; }

}  // namespace fake

namespace plat {

bool append_to_file(const char* path, std::string_view bytes) {
  ++trace_file().appends;
  if (trace_file().refused.count(path)) return false;
  fake::set_file(path, fake::file(path).value_or("") + std::string(bytes));
  return true;
}

}  // namespace plat
