// The connect: the tool's settings entry gives the port and the baud rate
// (or AUTO), the candidate ports are opened in turn, and the outcome becomes
// a connected port, a warning or the end of the program.
#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "driver/errors.h"
#include "driver/paths.h"
#include "driver/tool.h"
#include "link/link.h"
#include "link/link_progress.h"
#include "link/link_report.h"
#include "link/link_steps.h"
#include "link/link_trace.h"
#include "platform/process.h"
#include "settings/settings.h"

namespace {

constexpr int SETTING_FIELDS = 2;  // port, baud rate
constexpr const char* PORT_AS_FILE_OF_RUN = "the instrument's port, and one of the files of this run";
constexpr const char* TRACE_OF_THE_PORT = "UTILTRACE names the instrument's port";

using ReportText = std::array<char, REPORT_SIZE>;

// The tool's text around a settings value (at most a slot long, so it fits).
ReportText value_text(const ValueText& text, const char* value) {
  ReportText out{};
  std::size_t length = 0;
  auto add = [&](std::string_view part) {
    for (char c : part)
      if (length + 1 < out.size()) out[length++] = c;
  };
  add(text.before);
  add(value);
  add(text.after);
  return out;
}

// The message of a failed connect, then why each port gave no instrument.
[[noreturn]] void fail_connect(int16_t code, const char* detail, const ConnectLog& log, const BaudTable& bauds) {
  fatal_error_with_lines(code, detail, report_lines(log, bauds).data());
}

// A value "COMn" whose port is not present is looked up on its own slot,
// so that the line says what stands behind it.
ConnectLog named_port_log(const char* value) {
  ConnectLog log;
  for (int slot = 0; slot < plat::SERIAL_PORTS; ++slot) {
    if (!equal_ignoring_case(value, port_name(slot).data())) continue;
    log.ports[0].slot = slot;
    log.ports[0].name = port_name(slot);
    log.count = 1;
  }
  return log;
}

// The tool's report of a port that is not there to be used, then what the
// log says of it.
[[noreturn]] void report_port_not_present(const LinkReports& reports, const char* value, const ConnectLog& log,
                                          const BaudTable& bauds) {
  ReportText text = value_text(reports.port_text, value);
  if (reports.port_report == PortReport::message_exit_1) {
    plat::out_write(text.data());
    plat::err_write(report_lines(log, bauds).data());
    plat::exit_process(1);
  }
  fail_connect(reports.port_error, text.data(), log, bauds);
}

// The slot of the port the value names, when that port is present.
int choose_port(const char* value, const PortTable& ports, const LinkReports& reports, const BaudTable& bauds) {
  if (equal_ignoring_case(value, AUTO_VALUE)) return CHOICE_AUTO;
  for (int slot = 0; slot < plat::SERIAL_PORTS; ++slot)
    if (ports[slot].present && equal_ignoring_case(value, ports[slot].name.data())) return slot;
  report_port_not_present(reports, value, named_port_log(value), bauds);
}

int choose_baud(const char* value, const BaudTable& bauds, const LinkReports& reports) {
  if (equal_ignoring_case(value, AUTO_VALUE)) return CHOICE_AUTO;
  int choice = -1;
  for (int i = 0; i < BAUD_ENTRIES; ++i)
    if (equal_ignoring_case(value, bauds[i].name.data())) choice = i;
  if (choice < 0) fatal_error(E_PLOTTER_SETUP, value_text(reports.baud_detail, value).data());
  return choice;
}

// The port and baud values of the tool's settings entry: AUTO for both
// when the entry is missing or does not hold both.
SettingSlots read_setting(const char* key) {
  SettingSlots slots{};
  SettingField too_long{};
  if (get_setting(key, slots, SETTING_FIELDS, SETTING_FIELDS, &too_long) != SETTING_OK) {
    if (too_long[0] != '\0') note_unused_entry(key, too_long.data());
    std::snprintf(slots[0].data(), slots[0].size(), "%s", AUTO_VALUE);
    std::snprintf(slots[1].data(), slots[1].size(), "%s", AUTO_VALUE);
  }
  return slots;
}

// A port whose device is one of the run's own files or its trace would
// carry the curve or the trace down the line to the instrument: refused
// before the port is opened.
void refuse_port_as_file(const char* device) {
  if (device[0] == '\0') return;
  if (is_file_of_run(device)) fatal_file_error(E_OUTPUT_OPEN, device, PORT_AS_FILE_OF_RUN);
  if (trace_names_port(device)) fatal_file_error(E_OUTPUT_OPEN, device, TRACE_OF_THE_PORT);
}

// The ports tried and how the last one answered.
struct PortSearch {
  ConnectLog log;
  int tried = -1;  // the last port opened; -1: none
  int16_t status = LINK_EMPTY;
};

// Writes down the slot in the log and tells whether it is to be opened:
// present, and not passed over by the AUTO search (a port whose open can
// block for seconds, PortInfo, is opened only when chosen by name).
bool begin_probe(PortSearch& search, int slot, int port_choice, const PortTable& ports) {
  PortProbe& probe = search.log.ports[static_cast<std::size_t>(search.log.count++)];
  probe.slot = slot;
  probe.name = ports[slot].name;
  if (!ports[slot].present) return false;
  const plat::PortInfo info = plat::serial_port_info(slot);
  refuse_port_as_file(info.device.data());
  trace_port(probe.name.data(), info.device.data());
  if (port_choice == CHOICE_AUTO && info.search_passes_over) {
    trace_passed_over(info.reason.data());
    return false;
  }
  search.tried = slot;
  probe.opened = true;
  return true;
}

// The chosen port.
PortSearch try_fixed_port(int port_choice, int baud_choice, uint16_t options, const PortTable& ports) {
  PortSearch search;
  if (begin_probe(search, port_choice, port_choice, ports)) {
    PortProbe& probe = search.log.ports[0];
    search.status = probe.status = link_open(port_choice, options, baud_choice, &probe.attempt);
  }
  return search;
}

constexpr uint32_t PASSES_PER_MS = plat::US_PER_MS / plat::IDLE_PASS_US;

// Where each slot of the AUTO search stands.
enum class Probe { not_begun, running, over };

struct SideBySide {
  PortSearch search;
  std::array<Probe, plat::SERIAL_PORTS> probe{};
  std::array<PortOpen, plat::SERIAL_PORTS> open{};
  std::array<OpenWait, plat::SERIAL_PORTS> wait{};
  int next = 0;  // the next slot to begin
};

PortProbe& probe_of(SideBySide& s, int slot) { return s.search.log.ports[static_cast<std::size_t>(slot)]; }

// A slot may begin once every lower one has failed at least its first
// rate: opening a port moves its DTR, and the ports after one that answers
// at once are left untouched, as the search one port after another leaves
// them.
bool may_begin(const SideBySide& s) {
  for (int slot = 0; slot < s.next; ++slot) {
    const auto k = static_cast<std::size_t>(slot);
    if (s.probe[k] == Probe::running && s.open[k].found.tries == 0) return false;
    if (s.probe[k] == Probe::over && s.search.log.ports[k].opened && s.open[k].status == LINK_READY) return false;
  }
  return true;
}

void go_on(SideBySide& s, int slot) {
  const auto k = static_cast<std::size_t>(slot);
  trace_back_to_port(probe_of(s, slot).name.data());
  s.wait[k] = port_open_go_on(s.open[k]);
  if (!s.wait[k].done()) return;
  s.probe[k] = Probe::over;
  PortProbe& probe = probe_of(s, slot);
  probe.status = s.open[k].status;
  probe.attempt = s.open[k].found;
  if (probe.status != LINK_READY) plat::serial_close_port(slot);
}

void begin_slots(SideBySide& s, uint16_t options, int baud_choice, const PortTable& ports) {
  while (s.next < plat::SERIAL_PORTS && may_begin(s)) {
    const int slot = s.next++;
    const auto k = static_cast<std::size_t>(slot);
    s.probe[k] = Probe::over;
    if (!begin_probe(s.search, slot, CHOICE_AUTO, ports)) continue;
    s.probe[k] = Probe::running;
    port_open_start(s.open[k], slot, options, baud_choice);
    go_on(s, slot);
  }
}

// The lowest slot that answered READY once every slot below it is over;
// -1 while that is not known yet, SERIAL_PORTS when no slot did.
int decided(const SideBySide& s) {
  for (int slot = 0; slot < plat::SERIAL_PORTS; ++slot) {
    const auto k = static_cast<std::size_t>(slot);
    if (s.probe[k] != Probe::over) return -1;
    if (s.search.log.ports[k].opened && s.open[k].status == LINK_READY) return slot;
  }
  return plat::SERIAL_PORTS;
}

// One wait over every running slot: on the lines of those in an exchange,
// up to the nearest end of a wait; then each goes on.
void wait_and_go_on(SideBySide& s) {
  int lines[plat::SERIAL_PORTS];
  int count = 0;
  uint32_t passes = UINT32_MAX;
  for (int slot = 0; slot < plat::SERIAL_PORTS; ++slot) {
    const auto k = static_cast<std::size_t>(slot);
    if (s.probe[k] != Probe::running) continue;
    if (s.wait[k].on_line) lines[count++] = slot;
    passes = std::min(passes, s.wait[k].on_line ? s.wait[k].passes : s.wait[k].settle_ms * PASSES_PER_MS);
  }
  const unsigned waited = plat::serial_idle_wait_any(lines, count, passes);
  link_check_keyboard();
  for (int slot = 0; slot < plat::SERIAL_PORTS; ++slot) {
    const auto k = static_cast<std::size_t>(slot);
    if (s.probe[k] != Probe::running) continue;
    port_open_waited(s.open[k], s.wait[k], waited);
    go_on(s, slot);
  }
}

// Every slot in turn for CHOICE_AUTO, side by side: each opened, settled,
// tried at its rates and closed as on its own, and the one taken that the
// search one port after another would take, the lowest that answers READY.
// What is still open above it is closed.
PortSearch try_every_port(int baud_choice, uint16_t options, const PortTable& ports) {
  SideBySide s;
  plat::serial_side_by_side(true);
  begin_slots(s, options, baud_choice, ports);
  int found = decided(s);
  while (found < 0) {
    wait_and_go_on(s);
    begin_slots(s, options, baud_choice, ports);
    found = decided(s);
  }
  plat::serial_side_by_side(false);
  if (found == plat::SERIAL_PORTS) {
    if (s.search.tried >= 0) s.search.status = probe_of(s, s.search.tried).status;
    return s.search;
  }
  for (int slot = found + 1; slot < s.next; ++slot)
    if (s.search.log.ports[static_cast<std::size_t>(slot)].opened) plat::serial_close_port(slot);
  s.search.log.count = found + 1;
  s.search.tried = found;
  s.search.status = LINK_READY;
  return s.search;
}

PortSearch try_ports(int port_choice, int baud_choice, uint16_t options, const PortTable& ports) {
  return port_choice == CHOICE_AUTO ? try_every_port(baud_choice, options, ports)
                                    : try_fixed_port(port_choice, baud_choice, options, ports);
}

// Ends the program for a search that found no instrument ready; an
// instrument that answered READY with invalid characters is warned of with
// -d and taken. A fixed port whose driver will not set the line is not
// available, as one that is not there: its line says why.
void fail_for_status(const PortSearch& search, int port_choice, const char* port_value, uint16_t options,
                     const LinkReports& reports, const BaudTable& bauds) {
  if (port_choice == CHOICE_AUTO && (search.tried < 0 || search.status != LINK_READY))
    fail_connect(E_NO_INSTRUMENT, "", search.log, bauds);
  switch (search.status) {
    case LINK_LINE_REFUSED:
      report_port_not_present(reports, port_value, search.log, bauds);
    case LINK_TALKS:
      fail_connect(E_NO_INSTRUMENT, "", search.log, bauds);
    case LINK_NO_HANDSHAKE:
      fail_connect(E_HANDSHAKE, "", search.log, bauds);
    case LINK_INVALID:
      if (options & OPT_INVALID_WARNING) plat::out_write(reports.invalid_warning);
      return;
    case LINK_EMPTY:
      fail_connect(E_NO_RESPONSE, "", search.log, bauds);
    case LINK_NOT_READY:
      fail_connect(E_GARBLED, "", search.log, bauds);
    default:
      return;
  }
}

}  // namespace

int link_connect(const char* key, uint16_t options, const LinkReports& reports) {
  const SettingSlots values = read_setting(key);
  check_port_field(key);
  return link_connect_to(values[0].data(), values[1].data(), options, reports);
}

int link_connect_to(const char* port_value, const char* baud_value, uint16_t options, const LinkReports& reports) {
  const BaudTable bauds = build_baud_table();
  const PortTable ports = build_port_table();
  // The port value is judged before the baud value.
  const int port_choice = choose_port(port_value, ports, reports, bauds);
  const int baud_choice = choose_baud(baud_value, bauds, reports);
  const PortSearch search = try_ports(port_choice, baud_choice, options, ports);
  fail_for_status(search, port_choice, port_value, options, reports, bauds);

  const OpenAttempt& found = search.log.ports[static_cast<std::size_t>(search.log.count - 1)].attempt;
  const int rate = found.tried[static_cast<std::size_t>(found.tries - 1)].baud;
  progress_port(ports[search.tried].name.data(), plat::serial_port_info(search.tried).device.data(),
                bauds[static_cast<std::size_t>(rate)].name.data());
  trace_event("connected");
  return search.tried;
}
