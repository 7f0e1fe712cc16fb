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

struct CommitFiles {
  CommitPath target;  // the file replaced: the target of a symbolic link, else the path
  CommitPath temp;    // the new content, beside it
  DWORD old_attributes = INVALID_FILE_ATTRIBUTES;  // none: there is no file yet
};

// Finds the file that path really names. An existing file is opened for
// writing on the way, so one that may not be written (read-only, denied, a
// directory) is refused, as opening it for writing would be: false.
bool commit_target(const char* path, CommitFiles& files);

// A new, empty file beside the target for the new content, hidden so that
// no wildcard search finds it while it is written; INVALID_HANDLE_VALUE when
// it cannot be made.
HANDLE create_beside(CommitFiles& files);

// Gives the finished (flushed and closed) new file the target's name: over
// the old file with ReplaceFile, which keeps the old file's security and
// creation time, or with MoveFileEx where there is none. The file then has
// the old file's attributes, or a new file's. False when it cannot; the new
// file is then still there for the caller to delete.
bool put_in_place(const CommitFiles& files);

}  // namespace plat::windows
