// Formatted text for the converters' output files.
#pragma once
#include "platform/files.h"

// Longest piece written in one call; every line of the converters fits.
constexpr int TEXT_PIECE_MAX = 127;

// printf-style text written with plat::text_write (a line end goes to disk as
// CR LF). A piece longer than TEXT_PIECE_MAX is cut there.
[[gnu::format(printf, 2, 3)]] void write_format(plat::TextFile* out, const char* format, ...);
