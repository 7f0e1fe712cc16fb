// The lines that say why a port gave no instrument, and the note on a port
// field the link does not know.
#include "link/link_report.h"

#include <cstdio>
#include <cstring>

#include "driver/paths.h"
#include "link/line_text.h"
#include "link/link_trace.h"
#include "platform/files.h"
#include "platform/process.h"
#include "settings/settings.h"

// How the serial ports' and the printer ports' states are told: where a
// device is named, and what is said when the system names no group or no
// holder.
const PortStateTexts SERIAL_PORT_TEXTS = {plat::SERIAL_DEVICE_HEAD, true, "", ""};
const PortStateTexts PRINTER_PORT_TEXTS = {plat::PRINTER_DEVICE_HEAD, false, "lp", "a print spooler?"};

namespace {

constexpr std::size_t FIELD_MAX = SETTING_LINE_MAX;
constexpr char KNOWN_PORT_PREFIX[] = "COM";
constexpr char FIRST_PORT_DIGIT = '1';
constexpr char LAST_PORT_DIGIT = '0' + plat::SERIAL_PORTS;
constexpr std::size_t RATES_SIZE = 40;                             // "9600, 2400, 1200 or 300"
constexpr std::size_t NOTE_TEXT_SIZE = 512;                        // a note's text around what it names
constexpr std::size_t NOTE_SIZE = NOTE_TEXT_SIZE + 2 * FIELD_MAX;  // two copies of a whole field

struct Pending {
  std::array<char, NOTE_SIZE> field_note{};
  std::array<char, NOTE_SIZE> entry_note{};
};
Pending pending;

// A line the driver would not set as asked: what was asked and what the
// driver set instead, or why the adapter cannot make the line its driver
// took.
void describe_refused_line(char* out, std::size_t size, const plat::PortInfo& info) {
  if (info.line_unmade) {
    std::snprintf(out, size, "asked for %s at %s: %s", frame_text(info.asked).data(), rate_text(info.asked).data(),
                  info.adapter_note.data());
    return;
  }
  std::snprintf(out, size, "asked for %s at %s, the driver set %s at %s", frame_text(info.asked).data(),
                rate_text(info.asked).data(), frame_text(info.given).data(), rate_text(info.given).data());
}

// "9600, 2400 or 300": the rates at which the answer was as asked.
bool rates_with(char* out, std::size_t size, const OpenAttempt& a, Answer answer, const BaudTable& bauds) {
  int total = 0;
  for (int i = 0; i < a.tries; ++i) total += a.tried[static_cast<std::size_t>(i)].answer == answer;
  if (total == 0) return false;
  std::size_t length = 0;
  out[0] = '\0';
  int written = 0;
  for (int i = 0; i < a.tries; ++i) {
    const BaudTry& t = a.tried[static_cast<std::size_t>(i)];
    if (t.answer != answer) continue;
    const char* joint = written == 0 ? "" : written + 1 == total ? " or " : ", ";
    int n =
        std::snprintf(out + length, size - length, "%s%s", joint, bauds[static_cast<std::size_t>(t.baud)].name.data());
    if (n < 0 || static_cast<std::size_t>(n) >= size - length) break;
    length += static_cast<std::size_t>(n);
    ++written;
  }
  return true;
}

// What the answers at the rates tried add up to.
void describe_answers(char* out, std::size_t size, const PortProbe& probe, const BaudTable& bauds,
                      const plat::PortInfo& info) {
  if (probe.status == LINK_NO_HANDSHAKE) {
    const bool dsr = probe.attempt.modem & plat::SERIAL_DSR;
    const bool cts = probe.attempt.modem & plat::SERIAL_CTS;
    if (!dsr && info.lines_by_notification) {
      std::snprintf(out, size,
                    "no handshake: DSR off, CTS %s (a USB modem device that reports no modem lines: "
                    "to run it without the DSR check, set UTILNODSR=1)",
                    cts ? "on" : "off");
      return;
    }
    std::snprintf(out, size, "no handshake: DSR %s, CTS %s (check the cable)", dsr ? "on" : "off", cts ? "on" : "off");
    return;
  }
  struct Kind {
    Answer answer;
    const char* format;
  };
  constexpr Kind KINDS[] = {{Answer::garbled, "garbled reply at %s baud (check the baud rate)"},
                            {Answer::invalid, "READY with invalid characters at %s baud (check the cable)"},
                            {Answer::none, "no answer at %s baud"}};
  std::size_t length = 0;
  out[0] = '\0';
  for (const Kind& k : KINDS) {
    std::array<char, RATES_SIZE> rates{};
    if (!rates_with(rates.data(), rates.size(), probe.attempt, k.answer, bauds)) continue;
    int n = std::snprintf(out + length, size - length, length ? "; " : "");
    if (n > 0 && static_cast<std::size_t>(n) < size - length) length += static_cast<std::size_t>(n);
    n = std::snprintf(out + length, size - length, k.format, rates.data());
    if (n < 0 || static_cast<std::size_t>(n) >= size - length) return;
    length += static_cast<std::size_t>(n);
  }
  if (length == 0) std::snprintf(out, size, "no answer");
}

bool is_known_port(const char* value) {
  if (equal_ignoring_case(value, AUTO_VALUE)) return true;
  const std::size_t prefix = sizeof KNOWN_PORT_PREFIX - 1;
  if (std::strlen(value) != prefix + 1) return false;
  std::array<char, sizeof KNOWN_PORT_PREFIX> head{};
  std::memcpy(head.data(), value, prefix);
  return equal_ignoring_case(head.data(), KNOWN_PORT_PREFIX) && value[prefix] >= FIRST_PORT_DIGIT &&
         value[prefix] <= LAST_PORT_DIGIT;
}

// The first field of the entry as it stands in the file, however long: the
// value slots hold only four characters, which a device path outgrows.
bool raw_port_field(const char* key, std::array<char, FIELD_MAX + 1>& field) {
  SettingLine value{};
  const int16_t found = get_setting_line(key, value);
  if (found != SETTING_OK && found != SETTING_EMPTY) return false;
  std::size_t length = 0;
  for (const char* cursor = value.data(); *cursor && *cursor != ','; ++cursor)
    if (*cursor != ' ') field[length++] = *cursor;  // fits: the field is no longer than its line
  field[length] = '\0';
  return true;
}

}  // namespace

ReportLine port_report_line(const PortProbe& probe, const BaudTable& bauds) {
  const plat::PortInfo info = plat::serial_port_info(probe.slot);
  std::array<char, PORT_STATE_TEXT_SIZE> what{};
  if (!probe.opened || info.state != plat::PortState::present)
    describe_port_state(what.data(), what.size(), info, probe.slot, SERIAL_PORT_TEXTS);
  else if (probe.status == LINK_LINE_REFUSED)
    describe_refused_line(what.data(), what.size(), info);
  else if (probe.status == LINK_TALKS)
    std::snprintf(what.data(), what.size(), "talks without pause at every rate (another device?)");
  else
    describe_answers(what.data(), what.size(), probe, bauds, info);
  ReportLine line{};
  std::snprintf(line.data(), line.size(), "%s%s%s: %s\n", probe.name.data(), info.device[0] ? " " : "",
                info.device.data(), what.data());
  // A line cut short still ends as a line.
  if (std::strlen(line.data()) + 1 == line.size()) line[line.size() - 2] = '\n';
  return line;
}

ReportLines report_lines(const ConnectLog& log, const BaudTable& bauds) {
  ReportLines lines{};
  std::size_t length = 0;
  for (int i = 0; i < log.count; ++i) {
    const ReportLine line = port_report_line(log.ports[static_cast<std::size_t>(i)], bauds);
    const std::size_t n = std::strlen(line.data());
    std::memcpy(lines.data() + length, line.data(), n);  // each line fits: REPORT_LINE_SIZE apiece
    length += n;
  }
  return lines;
}

void check_port_field(const char* key) {
  std::array<char, FIELD_MAX + 1> field{};
  if (!raw_port_field(key, field) || field[0] == '\0' || is_known_port(field.data())) return;
  const std::size_t name_length = std::strlen(key) - 1;  // without its "="
  std::snprintf(pending.field_note.data(), pending.field_note.size(),
                "%.*s: the port \"%s\" is not AUTO or COM1 to COM4; to use that device, set UTILCOM1=%s (or put a "
                "UTILCOM1= line in the settings file) and name COM1\n",
                static_cast<int>(name_length), key, field.data(), field.data());
}

void note_unused_entry(const char* key, const char* too_long) {
  SettingLine value{};
  get_setting_line(key, value);
  std::snprintf(pending.entry_note.data(), pending.entry_note.size(),
                "%s%s: not used, since its field \"%s\" is longer than %zu characters; the port and the baud rate "
                "are searched, as for %s,%s\n",
                key, value.data(), too_long, SLOT_SIZE, AUTO_VALUE, AUTO_VALUE);
}

int link_run_end(int status) {
  trace_end(status);
  if (pending.field_note[0] != '\0')
    plat::err_write(pending.field_note.data());
  else if (pending.entry_note[0] != '\0')
    plat::err_write(pending.entry_note.data());
  if (trace_failed()) {
    std::array<char, NOTE_SIZE> note{};
    std::snprintf(note.data(), note.size(), "%s: the trace file %s could not be written\n", TRACE_ENV,
                  plat::get_env(TRACE_ENV) ? plat::get_env(TRACE_ENV) : "");
    plat::err_write(note.data());
  }
  pending = Pending{};
  return status;
}

void link_report_reset() {
  pending = Pending{};
  link_forget_lines();
  trace_reset();
}

void describe_port_state(char* out, std::size_t size, const plat::PortInfo& info, int slot,
                         const PortStateTexts& texts) {
  const int number = slot + 1;
  const char* group = info.group[0] ? info.group.data() : texts.default_group;
  const char* holder = info.holder[0] ? info.holder.data() : texts.default_holder;
  switch (info.state) {
    case plat::PortState::no_device:
      if (info.device[0] != '\0')
        std::snprintf(out, size, "no device (%s)", info.reason[0] ? info.reason.data() : "not found");
      else if (texts.named_in_settings_file)
        std::snprintf(out, size, "no device (set %s%d, or a %s%d= line in the settings file)", texts.variable, number,
                      texts.variable, number);
      else
        std::snprintf(out, size, "no device (set %s%d)", texts.variable, number);
      return;
    case plat::PortState::permission_denied:
      if (group[0] != '\0')
        std::snprintf(out, size, "permission denied (is the user in the %s group?)", group);
      else
        std::snprintf(out, size, "permission denied");
      return;
    case plat::PortState::busy:
      if (holder[0] != '\0')
        std::snprintf(out, size, "in use by another program (%s)", holder);
      else
        std::snprintf(out, size, "in use by another program");
      return;
    case plat::PortState::failed:
      std::snprintf(out, size, "%s", info.reason[0] ? info.reason.data() : "cannot be opened");
      return;
    case plat::PortState::present:
      if (info.search_passes_over)
        std::snprintf(out, size,
                      "passed over by the AUTO search: %s, which can take seconds to open; to use it, name COM%d "
                      "in the settings entry, or set UTILCOM%d",
                      info.reason.data(), number, number);
      else
        std::snprintf(out, size, "cannot be used as a serial port");
      return;
  }
}
