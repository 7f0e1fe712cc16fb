// The windows of an exchange, each from the line the port was last set to:
// how long the first character of a reply may take, how long a quiet line
// after it ends the reply, and the bound of the whole reply.
#include "link/link.h"

namespace {

// The line each port was last initialised to; 0: not yet. A port not yet
// set to a rate of the baud table counts as at the slowest of them (the
// table's first), whose windows are the widest.
std::array<uint8_t, plat::SERIAL_PORTS> port_lines{};

int64_t char_time_us(int port) {
  uint8_t line = port >= 0 && port < plat::SERIAL_PORTS ? port_lines[static_cast<std::size_t>(port)] : 0;
  if ((line & plat::INIT_BAUD_BITS) == 0) line = static_cast<uint8_t>(LINK_INIT_BYTE | build_baud_table()[0].code);
  return plat::init_char_time_us(line);
}

uint32_t passes_of(int64_t us) { return static_cast<uint32_t>((us + plat::IDLE_PASS_US - 1) / plat::IDLE_PASS_US); }

}  // namespace

uint16_t link_set_line(int port, uint8_t init_byte) {
  if (port >= 0 && port < plat::SERIAL_PORTS) port_lines[static_cast<std::size_t>(port)] = init_byte;
  return plat::serial_init(port, init_byte);
}

void link_forget_lines() { port_lines.fill(0); }

ReplyWindow reply_window(int port) {
  const int64_t char_us = char_time_us(port);
  ReplyWindow window;
  window.first_passes = IDLE_LIMIT;
  window.quiet_passes = passes_of(QUIET_CHARS * char_us + ADAPTER_LATENCY_MS * plat::US_PER_MS);
  window.bound_ms =
      static_cast<uint64_t>((static_cast<int64_t>(MAX_REPLY) * char_us + plat::US_PER_MS - 1) / plat::US_PER_MS) +
      window.first_passes * plat::IDLE_PASS_US / plat::US_PER_MS;
  return window;
}
