// Putting a finished file in the place of another in one step, so that the
// path never names a partly written file: what every whole-file write on
// Windows shares.
#pragma once
#include <windows.h>

#include <array>
#include <cstddef>

namespace plat::windows {

constexpr std::size_t COMMIT_PATH_SIZE = MAX_PATH * 2;  // room for the \\?\ form and a suffix
using CommitPath = std::array<char, COMMIT_PATH_SIZE>;

enum class CommitTarget { missing, writable, refused };

// The file that path really names (the target of a symbolic link), and
// whether it is there to be replaced. An existing file is opened for
// writing on the way, so one that may not be written (read-only, denied, a
// directory) is refused, as opening it for writing would be.
CommitTarget commit_target(const char* path, CommitPath& target);

// A new, empty file beside target for the new content, its name in temp;
// INVALID_HANDLE_VALUE when it cannot be made.
HANDLE create_beside(const CommitPath& target, CommitPath& temp);

// Gives the finished (flushed and closed) temp file target's name: over the
// old file with ReplaceFile, which keeps the old file's attributes and
// security, or with MoveFileEx where there is none. False when it cannot;
// temp is then still there for the caller to delete.
bool put_in_place(const CommitPath& temp, const CommitPath& target, CommitTarget found);

}  // namespace plat::windows
