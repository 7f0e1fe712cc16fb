// Replacing a whole text file in one step, so that a failed or interrupted
// rewrite leaves the old file whole.
#pragma once
#include <string_view>

namespace plat {

// Makes text (every LF written as CR LF) the content of the file at path.
// The new text goes to a new file beside the old one, which then takes the
// old file's name, permissions and, where allowed, owner in one step; a
// symbolic link stays and its target is replaced. A file that exists but
// may not be written is refused, as opening it for writing would be. false
// when the file could not be replaced; the old file, if any, is unchanged.
bool text_replace(const char* path, std::string_view text);

}  // namespace plat
