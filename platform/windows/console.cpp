// The screen is the console on the standard output. Characters go through
// the output stream so that they appear in the order written; clearing goes
// to the console itself, and to anything else (a terminal program reading a
// pipe) as the same ECMA-48 sequence that POSIX terminals get.
#include <windows.h>

#include "platform/console.h"
#include "platform/streams.h"

namespace {

// Cursor home, then erase the whole display (ECMA-48).
constexpr const char* CLEAR_SCREEN_SEQUENCE = "\x1b[H\x1b[2J";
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

void clear_screen() {
  out_flush();
  if (!clear_console(GetStdHandle(STD_OUTPUT_HANDLE))) {
    out_write(CLEAR_SCREEN_SEQUENCE);
    out_flush();
  }
}

void put_char(char c) {
  out_write(std::string_view(&c, 1));
  out_flush();
}

}  // namespace plat
