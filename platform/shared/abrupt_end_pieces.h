// What each system's abrupt-end handler writes out: the two pieces handed
// to append_at_abrupt_end and err_write_at_abrupt_end. Kept for every
// system alike; the handler and its writes are each system's own.
#pragma once
#include "platform/abrupt_end.h"

namespace plat::abrupt {

struct Piece {
  const char* volatile path = nullptr;  // nullptr: the error stream
  const char* volatile bytes = nullptr;
  const AbruptEndCount* volatile count = nullptr;
};

extern Piece error_piece;
extern Piece file_piece;

// How many bytes of the piece to write now; 0 when none.
inline long pending(const Piece& piece) {
  return piece.bytes && piece.count ? static_cast<long>(*piece.count) : 0;
}

// Installs the system's handler that writes the pieces, once.
void watch_abrupt_end();

}  // namespace plat::abrupt
