// The screen is the console on the standard output. Clearing goes to the
// console itself, and to anything else (a terminal program reading a pipe)
// as the same ECMA-48 sequence that POSIX terminals get.
#include <windows.h>

#include "platform/shared/console_clear.h"
#include "platform/streams.h"

namespace {

constexpr COORD HOME = {0, 0};

bool clear_console(HANDLE screen) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(screen, &info)) return false;
  const DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
  DWORD written = 0;
  FillConsoleOutputCharacterA(screen, ' ', cells, HOME, &written);
  FillConsoleOutputAttribute(screen, info.wAttributes, cells, HOME, &written);
  SetConsoleCursorPosition(screen, HOME);
  return true;
}

}  // namespace

namespace plat::console {

// What was written before goes out first, so that the clearing leaves it
// behind.
bool clear_by_system() {
  out_flush();
  return clear_console(GetStdHandle(STD_OUTPUT_HANDLE));
}

}  // namespace plat::console
