// The pieces an abrupt end writes out, the same on every system.
#include "platform/abrupt_end.h"

#include "platform/shared/backend.h"

namespace plat::abrupt {

Piece error_piece;
Piece file_piece;

}  // namespace plat::abrupt

namespace {

// The piece is whole before the handler may see it.
void set_piece(plat::abrupt::Piece& piece, const char* path, const char* bytes, const plat::AbruptEndCount* count) {
  piece.count = nullptr;
  piece.path = path;
  piece.bytes = bytes;
  piece.count = count;
  plat::abrupt::watch_abrupt_end();
}

}  // namespace

namespace plat {

void append_at_abrupt_end(const char* path, const char* bytes, const AbruptEndCount* count) {
  set_piece(abrupt::file_piece, path, bytes, count);
}

void err_write_at_abrupt_end(const char* text, const AbruptEndCount* count) {
  set_piece(abrupt::error_piece, nullptr, text, count);
}

}  // namespace plat
