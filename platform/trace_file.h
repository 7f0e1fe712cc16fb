// A file that a record of the run is appended to, a few kilobytes at a time.
#pragma once
#include <string_view>

namespace plat {

// Appends bytes to the file at path (created when missing), unchanged: no
// line-end translation. False when the file cannot be opened or written,
// or would make the program wait (a FIFO without a reader, or one whose
// reader takes nothing): a trace is given up rather than waited for.
bool append_to_file(const char* path, std::string_view bytes);

}  // namespace plat
