// Why the last text_open_read or text_create failed, kept alike by each
// system's text files for open_error.
#pragma once

namespace plat {

// The reason given for a path that names no regular file.
constexpr const char* NOT_REGULAR = "not a regular file";

// Kept for open_error: reason, or the C library's text for errno when
// reason is null.
void note_open_error(const char* reason);

}  // namespace plat
