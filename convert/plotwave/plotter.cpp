// Sending a finished plot to the plotter on LPT1, LPT2, COM1 or COM2, as the
// PLOTTER= entry of the settings file names it.
#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "convert/plotwave/plotwave.h"
#include "driver/errors.h"
#include "link/link.h"
#include "link/link_report.h"
#include "platform/bounded_text.h"
#include "platform/printer.h"
#include "platform/process.h"
#include "platform/serial.h"
#include "settings/settings.h"

namespace {

// Port codes of the PLOTTER= entry: 0 LPT1, 1 LPT2, 2 COM1, 3 COM2; the
// printer ports come first.
constexpr int PLOTTER_LPT1 = 0;
constexpr int PLOTTER_COM1 = 2;
constexpr std::array<const char*, plat::PRINTER_PORTS> PRINTER_PORT_NAMES = {"LPT1", "LPT2"};

struct PlotterSetup {
  int port;
  int baud_code;  // 0 to 7: 110 to 9600 baud; any other: 9600
  int parity;     // 0 none, 1 even, 2 odd
  int data_bits;  // 7 or 8
  int stop_bits;  // 1 or 2
};

constexpr int PLOTTER_FIELDS = 5;

constexpr unsigned FALLBACK_BAUD = 9600;
// The parity codes of the plotter entry: none, even, odd.
constexpr std::array<uint8_t, 3> PARITY_FIELDS = {plat::INIT_PARITY_NONE, plat::INIT_PARITY_EVEN,
                                                  plat::INIT_PARITY_ODD};
constexpr int SERIAL_PLOTTER_PORTS = 2;  // COM1 and COM2

constexpr uint16_t SERIAL_MODEM_READY = plat::SERIAL_CTS | plat::SERIAL_DSR;

// Conditions that hold back the next character to the printer.
constexpr uint8_t PRINTER_HOLD = plat::PRINTER_PAPER_OUT | plat::PRINTER_IO_ERROR | plat::PRINTER_TIMEOUT;
// Pause between status polls of a printer that holds back.
constexpr unsigned PRINTER_POLL_MS = 1;
// Longest single wait on a serial plotter that holds back.
constexpr unsigned COM_WAIT_PASSES = 100;

// The plot file is read back in pieces of at most this many characters.
constexpr std::size_t PLOT_PIECE = 79;
constexpr std::size_t PLOT_PIECE_SIZE = PLOT_PIECE + 1;
// Pieces go to a printer port gathered into blocks of up to this many
// characters, each a write (one transfer on a USB printer).
constexpr std::size_t PRINTER_BLOCK = 1024;

// The serial plotter in use, from com_open to the end of the plot.
int com_port = 0;
bool com_xon = true;

// The baud rate a baud code stands for.
unsigned plotter_baud_rate(int baud_code);
// Initialises serial port `port` and returns its status word, or 0 without
// touching the port when a setting is not one that works.
uint16_t com_open(int port, unsigned baud, int parity, int stop_bits, int data_bits);

void abort_on_escape() {
  if (escape_pressed()) fatal_error(E_USER_ABORT, "");
}

// A serial plotter whose line has gone (unplugged, the far end closed)
// takes nothing more: the plot would otherwise pass for sent.
void check_com_line() {
  if (plat::serial_line_lost(com_port)) fatal_error(E_SERIAL_TIMEOUT, "");
}

// A line that the port's driver would not set as the entry asks is a
// setting that does not work, reported with the port's line that says what
// the driver set instead.
void check_serial_port(const PlotterSetup& setup) {
  const int port = setup.port - PLOTTER_COM1;
  uint16_t word = com_open(port, plotter_baud_rate(setup.baud_code), setup.parity, setup.stop_bits, setup.data_bits);
  if ((word & plat::SERIAL_TIMEOUT) && plat::serial_port_info(port).line_refused) {
    PortProbe probe;
    probe.slot = port;
    probe.name = port_name(port);
    probe.opened = true;
    probe.status = LINK_LINE_REFUSED;
    fatal_error_with_lines(E_SERIAL_NOT_READY, "", port_report_line(probe, build_baud_table()).data());
  }
  if (!(word & SERIAL_MODEM_READY)) fatal_error(E_SERIAL_NOT_READY, "");
  if (word & plat::SERIAL_TIMEOUT) fatal_error(E_SERIAL_TIMEOUT, "");
}

// A printer port that names a file to plot into never names a file the
// plot was drawn from, the plot itself or the settings file: printing
// truncates it first.
// A device whose name is too long for the system to open is refused by
// name rather than cut into another.
void check_printer_device(int port) {
  const char* device = plat::printer_device(port);
  if (!plat::device_path_fits(device)) {
    const std::string line = std::string(PRINTER_PORT_NAMES[static_cast<std::size_t>(port)]) + " " + device + ": " +
                             plat::DEVICE_NAME_TOO_LONG + "\n";
    fatal_error_with_lines(E_PRINTER_OFF_LINE, "", line);
  }
  if (names_file_of_run(device)) fatal_file_error(E_OUTPUT_OPEN, device, "one of the files of this run");
}

// What stands behind a printer port whose device did not open, as a line
// after the message; "" for one that opened.
std::string printer_open_line(int port) {
  const plat::PortInfo info = plat::printer_port_info(port);
  if (info.state == plat::PortState::present) return "";
  std::array<char, PORT_STATE_TEXT_SIZE> what{};
  describe_port_state(what.data(), what.size(), info, port, PRINTER_PORT_TEXTS);
  const std::string device = info.device.data();
  return std::string(PRINTER_PORT_NAMES[static_cast<std::size_t>(port)]) + (device.empty() ? "" : " ") + device + ": " +
         what.data() + "\n";
}

void check_printer_port(int port) {
  uint8_t status = plat::printer_status(port);
  if (!(status & plat::PRINTER_SELECTED)) fatal_error_with_lines(E_PRINTER_OFF_LINE, "", printer_open_line(port));
  if (status & plat::PRINTER_PAPER_OUT) fatal_error(E_PRINTER_NO_PAPER, "");
  if (status & plat::PRINTER_TIMEOUT) fatal_error(E_PARALLEL_TIMEOUT, "");
  if (status & plat::PRINTER_IO_ERROR) fatal_error(E_PARALLEL_ERROR, "");
}

}  // namespace

int slot_number(const SettingSlot& slot) { return static_cast<int>(std::strtol(slot.data(), nullptr, 10)); }

namespace {

// The PLOTTER= entry; ends the run with -57 when it cannot be read.
PlotterSetup read_plotter_setup() {
  SettingSlots slots;
  if (get_setting("PLOTTER=", slots, PLOTTER_FIELDS, PLOTTER_FIELDS) != SETTING_OK) fatal_error(E_PLOTTER_SETUP, "");
  return {slot_number(slots[0]), slot_number(slots[1]), slot_number(slots[2]), slot_number(slots[3]),
          slot_number(slots[4])};
}

unsigned plotter_baud_rate(int baud_code) {
  if (baud_code < 0 || baud_code >= static_cast<int>(plat::INIT_BAUD_RATES.size())) return FALLBACK_BAUD;
  return plat::INIT_BAUD_RATES[static_cast<std::size_t>(baud_code)];
}

uint16_t com_open(int port, unsigned baud, int parity, int stop_bits, int data_bits) {
  com_xon = true;
  com_port = port;
  const int baud_field = plat::init_baud_field(baud);
  bool usable = baud_field >= 0 && parity >= 0 && parity < static_cast<int>(PARITY_FIELDS.size()) &&
                (stop_bits == 1 || stop_bits == 2) && (data_bits == 7 || data_bits == 8) && port >= 0 &&
                port < SERIAL_PLOTTER_PORTS;
  if (!usable) return 0;
  load_port_devices();
  auto init = static_cast<uint8_t>(baud_field | PARITY_FIELDS[static_cast<std::size_t>(parity)] |
                                   (stop_bits == 2 ? plat::INIT_TWO_STOP_BITS : 0) |
                                   (data_bits == 8 ? plat::INIT_EIGHT_BITS : plat::INIT_SEVEN_BITS));
  return plat::serial_init(port, init);
}

// A printer whose device went away in the middle of the plot takes nothing
// more: the run ends as for a port without a device, with the line that
// says what became of it.
void check_printer_still_there(int printer_port, uint8_t status) {
  if (status & plat::PRINTER_SELECTED) return;
  if (plat::printer_port_info(printer_port).state == plat::PortState::present) return;
  fatal_error_with_lines(E_PRINTER_OFF_LINE, "", printer_open_line(printer_port));
}

// A port whose write failed for good takes nothing more: an error, with
// the port and the system's reason, before ESC is looked at, so that the
// plot never passes for sent or for given up.
void check_printer_write(int printer_port) {
  const char* reason = plat::printer_write_failure(printer_port);
  if (!reason) return;
  const std::string line = std::string(PRINTER_PORT_NAMES[static_cast<std::size_t>(printer_port)]) + " " +
                           plat::printer_device(printer_port) + ": " + reason + "\n";
  fatal_error_with_lines(E_PARALLEL_ERROR, "", line);
}

// Polls the printer port, and the keyboard after every poll, until its
// status shows none of the bits in hold; ESC ends the run.
void lpt_wait(int printer_port, uint8_t hold) {
  for (;;) {
    uint8_t status = plat::printer_status(printer_port);
    check_printer_write(printer_port);
    abort_on_escape();
    check_printer_still_there(printer_port, status);
    if (!(status & hold)) return;
    plat::delay_ms(PRINTER_POLL_MS);
  }
}

// A block of the plot to the plotter, in writes of what the port takes at
// once, each after waiting for the port: a USB printer takes a block in one
// transfer, where a byte at a time would cost a transfer and two status
// requests for every byte (and some printers put status data into what
// they print when asked too often).
void lpt_put(int printer_port, std::string_view block) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(block.data());
  std::size_t left = block.size();
  while (left > 0) {
    lpt_wait(printer_port, PRINTER_HOLD);
    std::size_t taken = 0;
    plat::printer_print(printer_port, bytes, left, taken);
    bytes += taken;
    left -= taken;
  }
}

// After the last character: the port reads as timed out until a character
// that the device has not taken yet has gone, which would otherwise be lost
// at the end of the run.
void lpt_finish(int printer_port) { lpt_wait(printer_port, plat::PRINTER_TIMEOUT); }

void com_put(uint8_t ch) {
  for (;;) {
    uint16_t word = plat::serial_status(com_port);
    abort_on_escape();
    check_com_line();
    if (word & plat::SERIAL_DATA_READY) {
      auto received = static_cast<uint8_t>(plat::serial_receive(com_port));
      if (received == plat::XOFF) com_xon = false;
      if (received == plat::XON) com_xon = true;
    }
    if ((word & plat::SERIAL_TX_HOLDING_EMPTY) && (word & SERIAL_MODEM_READY) && com_xon) break;
    plat::serial_idle_wait(com_port, COM_WAIT_PASSES);
  }
  plat::serial_send(com_port, ch);
  check_com_line();
}

}  // namespace

// Checks the port, then sends the plot as the plotter reads it: text with
// LF line ends.
void plotwave_on_output_end(plat::TextFile* plot) {
  PlotterSetup setup = read_plotter_setup();
  bool serial = setup.port >= PLOTTER_COM1;
  // A negative port code names no port at all, like one above COM2.
  if (setup.port < PLOTTER_LPT1) fatal_error(E_SERIAL_NOT_READY, "");
  if (serial) {
    check_serial_port(setup);
  } else {
    check_printer_device(setup.port);
    check_printer_port(setup.port);
  }

  plat::out_write("Plotting...(ESC to abort)");
  plat::out_flush();
  plat::text_rewind(plot);
  char piece[PLOT_PIECE_SIZE];
  BoundedText<PRINTER_BLOCK> block;
  while (read_piece(plot, piece, sizeof piece)) {
    if (serial) {
      for (const char* c = piece; *c != '\0'; ++c) com_put(static_cast<uint8_t>(*c));
      continue;
    }
    if (!block.fits(std::strlen(piece))) {
      lpt_put(setup.port, block.view());
      block.clear();
    }
    block.append(piece);
  }
  if (serial) return;
  lpt_put(setup.port, block.view());
  lpt_finish(setup.port);
}
