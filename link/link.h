// The serial link to the instrument: one command and its reply at a time
// (link_exchange), one port made ready and its baud rate found (link_open),
// and the whole connect from the tool's settings entry (link_connect).
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "link/link_help.h"
#include "platform/process.h"
#include "platform/serial.h"

// A reply of up to MAX_REPLY characters and its NUL; a command text lives in
// a buffer of the same size.
constexpr std::size_t REPLY_SIZE = 2078;
constexpr std::size_t MAX_REPLY = REPLY_SIZE - 1;
constexpr std::size_t COMMAND_SIZE = REPLY_SIZE;
using ReplyBuffer = std::array<char, REPLY_SIZE>;

// Quiet passes in a row, once the command is out, that end an exchange
// before the first character of a reply: the instrument's answer time.
constexpr uint32_t IDLE_LIMIT = 5000;
// After a reply's first character, a quiet line ends it once it outlasts
// QUIET_CHARS character times at the rate in use and a USB adapter's
// latency on top (an FTDI adapter holds what it received up to 16 ms, and
// a system can take as long again to hand it on).
constexpr int64_t QUIET_CHARS = 3;
constexpr int64_t ADAPTER_LATENCY_MS = 40;
// A character sent every SEND_PACE_MS at the most, from the start of the
// one before (or from the start of sending, or from the XON that let it go
// on): the pause runs while the character before is on the line, and a
// slow line paces the sending by itself.
constexpr unsigned SEND_PACE_MS = 3;
constexpr unsigned SEND_PACE_US = SEND_PACE_MS * plat::US_PER_MS;
constexpr unsigned DTR_DROP_MS = 1;
constexpr unsigned SETTLE_MS = 250;    // after the first initialisation
constexpr unsigned MODEM_WAIT_MS = 1;  // between polls while DSR or CTS is off

// The instrument's handshake: DSR and CTS both on, before a port is tried
// and before every character sent.
constexpr uint16_t HANDSHAKE_LINES = plat::SERIAL_DSR | plat::SERIAL_CTS;

// ";" ends a command and a reply.
constexpr uint16_t CHAR_END = 0x3B;

// 8 data bits, no parity, 1 stop bit; the baud field is 0 (110 baud) until a
// rate from the baud table is put in.
constexpr uint8_t LINK_INIT_BYTE = plat::INIT_EIGHT_BITS | plat::INIT_PARITY_NONE;

// The option bits the link reads from the tool's option word,
// OPT_INVALID_WARNING and OPT_KEEP_DTR, come from its letters' table.

// Results of link_exchange.
constexpr int16_t EXCHANGE_CLEAN = 0;
constexpr int16_t EXCHANGE_INVALID = 2;

// Link statuses, the result of link_open.
constexpr int16_t LINK_READY = 0;
constexpr int16_t LINK_NO_HANDSHAKE = 1;
constexpr int16_t LINK_INVALID = 2;
constexpr int16_t LINK_EMPTY = 3;
constexpr int16_t LINK_NOT_READY = 4;
// The port's driver set another line than a baud candidate asks for (an
// adapter that cannot set that rate): the port cannot be used as asked.
constexpr int16_t LINK_LINE_REFUSED = 5;
// The line talked on without pause for longer than the longest reply: the
// port holds some other device (a GPS receiver, a modem) and no instrument.
constexpr int16_t LINK_TALKS = 6;

// Port choice or baud choice meaning "try them all".
constexpr int CHOICE_AUTO = -1;
constexpr const char* AUTO_VALUE = "AUTO";

constexpr std::size_t NAME_SIZE = 5;  // names of at most 4 characters

struct BaudEntry {
  std::array<char, NAME_SIZE> name;
  uint8_t code;  // the baud field of the initialisation byte
};
constexpr int BAUD_ENTRIES = 4;
using BaudTable = std::array<BaudEntry, BAUD_ENTRIES>;

using PortName = std::array<char, NAME_SIZE>;
struct PortSlot {
  bool present;
  PortName name;
};
using PortTable = std::array<PortSlot, plat::SERIAL_PORTS>;

BaudTable build_baud_table();
// "COM1" to "COM4".
PortName port_name(int slot);
// Reads the UTILCOM1= to UTILCOM4= lines of the settings file and hands each
// device (or that there is none) to the serial service, before the ports
// are looked at: a device path does not fit the 4-character value slots, so
// the whole rest of the line is the value, and an empty one means the port
// is absent, as an empty UTILCOMn variable does.
void load_port_devices();
// The port devices loaded, every port closed and looked for again, and
// which of them are present now.
PortTable build_port_table();

// True when a device path of the run's own choosing (the trace, a printer
// port's file) names one of the run's own files: an input, the output (also
// by its place while it is not there yet), the new file the output is being
// written to, or the settings file. Writing there would change that file.
bool names_file_of_run(const char* path);

// The keyboard poll of a tool at work on a port: true when a key was
// waiting and it was ESC; any other waiting key is read and thrown away.
bool escape_pressed();

// Initialises the port (serial service 0) and keeps its line for the
// windows of the exchanges on it; returns the status word.
uint16_t link_set_line(int port, uint8_t init_byte);
// Every port as not yet set: they have been closed.
void link_forget_lines();

// The windows of an exchange on a port at the line it was last set to (the
// slowest rate of the baud table before it was set to one): the quiet
// passes that end it before the reply's first character and after it, and
// its bound, from the moment the command is out: the longest reply the
// buffer holds, at that rate, after the wait for the first character. A
// line that talks on for longer has no end of its own.
struct ReplyWindow {
  uint32_t first_passes;
  uint32_t quiet_passes;
  uint64_t bound_ms;
};
ReplyWindow reply_window(int port);

// How an exchange ended.
enum class ExchangeEnd { semicolon, quiet, bound };

// What the progress line of an exchange counts, when the error stream is a
// terminal: nothing, the reply as it comes in, or the command as it goes out.
enum class ProgressOf { nothing, reply, command };

// Sends command (NUL-terminated, may be empty) and collects the reply, both
// interleaved in one polling loop. Returns EXCHANGE_INVALID when an invalid
// character came in (or a character that no longer fitted the reply). A
// line that is lost meanwhile ends the program at once (E_CONNECTION_LOST).
// How it ended goes to end, if given.
int16_t link_exchange(const char* command, ReplyBuffer& reply, int port, ProgressOf shown = ProgressOf::nothing,
                      ExchangeEnd* end = nullptr);

// How the instrument answered the READY query at one baud rate.
enum class Answer { none, ready, garbled, invalid };
struct BaudTry {
  int baud;  // index into the baud table
  Answer answer;
};
// What link_open found on its port, for the report of a failed connect.
struct OpenAttempt {
  uint16_t modem = 0;  // modem status when the handshake lines were checked
  int tries = 0;
  std::array<BaudTry, BAUD_ENTRIES> tried{};
};

// Prepares one port with LINK_INIT_BYTE and finds a rate of the baud table
// (baud_choice, or each in turn for CHOICE_AUTO) at which the instrument
// answers READY; returns a link status. What was found goes to attempt, if
// given. A candidate whose line the driver will not set ends the search on
// that port (LINK_LINE_REFUSED); the first initialisation, at whose rate
// nothing is sent, may be refused.
int16_t link_open(int port, uint16_t options, int baud_choice, OpenAttempt* attempt = nullptr);

// A text built around a settings value: before, the value, after.
struct ValueText {
  std::string_view before;
  std::string_view after;
};

// What the port value naming no present port leads to.
enum class PortReport {
  message_exit_1,  // the text on the output stream, exit status 1
  fatal_error,     // fatal_error(port_error, the text)
};

// The tool's own reports, handed to link_connect.
struct LinkReports {
  std::string_view invalid_warning;  // printed with -d
  PortReport port_report;
  int16_t port_error;  // with PortReport::fatal_error
  ValueText port_text;
  ValueText baud_detail;  // detail of the error for a baud value without a rate
};

// Longest text built from a ValueText and a value of one slot.
constexpr std::size_t REPORT_SIZE = 160;

// Finds the instrument from the tool's settings entry and returns its port,
// initialised and ready for link_exchange; ends the program on any failure.
int link_connect(const char* key, uint16_t options, const LinkReports& reports);
// The same from a port value and a baud value given as a settings entry
// would hold them (AUTO, COM1 to COM4; AUTO, 300, 1200, 2400, 9600).
int link_connect_to(const char* port_value, const char* baud_value, uint16_t options, const LinkReports& reports);

// The question a transfer asks wherever it polls the keyboard for ESC: a
// caller with no console of its own (the Python module) answers whether its
// user asked the transfer to stop, and the transfer then ends as ESC ends
// it. nullptr: the keyboard's ESC.
using StopCheck = bool (*)();
void link_set_stop_check(StopCheck check);
