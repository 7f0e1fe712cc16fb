// One port made ready: DTR dropped and raised, the port settled, the modem
// lines checked, and the baud candidates tried until the instrument answers
// READY.
#include <cstring>

#include "link/link.h"
#include "link/link_steps.h"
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
  if (info.line_unmade) trace_event(info.adapter_note.data());
  if (info.line_refused && !info.line_unmade) trace_line_refused(info.given);
  return !info.line_refused;
}

Answer answer_of(int16_t result, const ReplyBuffer& reply) {
  if (result == EXCHANGE_INVALID) return Answer::invalid;
  if (reply[0] == '\0') return Answer::none;
  return std::strstr(reply.data(), READY_TEXT) ? Answer::ready : Answer::garbled;
}

constexpr const char* OPEN_RESULTS[] = {"open result 0 (READY)",
                                        "open result 1 (DSR or CTS off)",
                                        "open result 2 (invalid characters)",
                                        "open result 3 (no reply)",
                                        "open result 4 (no READY)",
                                        "open result 5 (line refused)",
                                        "open result 6 (talks without pause)"};

int16_t opened(int16_t status) {
  trace_event(OPEN_RESULTS[status]);
  return status;
}

OpenWait finish(PortOpen& o, int16_t status) {
  o.status = opened(status);
  o.step = OpenStep::done;
  return {};
}

int candidate_count(const PortOpen& o) { return o.baud_choice == CHOICE_AUTO ? BAUD_ENTRIES : 1; }
int candidate(const PortOpen& o) { return o.baud_choice == CHOICE_AUTO ? AUTO_BAUD_ORDER[o.rate] : o.baud_choice; }

// DTR dropped and raised, the first initialisation; then the settling,
// unless the port's device would not open: it has nothing to settle.
void begin(PortOpen& o) {
  if (!(o.options & OPT_KEEP_DTR)) {
    set_dtr(o.port, false);
    plat::delay_ms(DTR_DROP_MS);
  }
  set_dtr(o.port, true);
  // Nothing goes over the line at this first rate (110 baud), which many
  // adapters raise: only the candidates' lines must be as asked.
  init_port(o.port, LINK_INIT_BYTE);
  const plat::PortInfo info = plat::serial_port_info(o.port);
  if (info.no_wire) trace_event(NO_WIRE_NOTE);
  if (info.latency_note[0] != '\0') trace_event(info.latency_note.data());
  const bool open_failed = info.state == plat::PortState::failed || info.state == plat::PortState::busy ||
                           info.state == plat::PortState::permission_denied;
  o.settle_from_us = plat::monotonic_us();
  o.step = open_failed ? OpenStep::modem : OpenStep::settle;
}

// A probe's command goes out as a transfer's does, but no XOFF holds it
// past its bound.
void start_probe(PortOpen& o, const char* command) {
  exchange_start(o.x, command, o.reply, o.port, ProgressOf::nothing);
  o.x.hold_bounded = true;
}

// The candidate's line, then the wake-up (a line refused ends the port).
bool begin_rate(PortOpen& o) {
  const BaudTable bauds = build_baud_table();
  auto baud_bits = static_cast<uint8_t>(bauds[candidate(o)].code & plat::INIT_BAUD_BITS);
  if (!init_port(o.port, static_cast<uint8_t>((LINK_INIT_BYTE & ~plat::INIT_BAUD_BITS) | baud_bits))) return false;
  o.drain_bound_ms = reply_window(o.port).bound_ms;
  o.drain_from_ms = plat::monotonic_ms();
  start_probe(o, WAKE_COMMAND);
  o.step = OpenStep::wake;
  return true;
}

// The end of the READY query at a candidate: the next candidate, or the
// port's status.
OpenWait after_query(PortOpen& o) {
  o.result = exchange_finish(o.x, nullptr);
  o.found.tried[static_cast<std::size_t>(o.found.tries++)] = {candidate(o), answer_of(o.result, o.reply)};
  const bool ready = std::strstr(o.reply.data(), READY_TEXT) != nullptr;
  if (!ready && ++o.rate < candidate_count(o)) {
    o.step = OpenStep::rate;
    return {};
  }
  if (o.result == EXCHANGE_INVALID) return finish(o, LINK_INVALID);
  if (o.reply[0] == '\0') return finish(o, LINK_EMPTY);
  if (!ready) return finish(o, LINK_NOT_READY);
  return finish(o, LINK_READY);
}

// One step: a wait, or none (go on at once).
OpenWait step(PortOpen& o) {
  switch (o.step) {
    case OpenStep::start:
      begin(o);
      return {};
    case OpenStep::settle: {
      const uint64_t settled_us = o.settle_from_us + SETTLE_MS * plat::US_PER_MS;
      const uint64_t now_us = plat::monotonic_us();
      if (now_us < settled_us)
        return {0, false, static_cast<unsigned>((settled_us - now_us + plat::US_PER_MS - 1) / plat::US_PER_MS)};
      o.step = OpenStep::modem;
      return {};
    }
    case OpenStep::modem:
      o.found.modem = plat::serial_status(o.port);
      if ((o.found.modem & HANDSHAKE_LINES) != HANDSHAKE_LINES) return finish(o, LINK_NO_HANDSHAKE);
      o.step = OpenStep::rate;
      return {};
    case OpenStep::rate:
      if (!begin_rate(o)) return finish(o, LINK_LINE_REFUSED);
      return {};
    case OpenStep::wake: {
      // The wake-up, then whatever the line still has to say, until a
      // listen hears nothing. A line still talking once the bound of one
      // reply has passed since the wake-up went out is no instrument at
      // rest, and draining it would never end; a talker's stream does not
      // depend on the rate it is read at: the other rates would only hear
      // it as long again.
      if (const uint32_t passes = exchange_go_on(o.x)) return {passes, true, 0};
      ExchangeEnd end = ExchangeEnd::quiet;
      exchange_finish(o.x, &end);
      if (o.reply[0] != '\0') {
        if (end == ExchangeEnd::bound || plat::monotonic_ms() - o.drain_from_ms >= o.drain_bound_ms)
          return finish(o, LINK_TALKS);
        start_probe(o, LISTEN_ONLY);
        return {};
      }
      start_probe(o, READY_QUERY);
      o.step = OpenStep::query;
      return {};
    }
    case OpenStep::query:
      if (const uint32_t passes = exchange_go_on(o.x)) return {passes, true, 0};
      return after_query(o);
    case OpenStep::done:
      return {};
  }
  return {};
}

}  // namespace

void port_open_start(PortOpen& o, int port, uint16_t options, int baud_choice) {
  o.port = port;
  o.options = options;
  o.baud_choice = baud_choice;
  o.step = OpenStep::start;
  o.rate = 0;
  o.found = OpenAttempt{};
}

OpenWait port_open_go_on(PortOpen& o) {
  for (;;) {
    const OpenWait wait = step(o);
    if (o.step == OpenStep::done) return {};
    if (wait.on_line || wait.settle_ms > 0) return wait;
  }
}

void port_open_waited(PortOpen& o, const OpenWait& wait, unsigned passes) {
  if (wait.on_line) exchange_waited(o.x, passes);
}

int16_t link_open(int port, uint16_t options, int baud_choice, OpenAttempt* attempt) {
  PortOpen o;
  port_open_start(o, port, options, baud_choice);
  for (OpenWait wait = port_open_go_on(o); !wait.done(); wait = port_open_go_on(o)) {
    if (wait.on_line)
      port_open_waited(o, wait, plat::serial_idle_wait(port, wait.passes));
    else
      plat::delay_ms(wait.settle_ms);
  }
  if (attempt) *attempt = o.found;
  return o.status;
}
