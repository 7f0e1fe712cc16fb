// The settings entry being built: the key, then the fields with a ","
// between each two, then the line end; held, like every text setup builds,
// in a fixed buffer that refuses whatever would not fit.
#pragma once
#include <array>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <string_view>

// A text in a fixed buffer that refuses whatever would not fit.
template <std::size_t CAPACITY>
struct BoundedText {
  std::array<char, CAPACITY + 1> chars{};  // always ends in '\0'
  std::size_t length = 0;

  std::string_view view() const { return {chars.data(), length}; }
  const char* c_str() const { return chars.data(); }
  bool empty() const { return length == 0; }
  bool fits(std::size_t more) const { return more <= CAPACITY - length; }

  // Appends all of text, or nothing when it would not fit.
  bool append(std::string_view text) {
    if (!fits(text.size())) return false;
    std::memcpy(chars.data() + length, text.data(), text.size());
    length += text.size();
    chars[length] = '\0';
    return true;
  }
  void drop_last() {
    if (length > 0) chars[--length] = '\0';
  }
  void clear() {
    length = 0;
    chars[0] = '\0';
  }
};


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
