// Replacing a whole text file in one step, so that a failed or interrupted
// rewrite leaves the old file whole.
#pragma once
#include <memory>
#include <string_view>

namespace plat {

// Makes text (every LF written as CR LF) the content of the file at path.
// The new text goes to a new file beside the old one, which then takes the
// old file's name, permissions and, where allowed, owner in one step; a
// symbolic link stays and its target is replaced. A file that exists but
// may not be written is refused, as opening it for writing would be. false
// when the file could not be replaced; the old file, if any, is unchanged.
bool text_replace(const char* path, std::string_view text);
// The system's reason why the last text_replace or replace_lock failed.
const char* replace_error();

// The replacements of one file, one at a time among the programs that take
// this lock (a read of the file, a change, the replacement): a lock file
// beside the file replaced, ".NAME.lock", there while the lock is held. A
// holder that does not let go within REPLACE_LOCK_WAIT_MS is not waited
// for any longer.
constexpr unsigned REPLACE_LOCK_WAIT_MS = 3000;
struct ReplaceLock;  // opaque
// The lock of path's file. nullptr when another program held it all that
// time, or when the lock file cannot be made where the file could be
// replaced (replace_error says why). A lock file that cannot be made where
// nothing could be replaced (a directory that may not be written) gives a
// lock that locks nothing: the replacement will fail and say why.
ReplaceLock* replace_lock(const char* path);
void replace_unlock(ReplaceLock* lock);

struct ReplaceUnlocker {
  void operator()(ReplaceLock* lock) const { replace_unlock(lock); }
};
using HeldReplaceLock = std::unique_ptr<ReplaceLock, ReplaceUnlocker>;

}  // namespace plat
