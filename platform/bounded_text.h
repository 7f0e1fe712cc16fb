// A text in a fixed buffer that refuses whatever would not fit: how the
// programs build a line, an entry or a small file before they write it.
// Here, in the lowest layer, because every layer builds such texts.
#pragma once
#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>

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
