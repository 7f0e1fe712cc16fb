// The connect: the tool's settings entry gives the port and the baud rate
// (or AUTO), the candidate ports are opened in turn, and the outcome becomes
// a connected port, a warning or the end of the program.
#include "common/errors.h"
#include "common/link.h"
#include "common/paths.h"
#include "common/settings.h"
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

[[noreturn]] void report_port_not_present(const LinkReports& reports, const char* value) {
  ReportText text = value_text(reports.port_text, value);
  if (reports.port_report == PortReport::message_exit_1) {
    plat::out_write(text.data());
    plat::exit_process(1);
  }
  fatal_error(reports.port_error, text.data());
}

// The slot carrying the port's name (the last one, should several carry
// it). A slot without a usable port is never chosen, so "NONE" is reported
// like any other port that is not there.
int choose_port(const char* value, const PortTable& ports, const LinkReports& reports) {
  if (equal_ignoring_case(value, AUTO_VALUE)) return CHOICE_AUTO;
  int choice = -1;
  for (int slot = 0; slot < plat::SERIAL_PORTS; ++slot)
    if (ports[slot].base != 0 && equal_ignoring_case(value, ports[slot].name.data())) choice = slot;
  if (choice < 0) report_port_not_present(reports, value);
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
  const BaudTable bauds = build_baud_table();
  const PortTable ports = build_port_table();
  // The port value is judged before the baud value.
  const int port_choice = choose_port(port_value, ports, reports);
  const int baud_choice = choose_baud(baud_value, bauds, reports);

  const int first = port_choice == CHOICE_AUTO ? 0 : port_choice;
  const int last = port_choice == CHOICE_AUTO ? plat::SERIAL_PORTS - 1 : port_choice;
  int tried = -1;
  int16_t status = LINK_EMPTY;
  for (int slot = first; slot <= last; ++slot) {
    if (ports[slot].base == 0) continue;
    tried = slot;
    status = link_open(options, LINK_INIT_BYTE, baud_choice, slot, bauds, ports[slot].base);
    if (status == LINK_READY) break;
  }
  if (port_choice == CHOICE_AUTO && (tried < 0 || status != LINK_READY)) fatal_error(E_NO_INSTRUMENT, "");

  switch (status) {
    case LINK_NO_HANDSHAKE:
      fatal_error(E_HANDSHAKE, "");
    case LINK_INVALID:
      if (options & OPT_INVALID_WARNING) plat::out_write(reports.invalid_warning);
      break;
    case LINK_EMPTY:
      fatal_error(E_NO_RESPONSE, "");
    case LINK_NOT_READY:
      fatal_error(E_GARBLED, "");
    default:
      break;
  }
  return tried;
}
