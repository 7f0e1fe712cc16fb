// Replacing a file whole on POSIX: the settings save (text_replace) and
// every output (text_create, text_commit) take these steps, so that at no
// moment does the file's name hold a partly written file.
//
// The states of a replacement, and what is on disk in each:
//
// - begun: the file really replaced is known (the target of a symbolic
//   link, else the path itself) and may be replaced. Nothing is written.
//
// - new file: ".NAME.PID.XXXXXX" beside NAME holds what is written so far
//   (PID the writer's, XXXXXX random). NAME is as it was. The new file is
//   noted, so that a signal that ends the program removes it; one left by a
//   writer that is gone (killed, a crash, the system going down) is removed
//   by the next run that replaces NAME.
//
// - renamed: the new file has taken the old one's mode, owner and group
//   where it may, extended attributes and access control list, and then
//   NAME in one rename. Its note is forgotten. How far this has reached the
//   disk is the replacement's ReplaceSync.
//
// - removed: a write or a step failed, or the output was closed unfinished.
//   The new file is gone and NAME is as it was.
//
// A replacement of the settings file holds ".NAME.lock" beside NAME
// meanwhile (replace_lock), so that of two programs saving at once neither
// loses the other's change; whoever's it is, and however long it has been
// left there, the lock file is taken where it may be read, and a save that
// cannot take it where the file could be replaced is refused.
#pragma once
#include <array>
#include <climits>
#include <cstddef>
#include <string_view>

#include "platform/files.h"

namespace plat::posix {

// A new file's name adds "." before NAME and ".PID.XXXXXX" after it.
constexpr std::size_t PID_DIGITS_MAX = 10;
constexpr std::size_t NEW_FILE_NAME_EXTRA = 1 + 1 + PID_DIGITS_MAX + 7;
using ReplacePath = std::array<char, PATH_MAX + NEW_FILE_NAME_EXTRA + 1>;

// The new file of a replacement, from its creation until it is renamed or
// removed.
struct NewFile {
  int fd = -1;
  int note = -1;         // its place among the files a signal removes
  bool pending = false;  // created, and neither renamed nor removed yet
  ReplacePath path{};
};

// Begun: the file that a write to path really replaces, the target of a
// symbolic link (of the last link of a chain), else path itself. dangling
// is set when a link leads to no file. false when the path is too long or
// links loop.
bool replaced_file(const char* path, ReplacePath& target, bool& dangling);
// A file that exists may be replaced only when it is a regular file that
// may be written, as opening it for writing would require.
bool may_replace(const char* target);
// Begun to new file: creates the new file beside target, noted for removal
// should a signal end the program, once it has removed the new files of
// target that writers which are gone left behind. false (errno says why)
// when it cannot be created.
bool create_new_file(const char* target, NewFile& file);
// After create_new_file failed for target, the file path names: when the
// file may be written but its directory may not, notes for open_error_note
// that the directory is the reason. errno is kept.
void note_unwritable_directory(const char* path, const char* target);
// True when the rename over target will be refused: target is a file of
// another user's in a directory with the sticky bit that is not this
// user's either, and the user is not privileged.
bool sticky_refuses(const char* target);
// New file to renamed: gives the new file what it keeps of target, then
// target's name, synced as sync says. false (errno says why) when a step
// failed; the new file is then still there, for remove_new_file.
bool put_in_place(NewFile& file, const char* target, ReplaceSync sync);
// New file to removed; the file it was to replace is untouched.
void remove_new_file(NewFile& file);

// Removes every noted new file. Async-signal-safe: the handler of a signal
// that ends the program calls it before it lets the signal take its course.
void remove_unfinished_files();

}  // namespace plat::posix
