#include "settings/text_lines.h"

std::size_t read_piece(plat::TextFile* file, char* piece, std::size_t size) {
  std::size_t length = 0;
  while (length + 1 < size) {
    int c = plat::text_getc(file);
    if (c == plat::TEXT_EOF) break;
    piece[length++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  piece[length] = '\0';
  return length;
}
