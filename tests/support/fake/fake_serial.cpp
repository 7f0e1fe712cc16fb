// The fake serial ports: a scripted instrument per port, modem lines and
// line-status bits that change at given times, and every byte sent,
// initialisation and DTR change recorded with the fake clock's time.
#include "tests/support/fake/fake_serial.h"

#include <algorithm>
#include <limits>

#include "platform/shared/serial_line_rules.h"
#include "platform/terminal.h"
#include "tests/support/fake/fake.h"

namespace {

constexpr uint16_t MODEM_BITS = 0x00FF;
constexpr uint64_t NEVER = std::numeric_limits<uint64_t>::max();

struct Arrival {
  uint64_t at_us;
  uint16_t word;
};

struct BitsChange {
  uint64_t at_us;
  uint16_t bits;
};

// Status bits that a test sets now or schedules for later.
struct TimedBits {
  uint16_t bits;
  std::vector<BitsChange> changes;  // in order of time
};

struct RuleState {
  fake::SerialRule rule;
  std::size_t from = 0;  // sent bytes before this position are not matched again
  int fired = 0;
};

struct FakePort {
  std::vector<Arrival> pending;  // in order of arrival
  std::vector<RuleState> rules;
  TimedBits modem{plat::SERIAL_DSR | plat::SERIAL_CTS, {}};
  TimedBits line{fake::SERIAL_LINE_IDLE, {}};
  int init_byte = -1;
  uint64_t unplugged_at = NEVER;
  unsigned lost_calls = 0;
  std::vector<fake::SerialSent> sent;
  std::vector<fake::SerialInit> inits;
  std::vector<fake::ControlEvent> control_events;
  std::vector<uint64_t> closes;
  bool info_set = false;
  plat::PortInfo info{};
  bool passed_over = false;  // by the search, for pass_reason
  std::string pass_reason;
  std::string configured;
  bool paced = false;
  uint64_t char_us = 0;                                              // line time of one character, once initialised
  uint64_t tx_free_at = 0;                                           // when the transmitter has sent what it was given
  std::vector<std::pair<uint8_t, plat::LineSettings>> driver_lines;  // init byte, the line the driver sets
  bool no_wire = false;
  bool line_refused = false;
  plat::LineSettings asked{};
  plat::LineSettings given{};
};

struct FakeSerial {
  std::array<bool, plat::SERIAL_PORTS> present{};
  std::array<FakePort, plat::SERIAL_PORTS> ports;
  bool side_by_side = false;
  unsigned wait_calls = 0;
  unsigned status_calls = 0;
  uint64_t spin_clock = 0;
  unsigned spin_polls = 0;
};

void reset_serial();

FakeSerial& serial() {
  static FakeSerial s = (fake::on_reset(reset_serial), FakeSerial{});
  return s;
}

void reset_serial() { serial() = FakeSerial{}; }

FakePort* port_at(int port) {
  if (port < 0 || port >= plat::SERIAL_PORTS) return nullptr;
  return &serial().ports[static_cast<std::size_t>(port)];
}

FakePort& checked_port(int port) {
  FakePort* p = port_at(port);
  if (!p) throw fake::SerialRunaway{"fake serial: no such port"};
  return *p;
}

void schedule(FakePort& p, uint64_t at_us, uint16_t word) {
  // After every arrival already scheduled for the same time or earlier.
  auto later = std::upper_bound(p.pending.begin(), p.pending.end(), at_us,
                                [](uint64_t t, const Arrival& a) { return t < a.at_us; });
  p.pending.insert(later, Arrival{at_us, word});
}

// Returns when a next character would come.
uint64_t schedule_text(FakePort& p, uint64_t at_us, std::string_view bytes, uint64_t gap_us) {
  for (char c : bytes) {
    schedule(p, at_us, static_cast<uint8_t>(c));
    at_us += gap_us;
  }
  return at_us;
}

bool line_lost(const FakePort& p) { return fake::now_us() >= p.unplugged_at; }

constexpr uint64_t US_PER_SECOND = 1000000;
constexpr unsigned FRAME_BITS = 2;  // start bit and one stop bit
constexpr unsigned DATA_BITS[4] = {5, 6, 7, 8};

uint64_t char_time_us(uint8_t init_byte) {
  unsigned bits = FRAME_BITS + DATA_BITS[init_byte & plat::INIT_WORD_BITS];
  if (init_byte & plat::INIT_PARITY_BITS) ++bits;
  if (init_byte & plat::INIT_TWO_STOP_BITS) ++bits;
  unsigned rate = plat::INIT_BAUD_RATES[init_byte >> plat::INIT_BAUD_SHIFT];
  return (uint64_t{bits} * US_PER_SECOND + rate - 1) / rate;
}

// Moves the clock to until, or to the moment a key becomes waiting if that
// comes first. Returns false when a key cut the wait short.
bool wait_for_transmitter(uint64_t until) {
  uint64_t now = fake::now_us();
  if (until <= now) return true;
  if (plat::key_waiting()) return false;
  if (auto key = fake::next_key_time(); key && *key < until) {
    fake::advance_us(std::max(*key, now) - now);
    return false;
  }
  fake::advance_us(until - now);
  return true;
}

template <std::size_t N>
void copy_text(std::array<char, N>& to, std::string_view text) {
  std::size_t n = std::min(text.size(), N - 1);
  std::copy_n(text.begin(), n, to.begin());
  to[n] = '\0';
}

uint16_t bits_now(TimedBits& t) {
  uint64_t now = fake::now_us();
  while (!t.changes.empty() && t.changes.front().at_us <= now) {
    t.bits = t.changes.front().bits;
    t.changes.erase(t.changes.begin());
  }
  return t.bits;
}

void set_bits(TimedBits& t, uint16_t bits) {
  t.changes.clear();
  t.bits = bits;
}

void bits_at(TimedBits& t, uint64_t at_us, uint16_t bits) {
  auto later = std::upper_bound(t.changes.begin(), t.changes.end(), at_us,
                                [](uint64_t time, const BitsChange& c) { return time < c.at_us; });
  t.changes.insert(later, BitsChange{at_us, bits});
}

// The word of initialise, send and status before "a character is waiting".
uint16_t status_now(FakePort& p) { return static_cast<uint16_t>(bits_now(p.line) | bits_now(p.modem)); }

bool char_due(const FakePort& p) {
  return !line_lost(p) && !p.pending.empty() && p.pending.front().at_us <= fake::now_us();
}

void fire_rules(FakePort& p) {
  std::string sent;
  for (const auto& s : p.sent) sent += static_cast<char>(s.byte);
  for (RuleState& r : p.rules) {
    if (r.rule.times >= 0 && r.fired >= r.rule.times) continue;
    if (r.rule.init_byte >= 0 && r.rule.init_byte != p.init_byte) continue;
    const std::string& trigger = r.rule.trigger;
    if (sent.size() - r.from < trigger.size()) continue;
    if (sent.compare(sent.size() - trigger.size(), trigger.size(), trigger) != 0) continue;
    if (r.rule.whole && sent.size() > trigger.size() && sent[sent.size() - trigger.size() - 1] != ';') continue;
    uint64_t after = schedule_text(p, fake::now_us() + r.rule.delay_us, r.rule.reply, r.rule.gap_us);
    if (r.rule.unplug) p.unplugged_at = std::min(p.unplugged_at, after);
    r.from = sent.size();
    ++r.fired;
  }
}

// Busy polling shows as status polls without the clock moving.
void watch_for_runaway() {
  FakeSerial& s = serial();
  uint64_t now = fake::now_us();
  if (now > fake::RUNAWAY_US) throw fake::SerialRunaway{"fake serial: wait never ends"};
  if (now != s.spin_clock) {
    s.spin_clock = now;
    s.spin_polls = 0;
  } else if (++s.spin_polls > fake::SPIN_LIMIT) {
    throw fake::SerialRunaway{"fake serial: busy spin"};
  }
}

// The earliest scripted event after now that a wait on this port must see.
uint64_t next_event(FakePort& p, uint64_t limit) {
  uint64_t now = fake::now_us();
  uint64_t next = limit;
  if (!p.pending.empty()) next = std::min(next, p.pending.front().at_us);
  next = std::min(next, p.unplugged_at);
  for (const TimedBits* t : {&p.modem, &p.line})
    if (!t->changes.empty()) next = std::min(next, t->changes.front().at_us);
  if (auto key = fake::next_key_time()) next = std::min(next, std::max(*key, now));
  return std::max(next, now);
}

void record_control(int port, fake::ControlLine line, bool on) {
  if (FakePort* p = port_at(port)) p->control_events.push_back({line, on, fake::now_us()});
}

}  // namespace

namespace fake {

void set_present_ports(const std::array<bool, plat::SERIAL_PORTS>& present) { serial().present = present; }

void serial_arrive(int port, uint64_t at_us, std::string_view bytes, uint64_t gap_us) {
  schedule_text(checked_port(port), at_us, bytes, gap_us);
}

void serial_arrive_word(int port, uint64_t at_us, uint16_t word) { schedule(checked_port(port), at_us, word); }

void serial_add_rule(int port, const SerialRule& rule) {
  FakePort& p = checked_port(port);
  p.rules.push_back(RuleState{rule, p.sent.size(), 0});
}

void serial_set_modem(int port, uint16_t modem_bits) { set_bits(checked_port(port).modem, modem_bits & MODEM_BITS); }

void serial_modem_at(int port, uint64_t at_us, uint16_t modem_bits) {
  bits_at(checked_port(port).modem, at_us, modem_bits & MODEM_BITS);
}

void serial_set_line(int port, uint16_t line_bits) { set_bits(checked_port(port).line, line_bits & SERIAL_LINE_BITS); }

void serial_line_at(int port, uint64_t at_us, uint16_t line_bits) {
  bits_at(checked_port(port).line, at_us, line_bits & SERIAL_LINE_BITS);
}

void serial_set_port_info(int port, plat::PortState state, std::string_view device, std::string_view reason) {
  FakePort& p = checked_port(port);
  p.info_set = true;
  p.info.state = state;
  copy_text(p.info.device, device);
  copy_text(p.info.reason, reason);
}

void serial_set_port_holder(int port, std::string_view holder, std::string_view group) {
  FakePort& p = checked_port(port);
  copy_text(p.info.holder, holder);
  copy_text(p.info.group, group);
}

void serial_driver_sets(int port, uint8_t init_byte, const plat::LineSettings& given) {
  checked_port(port).driver_lines.emplace_back(init_byte, given);
}

void serial_set_no_wire(int port) { checked_port(port).no_wire = true; }

void serial_set_search_passes_over(int port, std::string_view reason) {
  FakePort& p = checked_port(port);
  p.passed_over = true;
  p.pass_reason = reason;
}

std::string serial_configured_device(int port) { return checked_port(port).configured; }

void serial_pace_transmitter(int port, bool on) { checked_port(port).paced = on; }

uint64_t serial_char_time_us(int port) {
  const FakePort& p = checked_port(port);
  return p.paced ? p.char_us : 0;
}

void serial_unplug_at(int port, uint64_t at_us) {
  FakePort& p = checked_port(port);
  p.unplugged_at = std::min(p.unplugged_at, at_us);
}

const std::vector<SerialSent>& serial_sent(int port) { return checked_port(port).sent; }

std::string serial_sent_text(int port) {
  std::string text;
  for (const auto& s : checked_port(port).sent) text += static_cast<char>(s.byte);
  return text;
}

const std::vector<SerialInit>& serial_inits(int port) { return checked_port(port).inits; }
const std::vector<ControlEvent>& serial_control_events(int port) { return checked_port(port).control_events; }
const std::vector<uint64_t>& serial_closes(int port) { return checked_port(port).closes; }
bool serial_side_by_side_on() { return serial().side_by_side; }
std::size_t serial_untaken(int port) { return checked_port(port).pending.size(); }
unsigned serial_lost_calls(int port) { return checked_port(port).lost_calls; }
unsigned serial_wait_calls() { return serial().wait_calls; }
unsigned serial_status_calls() { return serial().status_calls; }

}  // namespace fake

namespace plat {

void serial_close_and_find_ports() {}

void serial_side_by_side(bool on) { serial().side_by_side = on; }

void serial_close_port(int port) {
  if (FakePort* p = port_at(port)) p->closes.push_back(fake::now_us());
}

bool serial_port_present(int port) {
  FakePort* p = port_at(port);
  return p && serial().present[static_cast<std::size_t>(port)];
}

uint16_t serial_init(int port, uint8_t init_byte) {
  FakePort* p = port_at(port);
  if (!p) return SERIAL_TIMEOUT;
  if (line_lost(*p)) {
    ++p->lost_calls;
    return SERIAL_TIMEOUT;  // as a device that is gone refuses its settings
  }
  p->init_byte = init_byte;
  p->char_us = char_time_us(init_byte);
  p->inits.push_back({init_byte, fake::now_us()});
  p->asked = init_line_settings(init_byte);
  p->given = p->asked;
  for (const auto& [asked_byte, given] : p->driver_lines)
    if (asked_byte == init_byte) p->given = given;
  p->line_refused = !line_as_asked(p->asked, p->given, p->no_wire);
  return p->line_refused ? static_cast<uint16_t>(status_now(*p) | SERIAL_TIMEOUT) : status_now(*p);
}

uint16_t serial_send(int port, uint8_t ch) {
  FakePort* p = port_at(port);
  if (!p) return SERIAL_TIMEOUT;
  if (line_lost(*p)) {
    ++p->lost_calls;
    return static_cast<uint16_t>(status_now(*p) | SERIAL_TIMEOUT);
  }
  if (p->paced && p->char_us > 0) {
    // After a wait that a key cut short, the character follows the one
    // still going out.
    uint64_t start = std::max(fake::now_us(), p->tx_free_at);
    p->sent.push_back({ch, start});
    p->tx_free_at = start + p->char_us;
    bool gone = wait_for_transmitter(p->tx_free_at);
    fire_rules(*p);
    uint16_t word = status_now(*p);
    return gone ? word : static_cast<uint16_t>(word & ~fake::SERIAL_LINE_IDLE);
  }
  p->sent.push_back({ch, fake::now_us()});
  fire_rules(*p);
  return status_now(*p);
}

uint16_t serial_receive(int port) {
  FakePort* p = port_at(port);
  if (!p || !char_due(*p)) return SERIAL_TIMEOUT;
  uint16_t word = p->pending.front().word;
  p->pending.erase(p->pending.begin());
  return word;
}

uint16_t serial_status(int port) {
  ++serial().status_calls;
  watch_for_runaway();
  FakePort* p = port_at(port);
  if (!p) return SERIAL_TIMEOUT;
  uint16_t word = status_now(*p);
  if (char_due(*p)) word |= SERIAL_DATA_READY;
  return word;
}

void serial_set_configured_device(int port, const char* path) {
  if (FakePort* p = port_at(port)) p->configured = path ? path : "";
}

PortInfo serial_port_info(int port) {
  FakePort* p = port_at(port);
  if (!p) {
    PortInfo none{};
    none.state = PortState::no_device;
    return none;
  }
  PortInfo info = p->info;
  if (!p->info_set)
    info.state = serial().present[static_cast<std::size_t>(port)] ? PortState::present : PortState::no_device;
  if (p->passed_over) {
    info.search_passes_over = true;
    copy_text(info.reason, p->pass_reason);
  }
  info.no_wire = p->no_wire;
  info.line_refused = p->line_refused;
  info.asked = p->asked;
  info.given = p->given;
  return info;
}

bool serial_line_lost(int port) {
  FakePort* p = port_at(port);
  return p && line_lost(*p);
}

void serial_set_dtr(int port, bool on) { record_control(port, fake::ControlLine::dtr, on); }

// Moves the clock in whole passes up to the next event on any of the
// ports (or a key), so that whatever the event brings is there when the
// wait returns.
unsigned serial_idle_wait(int port, unsigned max_passes) { return serial_idle_wait_any(&port, 1, max_passes); }

unsigned serial_idle_wait_any(const int* ports, int count, unsigned max_passes) {
  ++serial().wait_calls;
  watch_for_runaway();
  if (max_passes == 0) max_passes = 1;
  uint64_t now = fake::now_us();
  uint64_t limit = now + uint64_t{max_passes} * IDLE_PASS_US;
  uint64_t event = limit;
  bool at_once = false;
  bool any_port = false;
  for (int i = 0; i < count; ++i) {
    FakePort* p = port_at(ports[i]);
    if (!p) continue;
    any_port = true;
    at_once = at_once || char_due(*p) || line_lost(*p);
    event = std::min(event, next_event(*p, limit));
  }
  // An absent port is waited on for the whole wait, as a line with nothing,
  // keys or not; a wait on no line at all ends at the next key.
  const bool hears_keys = any_port || count == 0;
  if (auto key = fake::next_key_time(); key && count == 0) event = std::min(event, std::max(*key, now));
  unsigned passes = max_passes;
  if (at_once || (hears_keys && key_waiting())) {
    passes = 1;
  } else {
    uint64_t until = (event - now + IDLE_PASS_US - 1) / IDLE_PASS_US;
    passes = static_cast<unsigned>(std::clamp<uint64_t>(until, 1, max_passes));
  }
  fake::advance_us(uint64_t{passes} * IDLE_PASS_US);
  return passes;
}

}  // namespace plat
