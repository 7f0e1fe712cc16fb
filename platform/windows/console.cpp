// The screen is the console on the standard output. Clearing goes to the
// console itself, and to anything else (a terminal program reading a pipe)
// as the same ECMA-48 sequence that POSIX terminals get. Whether a stream
// is a terminal is whether it is the console.
#include <windows.h>
#include <io.h>

#include <cstdio>

#include "platform/process.h"
#include "platform/shared/backend.h"
#include "platform/terminal.h"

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

namespace plat {

bool out_is_terminal() { return _isatty(_fileno(stdout)) != 0; }

bool err_is_terminal() { return _isatty(_fileno(stderr)) != 0; }

// What was written before goes out first, so that the clearing leaves it
// behind.
void clear_screen() {
  out_flush();
  if (clear_console(GetStdHandle(STD_OUTPUT_HANDLE))) return;
  out_write(console::CLEAR_SCREEN_SEQUENCE);
  out_flush();
}

}  // namespace plat
