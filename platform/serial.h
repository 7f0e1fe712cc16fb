// The serial service: four ports numbered 0 to 3 (COM1 to COM4). The device of each is the one its environment variable
// (UTILCOM1 to UTILCOM4) names, else the one a settings line names (see
// serial_set_configured_device), else the next serial device found on the
// machine that no setting names; an empty value means the port is absent.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/device_path.h"

namespace plat {

constexpr int SERIAL_PORTS = 4;

// Bits of the serial service word: high byte line status, low byte modem
// status (status call) or the received character (receive call).
constexpr uint16_t SERIAL_TIMEOUT = 0x8000;
constexpr uint16_t SERIAL_TX_EMPTY = 0x4000;  // transmitter shift register empty
constexpr uint16_t SERIAL_TX_HOLDING_EMPTY = 0x2000;
constexpr uint16_t SERIAL_BREAK = 0x1000;
constexpr uint16_t SERIAL_FRAMING = 0x0800;
constexpr uint16_t SERIAL_PARITY = 0x0400;
constexpr uint16_t SERIAL_OVERRUN = 0x0200;
constexpr uint16_t SERIAL_DATA_READY = 0x0100;
constexpr uint16_t SERIAL_DCD = 0x0080;
constexpr uint16_t SERIAL_RI = 0x0040;
constexpr uint16_t SERIAL_DSR = 0x0020;
constexpr uint16_t SERIAL_CTS = 0x0010;
// The error bits of the line status: the character of the word came with a
// line error (a break comes as a NUL with the break bit).
constexpr uint16_t SERIAL_LINE_ERRORS = SERIAL_BREAK | SERIAL_FRAMING | SERIAL_PARITY | SERIAL_OVERRUN;

// The initialisation byte of service 0: baud code in bits 7 to 5, parity
// in bits 4 and 3, stop bits in bit 2, word length in bits 1 and 0.
constexpr int INIT_BAUD_SHIFT = 5;
constexpr uint8_t INIT_BAUD_BITS = 0xE0;
constexpr uint8_t INIT_PARITY_BITS = 0x18;
constexpr uint8_t INIT_PARITY_NONE = 0x00;
constexpr uint8_t INIT_PARITY_ODD = 0x08;
constexpr uint8_t INIT_PARITY_EVEN = 0x18;
constexpr uint8_t INIT_TWO_STOP_BITS = 0x04;
constexpr uint8_t INIT_WORD_BITS = 0x03;
constexpr uint8_t INIT_SEVEN_BITS = 0x02;
constexpr uint8_t INIT_EIGHT_BITS = 0x03;
// The line rate of each baud code, 0 to 7.
constexpr std::array<unsigned, 8> INIT_BAUD_RATES = {110, 150, 300, 600, 1200, 2400, 4800, 9600};

// The baud field of a rate, or -1 for a rate that has no code.
constexpr int init_baud_field(unsigned rate) {
  for (std::size_t code = 0; code < INIT_BAUD_RATES.size(); ++code)
    if (INIT_BAUD_RATES[code] == rate) return static_cast<int>(code << INIT_BAUD_SHIFT);
  return -1;
}

// A line as a driver holds it: the rate in baud (0 for a rate this system
// has no number for), the data bits, the parity ('N' none, 'O' odd, 'E'
// even, 'M' mark, 'S' space) and the stop bits.
struct LineSettings {
  unsigned rate;
  unsigned data_bits;
  char parity;
  unsigned stop_bits;
};
constexpr bool operator==(const LineSettings& a, const LineSettings& b) {
  return a.rate == b.rate && a.data_bits == b.data_bits && a.parity == b.parity && a.stop_bits == b.stop_bits;
}

// The line an initialisation byte asks for.
constexpr LineSettings init_line_settings(uint8_t init_byte) {
  constexpr unsigned DATA_BITS[4] = {5, 6, 7, 8};
  const uint8_t parity = init_byte & INIT_PARITY_BITS;
  return {INIT_BAUD_RATES[init_byte >> INIT_BAUD_SHIFT], DATA_BITS[init_byte & INIT_WORD_BITS],
          parity == INIT_PARITY_ODD    ? 'O'
          : parity == INIT_PARITY_EVEN ? 'E'
                                       : 'N',
          (init_byte & INIT_TWO_STOP_BITS) ? 2u : 1u};
}

// The line time of one character in microseconds, rounded up: the start
// bit, the data bits, the parity bit if any and the stop bits, at the rate
// of the initialisation byte. The backends pace by it, the link sizes its
// reply windows by it.
constexpr int64_t init_char_time_us(uint8_t init_byte) {
  constexpr int64_t US_PER_SECOND = 1000000;
  const LineSettings line = init_line_settings(init_byte);
  const unsigned bits = 1 + line.data_bits + (line.parity != 'N' ? 1u : 0u) + line.stop_bits;
  return (static_cast<int64_t>(bits) * US_PER_SECOND + line.rate - 1) / line.rate;
}

// Software flow control: the peer sends XOFF to hold the sender, XON to let
// it go on. The service passes both through like any other character.
constexpr uint8_t XON = 0x11;   // DC1
constexpr uint8_t XOFF = 0x13;  // DC3

// Closes every port and looks for the devices of all four again: a port is
// present when its device opens as a terminal (and is not the system
// console). Nothing is opened on the way.
void serial_close_and_find_ports();
// Side by side (on), a port opened leaves the others open, each with its
// own lock, and each is closed by serial_close_port: the AUTO search
// probes several ports at once. Off, as at the start, opening a port
// closes whichever other port was open.
void serial_side_by_side(bool on);
// Closes the port's device if it is open; its next use opens it anew.
void serial_close_port(int port);
// True when the port is present as serial_port_info tells it.
bool serial_port_present(int port);

// The device that the settings file names for a port (its UTILCOMn= line),
// taken where the port's environment variable is not set; nullptr forgets
// it. The next serial_close_and_find_ports takes it into account.
void serial_set_configured_device(int port, const char* path);

// What stands behind a port, for the link's diagnosis and its trace. A port
// is found without being opened; only the one being initialised is opened.
enum class PortState {
  present,            // a terminal device that can be opened
  no_device,          // no device named or found for this slot
  permission_denied,  // the device may not be opened by this user
  busy,               // another program holds it
  failed,             // it would not open or is no terminal: see reason
};
constexpr std::size_t REASON_MAX = 79;
constexpr std::size_t HOLDER_MAX = 191;
constexpr std::size_t GROUP_MAX = 31;
constexpr std::size_t ADAPTER_NOTE_MAX = 127;
struct PortInfo {
  DevicePath device;  // "" when no device is named or found; a name too long ends in NAME_CUT_MARK
  PortState state;
  std::array<char, REASON_MAX + 1> reason;  // the system's reason, "" when none
  // A busy port: the program that holds it where the system tells (a
  // process whose open files this user may see, or the process a UUCP lock
  // file names), as "ModemManager, process 812"; "" when it does not.
  std::array<char, HOLDER_MAX + 1> holder;
  // A port this user may not open: the group the device's file lets read
  // and write it ("dialout", "uucp"), "" when none does.
  std::array<char, GROUP_MAX + 1> group;
  // Known once the port's device has been opened.
  bool no_wire;       // a pseudo-terminal: its data bits, parity and stop bits mean nothing
  bool line_refused;  // the driver set another line than the last serial_init asked for
  // A USB modem device (Linux's cdc-acm, ttyACM*), whose DSR is only what
  // the device itself notifies: one that never does reports no modem
  // lines. With UTILNODSR=1 its DSR is taken as on.
  bool lines_by_notification;
  // The line was refused though the driver reports it as asked: the
  // adapter behind the driver the system names cannot make it.
  bool line_unmade;
  // With line_unmade, why; "" otherwise.
  std::array<char, ADAPTER_NOTE_MAX + 1> adapter_note;
  // What became of the driver's low-latency mode asked for the run, where
  // the driver holds back what comes in ("" where it does not).
  std::array<char, ADAPTER_NOTE_MAX + 1> latency_note;
  LineSettings asked;  // with line_refused: what that serial_init asked for
  LineSettings given;  // and what the driver set
  // A present port that the system found for the slot (no setting names
  // it) and whose open can block for seconds: a Bluetooth serial port,
  // which connects to its far device as it is opened. The AUTO search
  // passes over it, reason saying what it is; a port chosen by its name is
  // opened all the same.
  bool search_passes_over = false;
};
// What is known of the port now: after a failed serial_init, why it failed.
PortInfo serial_port_info(int port);

// Service 0: initialise from the initialisation byte (baud, parity, stop
// bits, word length); returns the status word. The line is read back as
// the driver set it: a rate, data bits, parity or stop bits other than
// asked (an adapter that cannot set them) add SERIAL_TIMEOUT, and
// serial_port_info then says what was asked and what the driver gave. On a
// device with no wire (no_wire) the rate alone is compared.
uint16_t serial_init(int port, uint8_t init_byte);
// Service 1: send one character. Returns once the character has left the
// line at the initialised rate (where the device can tell), or early when
// a key is waiting.
uint16_t serial_send(int port, uint8_t ch);
// Service 2: take one waiting character (low byte) with its line status:
// the error bits where it came with a line error, as far as the device can
// tell.
uint16_t serial_receive(int port);
// Service 3: line status and modem status.
uint16_t serial_status(int port);

// True once the port's line has gone for good: its device was unplugged,
// or the far end of a pseudo-terminal closed. The service word cannot say
// so (a gone line reads as a quiet one), hence this question of its own.
// Nothing comes in or goes out on a lost line again, and what was waiting
// on it is gone. An absent port is never lost.
bool serial_line_lost(int port);

// Raises (on) or drops the port's DTR line; opening a port raises it and
// RTS, which stays up. A device without modem lines (a pseudo-terminal)
// ignores it, and so does a port that is not present.
void serial_set_dtr(int port, bool on);

// Length of one idle pass of a polling loop (one status poll and one key
// test) on a quiet line.
constexpr unsigned IDLE_PASS_US = 100;

// Waits out at most max_passes idle passes in one wait on the line and the
// keyboard together: returns early when a character or a key is waiting,
// and when the line is lost (which the caller must take as the end of
// whatever it waits for, since every later wait returns at once too).
// Returns how many passes went by, at least 1.
unsigned serial_idle_wait(int port, unsigned max_passes);
// The same wait on count ports at once (side by side), and the keyboard:
// returns early once a character is waiting on any of them, or a key, or
// one of the lines is lost. With no port, a wait on the keyboard alone.
unsigned serial_idle_wait_any(const int* ports, int count, unsigned max_passes);

}  // namespace plat
