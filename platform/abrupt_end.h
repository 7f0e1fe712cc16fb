// Pieces of a run that the suite keeps in memory and that must still reach
// their place when the run ends abruptly: a signal that ends the program,
// or a console that is broken into or closed on Windows.
#pragma once
#include <csignal>

namespace plat {

// A count that the caller keeps in static storage and sets only once what
// it counts is whole, since an abrupt end may come between any two
// instructions.
using AbruptEndCount = volatile std::sig_atomic_t;

// From now on an abrupt end first appends the first *count bytes of bytes
// to the file at path, as append_to_file does. path and bytes stay where
// they are while the program runs. A later call takes the place of this.
void append_at_abrupt_end(const char* path, const char* bytes, const AbruptEndCount* count);

// From now on an abrupt end first writes the first *count characters of
// text to the error stream, before the piece of append_at_abrupt_end.
void err_write_at_abrupt_end(const char* text, const AbruptEndCount* count);

}  // namespace plat
