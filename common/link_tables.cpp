// The baud table and the port slot table of the link.
#include "common/link.h"

namespace {

struct PortName {
  uint16_t base;
  const char* name;
};

constexpr PortName PORT_NAMES[] = {{0x3F8, "COM1"}, {0x2F8, "COM2"}, {0x3E8, "COM3"}, {0x2E8, "COM4"}};
constexpr const char* NO_PORT_NAME = "NONE";

template <std::size_t N>
std::array<char, N> name_text(const char* text) {
  std::array<char, N> name{};
  for (std::size_t i = 0; i + 1 < N && text[i]; ++i) name[i] = text[i];
  return name;
}

}  // namespace

BaudTable build_baud_table() {
  return {{{name_text<NAME_SIZE>("300"), 0x40},
           {name_text<NAME_SIZE>("1200"), 0x80},
           {name_text<NAME_SIZE>("2400"), 0xA0},
           {name_text<NAME_SIZE>("9600"), 0xE0}}};
}

// The name follows from the address, not from the slot; an address that is
// none of the four standard ones leaves the slot unusable.
PortTable build_port_table() {
  uint16_t bases[plat::SERIAL_PORTS];
  plat::bios_serial_table(bases);
  PortTable table{};
  for (int slot = 0; slot < plat::SERIAL_PORTS; ++slot) {
    table[slot] = {0, name_text<NAME_SIZE>(NO_PORT_NAME)};
    for (const PortName& known : PORT_NAMES)
      if (bases[slot] == known.base) table[slot] = {known.base, name_text<NAME_SIZE>(known.name)};
  }
  return table;
}
