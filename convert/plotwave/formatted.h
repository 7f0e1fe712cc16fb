// A line of a plot file formatted as printf would, through a buffer of fixed
// size.
#pragma once
#include <cstdio>

#include "common/paths.h"
#include "platform/files.h"

// Longest line a writer formats: room for a title of MAX_PATH_TEXT
// characters and the commands around it.
constexpr std::size_t FORMATTED_LINE_SIZE = MAX_PATH_TEXT + 16;

// Cut at FORMATTED_LINE_SIZE - 1 characters.
template <typename... Args>
void write_formatted(plat::TextFile* out, const char* format, Args... args) {
  char line[FORMATTED_LINE_SIZE];
  int n = std::snprintf(line, sizeof line, format, args...);
  if (n < 0) return;
  std::size_t length = static_cast<std::size_t>(n) < sizeof line ? static_cast<std::size_t>(n) : sizeof line - 1;
  plat::text_write(out, std::string_view(line, length));
}
