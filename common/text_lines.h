// Reading a text file in pieces: a whole line, or the next size - 1
// characters of a longer one.
#pragma once
#include <cstddef>

#include "platform/files.h"

// Reads into piece, NUL-terminated, keeping the LF that ends a line. False
// at the end of the file when nothing was read.
bool read_piece(plat::TextFile* file, char* piece, std::size_t size);
