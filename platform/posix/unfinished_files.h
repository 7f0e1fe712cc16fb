// Files that must not outlive a program that a signal ends before it has
// finished them: the new files of replacements not yet renamed.
#pragma once

namespace plat::posix {

// Notes path for removal; the note's number, or -1 when there is no room
// (the file is then left behind by a signal, as by a crash). The first note
// sets up the removal on every signal that ends a program by default and
// is not ignored.
int note_unfinished(const char* path);
void forget_unfinished(int note);

// Removes every noted file. Async-signal-safe: a handler of a signal that
// ends the program calls it before it lets the signal take its course.
void remove_unfinished_files();

}  // namespace plat::posix
