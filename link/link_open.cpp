// One port made ready: DTR dropped and raised, the port settled, the modem
// lines checked, and the baud candidates tried until the instrument answers
// READY.
#include <cstring>

#include "link/link.h"
#include "link/link_trace.h"
#include "platform/process.h"

namespace {

constexpr int AUTO_BAUD_ORDER[BAUD_ENTRIES] = {3, 2, 1, 0};  // 9600, 2400, 1200, 300
constexpr const char* READY_TEXT = "READY";
constexpr char WAKE_COMMAND[] = {static_cast<char>(plat::XON), static_cast<char>(CHAR_END), '\0'};
constexpr char READY_QUERY[] = {static_cast<char>(CHAR_END), '\0'};
constexpr char LISTEN_ONLY[] = "";

void set_dtr(int port, bool on) {
  plat::serial_set_dtr(port, on);
  trace_dtr(on);
}

constexpr const char* NO_WIRE_NOTE = "pseudo-terminal: its data bits, parity and stop bits are not checked";

// True when the driver set the line as asked.
bool init_port(int port, uint8_t init_byte) {
  trace_line_settings(init_byte);
  link_set_line(port, init_byte);
  const plat::PortInfo info = plat::serial_port_info(port);
  if (info.line_refused) trace_line_refused(info.given);
  return !info.line_refused;
}

Answer answer_of(int16_t result, const ReplyBuffer& reply) {
  if (result == EXCHANGE_INVALID) return Answer::invalid;
  if (reply[0] == '\0') return Answer::none;
  return std::strstr(reply.data(), READY_TEXT) ? Answer::ready : Answer::garbled;
}

constexpr const char* OPEN_RESULTS[] = {"open result 0 (READY)", "open result 1 (DSR or CTS off)",
                                        "open result 2 (invalid characters)", "open result 3 (no reply)",
                                        "open result 4 (no READY)", "open result 5 (line refused)",
                                        "open result 6 (talks without pause)"};

int16_t opened(int16_t status) {
  trace_event(OPEN_RESULTS[status]);
  return status;
}

// The wake-up, then whatever the line still has to say, until a listen
// hears nothing. False when the line is still talking once the bound of
// one reply has passed since the wake-up went out: what talks without
// pause is no instrument at rest, and draining it would never end.
bool wake_and_drain(int port, ReplyBuffer& reply) {
  const uint64_t bound_ms = reply_window(port).bound_ms;
  const uint64_t from_ms = plat::monotonic_ms();
  ExchangeEnd end = ExchangeEnd::quiet;
  link_exchange(WAKE_COMMAND, reply, port, ProgressOf::nothing, &end);
  while (reply[0] != '\0') {
    if (end == ExchangeEnd::bound || plat::monotonic_ms() - from_ms >= bound_ms) return false;
    link_exchange(LISTEN_ONLY, reply, port, ProgressOf::nothing, &end);
  }
  return true;
}

}  // namespace

int16_t link_open(int port, uint16_t options, int baud_choice, OpenAttempt* attempt) {
  constexpr uint8_t init_byte = LINK_INIT_BYTE;
  const BaudTable bauds = build_baud_table();
  OpenAttempt unused;
  OpenAttempt& found = attempt ? *attempt : unused;
  found = OpenAttempt{};
  if (!(options & OPT_KEEP_DTR)) {
    set_dtr(port, false);
    plat::delay_ms(DTR_DROP_MS);
  }
  set_dtr(port, true);
  // Nothing goes over the line at this first rate (110 baud), which many
  // adapters raise: only the candidates' lines must be as asked.
  init_port(port, init_byte);
  const plat::PortInfo info = plat::serial_port_info(port);
  if (info.no_wire) trace_event(NO_WIRE_NOTE);
  // A port whose device would not open has nothing to settle.
  const bool open_failed = info.state == plat::PortState::failed || info.state == plat::PortState::busy ||
                           info.state == plat::PortState::permission_denied;
  if (!open_failed) plat::delay_ms(SETTLE_MS);
  found.modem = plat::serial_status(port);
  if ((found.modem & HANDSHAKE_LINES) != HANDSHAKE_LINES) return opened(LINK_NO_HANDSHAKE);

  const int fixed[1] = {baud_choice};
  const int* candidates = baud_choice == CHOICE_AUTO ? AUTO_BAUD_ORDER : fixed;
  const int count = baud_choice == CHOICE_AUTO ? BAUD_ENTRIES : 1;

  ReplyBuffer reply;
  int16_t result = EXCHANGE_CLEAN;
  for (int i = 0; i < count; ++i) {
    auto baud_bits = static_cast<uint8_t>(bauds[candidates[i]].code & plat::INIT_BAUD_BITS);
    if (!init_port(port, static_cast<uint8_t>((init_byte & ~plat::INIT_BAUD_BITS) | baud_bits)))
      return opened(LINK_LINE_REFUSED);
    // A talker's stream does not depend on the rate it is read at: the
    // other rates would only hear it as long again.
    if (!wake_and_drain(port, reply)) return opened(LINK_TALKS);
    result = link_exchange(READY_QUERY, reply, port);
    found.tried[static_cast<std::size_t>(found.tries++)] = {candidates[i], answer_of(result, reply)};
    if (std::strstr(reply.data(), READY_TEXT)) break;
  }
  if (result == EXCHANGE_INVALID) return opened(LINK_INVALID);
  if (reply[0] == '\0') return opened(LINK_EMPTY);
  if (!std::strstr(reply.data(), READY_TEXT)) return opened(LINK_NOT_READY);
  return opened(LINK_READY);
}
