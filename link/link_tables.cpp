// The baud table and the port slot table of the link.
#include "link/link.h"
#include "link/port_settings.h"

namespace {

// COM1 to COM4, in the order of the standard base addresses.
constexpr std::array<const char*, plat::SERIAL_PORTS> PORT_NAMES = {"COM1", "COM2", "COM3", "COM4"};
constexpr const char* NO_PORT_NAME = "NONE";
// The rates the link tries, slowest first.
constexpr std::array<const char*, BAUD_ENTRIES> LINK_RATES = {"300", "1200", "2400", "9600"};

// A rate's name is the rate in decimal.
constexpr uint8_t baud_field(const char* rate) {
  unsigned value = 0;
  for (const char* p = rate; *p; ++p) value = value * 10 + static_cast<unsigned>(*p - '0');
  return static_cast<uint8_t>(plat::init_baud_field(value));
}

template <std::size_t N>
std::array<char, N> name_text(const char* text) {
  std::array<char, N> name{};
  for (std::size_t i = 0; i + 1 < N && text[i]; ++i) name[i] = text[i];
  return name;
}

}  // namespace

BaudTable build_baud_table() {
  BaudTable table{};
  for (std::size_t i = 0; i < LINK_RATES.size(); ++i)
    table[i] = {name_text<NAME_SIZE>(LINK_RATES[i]), baud_field(LINK_RATES[i])};
  return table;
}

// The name follows from the address, not from the slot; an address that is
// none of the four standard ones leaves the slot unusable.
PortTable build_port_table() {
  take_port_settings();
  uint16_t bases[plat::SERIAL_PORTS];
  plat::bios_serial_table(bases);
  PortTable table{};
  for (int slot = 0; slot < plat::SERIAL_PORTS; ++slot) {
    table[slot] = {0, name_text<NAME_SIZE>(NO_PORT_NAME)};
    for (std::size_t k = 0; k < PORT_NAMES.size(); ++k)
      if (bases[slot] == plat::COM_BASE[k]) table[slot] = {bases[slot], name_text<NAME_SIZE>(PORT_NAMES[k])};
  }
  return table;
}
