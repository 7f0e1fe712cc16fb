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
