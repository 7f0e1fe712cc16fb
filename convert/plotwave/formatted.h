// A piece of a plot file formatted as printf would, through a buffer of
// fixed size.
#pragma once
#include <cstddef>
#include <string_view>

#include "platform/files.h"

// Room for the longest piece a writer formats: the picture's font
// attributes, 88 characters. Label texts are written as they are, never
// through a format.
constexpr std::size_t FORMATTED_PIECE_SIZE = 128;

// Cut at FORMATTED_PIECE_SIZE - 1 characters. Declared as printf's kin so
// that the compiler checks every call's format against its arguments.
[[gnu::format(printf, 2, 3)]] void write_formatted(plat::TextFile* out, const char* format, ...);
