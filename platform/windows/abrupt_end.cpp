// The pieces an abrupt end writes out, on Windows: a console control
// handler, which runs on a thread of its own when the user breaks in or the
// console is closed, and hands the event on so that the program ends as
// usual.
#include <windows.h>

#include <cstdio>

#include "platform/shared/backend.h"

namespace {

using plat::abrupt::pending;

bool handler_added = false;

BOOL WINAPI write_pieces(DWORD) {
  const plat::abrupt::Piece& text = plat::abrupt::error_piece;
  const plat::abrupt::Piece& file = plat::abrupt::file_piece;
  if (long n = pending(text); n > 0) {
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), text.bytes, static_cast<DWORD>(n), &written, nullptr);
  }
  if (long n = pending(file); n > 0 && file.path) {
    if (std::FILE* out = std::fopen(file.path, "ab")) {
      std::fwrite(file.bytes, 1, static_cast<std::size_t>(n), out);
      std::fclose(out);
    }
  }
  return FALSE;
}

}  // namespace

namespace plat::abrupt {

void watch_abrupt_end() {
  if (!handler_added) handler_added = SetConsoleCtrlHandler(write_pieces, TRUE) != 0;
}

}  // namespace plat::abrupt
