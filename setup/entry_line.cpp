#include "setup/entry_line.h"

void start_entry(EntryLine& entry, std::string_view key) {
  entry.text.clear();
  entry.text.append(key);
  entry.fields = 0;
}

namespace {

// Characters the fields take in the entry, separators included.
std::size_t joined_length(const EntryLine& entry, const std::string_view* fields, std::size_t count) {
  std::size_t length = 0;
  for (std::size_t i = 0; i < count; ++i) length += fields[i].size() + (entry.fields + i > 0 ? 1 : 0);
  return length;
}

}  // namespace

bool join_fields(EntryLine& entry, const std::string_view* fields, std::size_t count) {
  if (entry.text.length + joined_length(entry, fields, count) > ENTRY_MAX) return false;
  for (std::size_t i = 0; i < count; ++i) {
    if (entry.fields > 0) entry.text.append(",");
    entry.text.append(fields[i]);
    ++entry.fields;
  }
  return true;
}

std::size_t field_room(const EntryLine& entry, std::size_t reserve) {
  std::size_t taken = entry.text.length + (entry.fields > 0 ? 1 : 0) + reserve;
  return taken >= ENTRY_MAX ? 0 : ENTRY_MAX - taken;
}

void end_entry(EntryLine& entry) { entry.text.append("\n"); }
