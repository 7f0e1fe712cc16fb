#include "convert/text_output.h"

#include <array>
#include <cstdarg>
#include <cstdio>
#include <string_view>

void write_format(plat::TextFile* out, const char* format, ...) {
  std::array<char, TEXT_PIECE_MAX + 1> piece;
  va_list args;
  va_start(args, format);
  int length = std::vsnprintf(piece.data(), piece.size(), format, args);
  va_end(args);
  if (length < 0) return;
  std::size_t written = length < TEXT_PIECE_MAX ? static_cast<std::size_t>(length) : TEXT_PIECE_MAX;
  plat::text_write(out, std::string_view(piece.data(), written));
}
