// What the POSIX backend's waits need to know about the keyboard.
#pragma once

namespace plat::posix {

// The descriptor to watch for keys (standard input in raw mode), or -1 when
// standard input is not a terminal.
int keyboard_fd();
// A key already decoded and waiting in the keyboard's own queue.
bool keyboard_pending();

}  // namespace plat::posix
