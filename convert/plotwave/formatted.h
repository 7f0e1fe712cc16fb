// A piece of a plot file formatted as printf would, through a buffer of
// fixed size.
#pragma once
#include <cstddef>
#include <cstdio>
#include <string_view>

#include "platform/files.h"

// Room for the longest piece a writer formats: the picture's font
// attributes, 88 characters. Label texts are written as they are, never
// through a format.
constexpr std::size_t FORMATTED_PIECE_SIZE = 128;

// Cut at FORMATTED_PIECE_SIZE - 1 characters.
template <typename... Args>
void write_formatted(plat::TextFile* out, const char* format, Args... args) {
  char line[FORMATTED_PIECE_SIZE];
  int n = std::snprintf(line, sizeof line, format, args...);
  if (n < 0) return;
  std::size_t length = static_cast<std::size_t>(n) < sizeof line ? static_cast<std::size_t>(n) : sizeof line - 1;
  plat::text_write(out, std::string_view(line, length));
}
