// Why a connect failed, one line per port that was probed, written on the
// error stream after the message that ends the program; and a settings
// entry whose port field names no port the link knows, noted at the end of
// the run.
#pragma once
#include <array>

#include "link/link.h"

// The connect's probe of one port: its slot, the name it goes by, and what
// link_open found there when it ran.
struct PortProbe {
  int slot = 0;
  std::array<char, NAME_SIZE> name{};
  bool opened = false;
  int16_t status = LINK_READY;
  OpenAttempt attempt;
};
struct ConnectLog {
  int count = 0;
  std::array<PortProbe, plat::SERIAL_PORTS> ports{};
};

// Longest line of the report: the port's name and what it says of the
// port, and the port's device, however long.
constexpr std::size_t REPORT_TEXT_SIZE = 320;
constexpr std::size_t REPORT_LINE_SIZE = REPORT_TEXT_SIZE + plat::DEVICE_PATH_MAX;
using ReportLine = std::array<char, REPORT_LINE_SIZE>;

using ReportLines = std::array<char, REPORT_LINE_SIZE * plat::SERIAL_PORTS>;

// How a kind of port's state is told: the variable that names its device
// (UTILCOM, UTILLPT), whether a line of the settings file may name it too,
// and what is said when the system names no group for a port this user may
// not open, or no holder for a busy one.
struct PortStateTexts {
  const char* variable;
  bool named_in_settings_file;
  const char* default_group;
  const char* default_holder;
};
extern const PortStateTexts SERIAL_PORT_TEXTS;
extern const PortStateTexts PRINTER_PORT_TEXTS;

// What a port's line says after its name and device.
constexpr std::size_t PORT_STATE_TEXT_SIZE = 256;

// What stands behind a port of slot (0 for the first) that could not be
// tried, or whose device went wrong while it was: "no device (...)",
// "permission denied (...)", "in use by another program (...)".
void describe_port_state(char* out, std::size_t size, const plat::PortInfo& info, int slot,
                         const PortStateTexts& texts);

// The line for one port, ending with a line end.
ReportLine port_report_line(const PortProbe& probe, const BaudTable& bauds);
// Every line of the log, in order.
ReportLines report_lines(const ConnectLog& log, const BaudTable& bauds);

// Looks at the port field of the entry under key ("PULLWAVE="): one that is
// neither AUTO nor COM1 to COM4 is noted for the end of the run.
void check_port_field(const char* key);

// An entry under key that was not used, as its field too_long does not fit
// a value slot: noted for the end of the run, unless its port field is
// noted already.
void note_unused_entry(const char* key, const char* too_long);

// The end of a run of a transfer tool: the trace gets the exit status and
// is written out, then what was noted for the end is written on the error
// stream. Returns status.
int link_run_end(int status);
// Forgets what was noted (each unit test is a run of its own).
void link_report_reset();
