// Why the last replacement or lock of a file failed, for replace_error.
#pragma once

namespace plat::posix {

// Reasons of this backend's own beside the system's errno values.
constexpr int DANGLING_LINK = -1;  // a symbolic link that leads to no file
constexpr int LOCK_HELD = -2;      // another program held the lock all the while

void keep_replace_error(int error);

}  // namespace plat::posix
