// What the Windows backend's waits need to know about the keyboard.
#pragma once
#include <windows.h>

namespace plat::windows {

// The console input to wait on for keys, or nullptr when standard input is
// not a console.
HANDLE keyboard_handle();
// True when a key is waiting. Console input that gives no key (a key let
// go, a mouse move, the window resized) is read away, so that a wait on the
// console input ends for keys alone.
bool key_or_drop_other_input();

}  // namespace plat::windows
