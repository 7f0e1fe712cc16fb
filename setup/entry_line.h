// The settings entry being built: the key, then the fields with a ","
// between each two, then the line end; held, like every text setup builds,
// in a fixed buffer that refuses whatever would not fit.
#pragma once
#include <array>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <string_view>

#include "platform/bounded_text.h"

constexpr std::size_t ENTRY_MAX = 70;  // characters before the line end

struct EntryLine {
  BoundedText<ENTRY_MAX + 1> text;  // + the line end
  int fields = 0;
};

void start_entry(EntryLine& entry, std::string_view key);

// Appends the fields in order, every one also when empty. Appends nothing
// and returns false when they would take the entry past ENTRY_MAX.
bool join_fields(EntryLine& entry, const std::string_view* fields, std::size_t count);
inline bool join_fields(EntryLine& entry, std::initializer_list<std::string_view> fields) {
  return join_fields(entry, fields.begin(), fields.size());
}

// How long the next field may be while reserve characters stay free for
// the fields after it.
std::size_t field_room(const EntryLine& entry, std::size_t reserve);

void end_entry(EntryLine& entry);
