// The pieces an abrupt end writes out, on Windows: a console control
// handler, which runs on a thread of its own when the user breaks in or the
// console is closed, and hands the event on so that the program ends as
// usual.
#include <windows.h>

#include <cstdio>

#include "platform/abrupt_end.h"

namespace {

struct Piece {
  const char* volatile path = nullptr;  // nullptr: the error stream
  const char* volatile bytes = nullptr;
  const plat::AbruptEndCount* volatile count = nullptr;
};

Piece error_piece;
Piece file_piece;
bool handler_added = false;

long pending(const Piece& piece) { return piece.bytes && piece.count ? static_cast<long>(*piece.count) : 0; }

BOOL WINAPI write_pieces(DWORD) {
  if (long n = pending(error_piece); n > 0) {
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), error_piece.bytes, static_cast<DWORD>(n), &written, nullptr);
  }
  if (long n = pending(file_piece); n > 0 && file_piece.path) {
    if (std::FILE* file = std::fopen(file_piece.path, "ab")) {
      std::fwrite(file_piece.bytes, 1, static_cast<std::size_t>(n), file);
      std::fclose(file);
    }
  }
  return FALSE;
}

void set_piece(Piece& piece, const char* path, const char* bytes, const plat::AbruptEndCount* count) {
  piece.count = nullptr;
  piece.path = path;
  piece.bytes = bytes;
  piece.count = count;
  if (!handler_added) handler_added = SetConsoleCtrlHandler(write_pieces, TRUE) != 0;
}

}  // namespace

namespace plat {

void append_at_abrupt_end(const char* path, const char* bytes, const AbruptEndCount* count) {
  set_piece(file_piece, path, bytes, count);
}

void err_write_at_abrupt_end(const char* text, const AbruptEndCount* count) {
  set_piece(error_piece, nullptr, text, count);
}

}  // namespace plat
