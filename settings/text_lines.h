// Reading a text file in pieces: a whole line, or the next size - 1
// characters of a longer one.
#pragma once
#include <cstddef>

#include "platform/files.h"

// Reads into piece, NUL-terminated, keeping the LF that ends a line, and
// returns its length: a file may hold NUL bytes, so only the length says
// where a piece ends. 0 at the end of the file.
std::size_t read_piece(plat::TextFile* file, char* piece, std::size_t size);
