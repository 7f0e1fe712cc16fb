#include "convert/plotwave/formatted.h"

#include <cstdarg>
#include <cstdio>

void write_formatted(plat::TextFile* out, const char* format, ...) {
  char line[FORMATTED_PIECE_SIZE];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (n < 0) return;
  std::size_t length = static_cast<std::size_t>(n) < sizeof line ? static_cast<std::size_t>(n) : sizeof line - 1;
  plat::text_write(out, std::string_view(line, length));
}
