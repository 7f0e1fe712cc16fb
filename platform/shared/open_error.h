// Why the last text_open_read or text_create failed, kept alike by each
// system's text files for open_error.
#pragma once
#include "platform/files.h"

namespace plat {

// The reason given for a path that names no regular file.
constexpr const char* NOT_REGULAR = "not a regular file";

// Kept for open_error: reason, or the C library's text for errno when
// reason is null.
void note_open_error(const char* reason);

// Each system's own: the output text_create begins, for a path without a
// wildcard; nullptr when it cannot be created, with errno set when the
// system gave a reason.
TextFile* create_output(const char* path);

}  // namespace plat
