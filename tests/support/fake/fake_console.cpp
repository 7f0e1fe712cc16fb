#include "tests/support/fake/fake.h"

#include <string_view>

#include "platform/process.h"
#include "platform/terminal.h"
#include "tests/support/fake/fake.h"

namespace {

std::vector<std::size_t>& clears() {
  static std::vector<std::size_t> positions;
  return positions;
}

void reset_console() { clears().clear(); }

struct RegisterReset {
  RegisterReset() { fake::on_reset(reset_console); }
} register_reset;

}  // namespace

namespace fake {

const std::vector<std::size_t>& screen_clears() { return clears(); }

}  // namespace fake

namespace plat {

void clear_screen() { clears().push_back(fake::out_text().size()); }

void put_char(char c) { out_write(std::string_view(&c, 1)); }

}  // namespace plat
