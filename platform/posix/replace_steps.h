// The steps that replace a file whole, shared by the settings save and the
// programs' outputs: the new text goes to a new file beside the file really
// replaced, which takes its name in one rename, so that at no moment does
// the name hold a partly written file.
#pragma once
#include <array>
#include <climits>
#include <cstddef>

namespace plat::posix {

// A new file is named after the one it replaces, with "." before the name
// (hidden: the wildcard search never yields it) and ".PID.XXXXXX" after it:
// the writer's process id, so that a later run can tell a file left behind
// by a writer that is gone (killed, or on a crash), and six random
// characters.
constexpr std::size_t PID_DIGITS_MAX = 10;
constexpr std::size_t NEW_FILE_NAME_EXTRA = 1 + 1 + PID_DIGITS_MAX + 7;
using ReplacePath = std::array<char, PATH_MAX + NEW_FILE_NAME_EXTRA + 1>;

// The new file of a replacement, from its creation until it takes the old
// file's name or is removed.
struct NewFile {
  int fd = -1;
  int note = -1;         // its place among the files a signal removes
  bool pending = false;  // created, and neither renamed nor removed yet
  ReplacePath path{};
};

// The file that a write to path really replaces: the target of a symbolic
// link (of the last link of a chain), else path itself. dangling is set when
// a link leads to no file. false when the path is too long or links loop.
bool replaced_file(const char* path, ReplacePath& target, bool& dangling);
// A file that exists may be replaced only when it is a regular file that
// may be written, as opening it for writing would require.
bool may_replace(const char* target);
// Creates the new file beside target, noted for removal should a signal
// end the program, once it has removed the new files of target that
// writers which are gone left behind. false (errno says why) when it cannot
// be created.
bool create_new_file(const char* target, NewFile& file);
// Removes the new files of target whose writers are gone.
void remove_left_over_files(const char* target);
// Gives the new file the mode and, where allowed, the owner of the file it
// replaces; one that replaces nothing gets 0666 less the umask.
bool take_old_mode(int fd, const char* target);
// Renames the new file over target. false (errno says why) when it cannot.
bool rename_new_file(NewFile& file, const char* target);
// Removes the new file; the file it was to replace is untouched.
void remove_new_file(NewFile& file);

}  // namespace plat::posix
