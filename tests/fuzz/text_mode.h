// The bytes of a text file and the text a program reads from them or writes
// as them: CR LF reads as one LF, and every LF is written as CR LF.
#pragma once
#include <string>
#include <string_view>

inline std::string text_as_read(std::string_view bytes) {
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); ++i)
    if (!(bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')) text += bytes[i];
  return text;
}

inline std::string text_as_written(std::string_view text) {
  std::string bytes;
  for (char c : text) {
    if (c == '\n') bytes += '\r';
    bytes += c;
  }
  return bytes;
}
