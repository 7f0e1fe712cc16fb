// The connect: the tool's settings entry gives the port and the baud rate
// (or AUTO), the candidate ports are opened in turn, and the outcome becomes
// a connected port, a warning or the end of the program.
#include <cstring>

#include "driver/errors.h"
#include "link/link.h"
#include "link/link_progress.h"
#include "link/link_report.h"
#include "link/link_trace.h"
#include "driver/paths.h"
#include "settings/settings.h"
#include "platform/streams.h"

namespace {

constexpr int SETTING_FIELDS = 2;  // port, baud rate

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

// The message of a failed connect as it always was, then why each port
// gave no instrument. fatal_error always ends the program by unwinding, so
// the lines are written on the way out, after its message.
[[noreturn]] void fail_connect(int16_t code, const char* detail, const ConnectLog& log, const BaudTable& bauds) {
  try {
    fatal_error(code, detail);
  } catch (const plat::ProcessEnd&) {
    report_ports(log, bauds);
    throw;
  }
}

// A value "COMn" that no present slot carries is looked up on its own
// slot, so that the line says what stands behind it.
ConnectLog named_port_log(const char* value) {
  ConnectLog log;
  for (int slot = 0; slot < plat::SERIAL_PORTS; ++slot) {
    const char name[NAME_SIZE] = {'C', 'O', 'M', static_cast<char>('1' + slot), '\0'};
    if (!equal_ignoring_case(value, name)) continue;
    log.ports[0].slot = slot;
    std::memcpy(log.ports[0].name.data(), name, NAME_SIZE);
    log.count = 1;
  }
  return log;
}

[[noreturn]] void report_port_not_present(const LinkReports& reports, const char* value, const BaudTable& bauds) {
  ReportText text = value_text(reports.port_text, value);
  const ConnectLog log = named_port_log(value);
  if (reports.port_report == PortReport::message_exit_1) {
    plat::out_write(text.data());
    report_ports(log, bauds);
    plat::exit_process(1);
  }
  fail_connect(reports.port_error, text.data(), log, bauds);
}

// The slot carrying the port's name (the last one, should several carry
// it). A slot without a usable port is never chosen, so "NONE" is reported
// like any other port that is not there.
int choose_port(const char* value, const PortTable& ports, const LinkReports& reports, const BaudTable& bauds) {
  if (equal_ignoring_case(value, AUTO_VALUE)) return CHOICE_AUTO;
  int choice = -1;
  for (int slot = 0; slot < plat::SERIAL_PORTS; ++slot)
    if (ports[slot].base != 0 && equal_ignoring_case(value, ports[slot].name.data())) choice = slot;
  if (choice < 0) report_port_not_present(reports, value, bauds);
  return choice;
}

int choose_baud(const char* value, const BaudTable& bauds, const LinkReports& reports) {
  if (equal_ignoring_case(value, AUTO_VALUE)) return CHOICE_AUTO;
  int choice = -1;
  for (int i = 0; i < BAUD_ENTRIES; ++i)
    if (equal_ignoring_case(value, bauds[i].name.data())) choice = i;
  if (choice < 0) fatal_error(E_PLOTTER_SETUP, value_text(reports.baud_detail, value).data());
  return choice;
}

}  // namespace

int link_connect(const char* key, uint16_t options, const LinkReports& reports) {
  SettingSlots slots;
  const char* port_value = AUTO_VALUE;
  const char* baud_value = AUTO_VALUE;
  if (get_setting(key, slots, SETTING_FIELDS, SETTING_FIELDS) == SETTING_OK) {
    port_value = slots[0].data();
    baud_value = slots[1].data();
  }
  check_port_field(key);
  const BaudTable bauds = build_baud_table();
  const PortTable ports = build_port_table();
  // The port value is judged before the baud value.
  const int port_choice = choose_port(port_value, ports, reports, bauds);
  const int baud_choice = choose_baud(baud_value, bauds, reports);

  const int first = port_choice == CHOICE_AUTO ? 0 : port_choice;
  const int last = port_choice == CHOICE_AUTO ? plat::SERIAL_PORTS - 1 : port_choice;
  int tried = -1;
  int16_t status = LINK_EMPTY;
  ConnectLog log;
  for (int slot = first; slot <= last; ++slot) {
    PortLook& look = log.ports[static_cast<std::size_t>(log.count++)];
    look.slot = slot;
    look.name = ports[slot].name;
    if (ports[slot].base == 0) {
      // Named by its slot, as the devices are.
      look.name = {'C', 'O', 'M', static_cast<char>('1' + slot), '\0'};
      continue;
    }
    trace_port(look.name.data(), plat::serial_port_info(slot).device.data());
    tried = slot;
    look.opened = true;
    status = look.status = link_open(options, LINK_INIT_BYTE, baud_choice, slot, bauds, ports[slot].base, &look.attempt);
    if (status == LINK_READY) break;
  }
  if (port_choice == CHOICE_AUTO && (tried < 0 || status != LINK_READY)) fail_connect(E_NO_INSTRUMENT, "", log, bauds);

  switch (status) {
    case LINK_NO_HANDSHAKE:
      fail_connect(E_HANDSHAKE, "", log, bauds);
    case LINK_INVALID:
      if (options & OPT_INVALID_WARNING) plat::out_write(reports.invalid_warning);
      break;
    case LINK_EMPTY:
      fail_connect(E_NO_RESPONSE, "", log, bauds);
    case LINK_NOT_READY:
      fail_connect(E_GARBLED, "", log, bauds);
    default:
      break;
  }
  const OpenAttempt& found = log.ports[static_cast<std::size_t>(log.count - 1)].attempt;
  const int rate = found.tried[static_cast<std::size_t>(found.tries - 1)].baud;
  progress_port(ports[tried].name.data(), plat::serial_port_info(tried).device.data(),
                bauds[static_cast<std::size_t>(rate)].name.data());
  trace_event("connected");
  return tried;
}
