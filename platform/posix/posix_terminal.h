// The terminal on standard input, as the keyboard holds it.
#pragma once

namespace plat::posix {

// True when standard input is a terminal in raw mode, ours to read. Takes it
// (echo, line editing and input translation off, reads that do not wait)
// when it is a terminal and this program is in its foreground; from the
// background the terminal's modes are never touched. Once taken, it is given
// back as it was on every way out and whenever the program is stopped, and
// taken again when the program goes on in the foreground.
bool hold_terminal();

// The erase key of the terminal, as set before the terminal was taken.
unsigned char terminal_erase_char();

}  // namespace plat::posix
