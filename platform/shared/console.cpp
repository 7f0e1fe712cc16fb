// The screen is whatever the standard output reaches. Everything goes
// through the output stream so that it appears in the order written.
#include "platform/console.h"

#include "platform/shared/console_clear.h"
#include "platform/streams.h"

namespace {

// Cursor home, then erase the whole display (ECMA-48).
constexpr const char* CLEAR_SCREEN_SEQUENCE = "\x1b[H\x1b[2J";

}  // namespace

namespace plat {

void clear_screen() {
  if (console::clear_by_system()) return;
  out_write(CLEAR_SCREEN_SEQUENCE);
  out_flush();
}

void put_char(char c) {
  out_write(std::string_view(&c, 1));
  out_flush();
}

}  // namespace plat
