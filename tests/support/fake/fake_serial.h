// Control of the fake serial ports: the port table, a scripted instrument on
// each port, modem lines, and the traffic recorded with fake timestamps.
//
// Time is the fake clock of fake.h. A character becomes waiting once the
// clock reaches its arrival time; plat::serial_idle_wait moves the clock in
// whole idle passes up to the next scripted event (a character, a change of
// the modem lines, a key, the line's loss), so a wait never runs past what
// it should see.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/serial.h"

namespace fake {

// Which ports plat::serial_port_present finds; none after reset.
void set_present_ports(const std::array<bool, plat::SERIAL_PORTS>& present);

// What plat::serial_port_info reports for a port from now on. Unless set, a
// port set present is present and any other has no device,
// with no device path and no reason.
void serial_set_port_info(int port, plat::PortState state, std::string_view device, std::string_view reason = "");
// What the system tells of a port set busy or permission denied above: the
// program that holds it (PortInfo::holder) and the group that may open it
// (PortInfo::group).
void serial_set_port_holder(int port, std::string_view holder, std::string_view group);
// The line the port's driver sets when plat::serial_init asks for
// init_byte (unless scripted, the line asked for): one that differs is
// refused, as serial.h tells.
void serial_driver_sets(int port, uint8_t init_byte, const plat::LineSettings& given);
// The port's device is a pseudo-terminal (PortInfo::no_wire).
void serial_set_no_wire(int port);

// The port, present as set above, is one the AUTO search passes over (a
// Bluetooth port the system found), reason telling what it is.
void serial_set_search_passes_over(int port, std::string_view reason);
// The device last handed to plat::serial_set_configured_device for the
// port, "" when none (or forgotten).
std::string serial_configured_device(int port);

// A transmitter that sends at the rate the port was last initialised to
// (start bit, data bits, parity bit, stop bits): each send waits until the
// character before has left and returns once its own has, or as soon as a
// key is waiting; each sent byte is recorded at the time it starts out. Off
// after reset: a send then takes no time. Before any initialisation the
// transmitter sends at once.
void serial_pace_transmitter(int port, bool on);
// Line time of one character at the port's current rate; 0 when not paced.
uint64_t serial_char_time_us(int port);

// Characters that arrive on a port: the first at at_us, each further one
// gap_us later. A word may carry line-status bits in its high byte (errors).
void serial_arrive(int port, uint64_t at_us, std::string_view bytes, uint64_t gap_us = 0);
void serial_arrive_word(int port, uint64_t at_us, uint16_t word);

// A reply triggered by what was sent: once the bytes sent on the port since
// the rule last fired end with trigger (or, with whole, form it), reply arrives delay_us after that
// byte, gap_us between its characters.
struct SerialRule {
  std::string trigger;
  std::string reply;
  uint64_t delay_us = 0;
  uint64_t gap_us = 0;
  int init_byte = -1;   // fires only while the port was last initialised so; -1: any
  int times = -1;       // how often it fires; -1: every time
  bool whole = false;   // trigger is a whole command: all sent since the previous ";"
  bool unplug = false;  // the line is lost once the reply is in, when a next character would come
};
void serial_add_rule(int port, const SerialRule& rule);

// The line is lost from at_us on, as when the instrument's adapter is
// unplugged: nothing arrives any more (what had not been taken is gone),
// sends and initialisations reach nothing, the modem lines stay as
// scripted, and plat::serial_line_lost says so. Calls on a lost line are
// not recorded with the traffic below; serial_lost_calls counts them.
void serial_unplug_at(int port, uint64_t at_us);

// Modem status bits (DSR, CTS, RI, DCD: the low byte) from now on, or from
// at_us on. A port starts with DSR and CTS on.
void serial_set_modem(int port, uint16_t modem_bits);
void serial_modem_at(int port, uint64_t at_us, uint16_t modem_bits);

// Line-status bits that initialise, send and status report: the
// transmitter bits and the time-out bit (SERIAL_LINE_BITS; "a character is
// waiting" always follows the scripted arrivals). A port starts idle: both
// transmitter bits on, no time-out. A busy transmitter is SERIAL_TX_BUSY.
constexpr uint16_t SERIAL_LINE_BITS = plat::SERIAL_TIMEOUT | plat::SERIAL_TX_EMPTY | plat::SERIAL_TX_HOLDING_EMPTY;
constexpr uint16_t SERIAL_LINE_IDLE = plat::SERIAL_TX_EMPTY | plat::SERIAL_TX_HOLDING_EMPTY;
constexpr uint16_t SERIAL_TX_BUSY = 0;
void serial_set_line(int port, uint16_t line_bits);
void serial_line_at(int port, uint64_t at_us, uint16_t line_bits);

struct SerialSent {
  uint8_t byte;
  uint64_t at_us;
};
struct SerialInit {
  uint8_t init_byte;
  uint64_t at_us;
};
enum class ControlLine { dtr };
// The DTR line raised (on) or dropped, by plat::serial_set_dtr.
struct ControlEvent {
  ControlLine line;
  bool on;
  uint64_t at_us;
};

const std::vector<SerialSent>& serial_sent(int port);
std::string serial_sent_text(int port);  // the bytes alone
const std::vector<SerialInit>& serial_inits(int port);
const std::vector<ControlEvent>& serial_control_events(int port);
// When plat::serial_close_port closed the port, each time.
const std::vector<uint64_t>& serial_closes(int port);
// Whether the ports are side by side now (plat::serial_side_by_side).
bool serial_side_by_side_on();
// Characters scripted to arrive that nobody has taken yet (due or not).
std::size_t serial_untaken(int port);
// Sends and initialisations made on the port after its line was lost.
unsigned serial_lost_calls(int port);
// How often plat::serial_idle_wait (or _any) and plat::serial_status were called.
unsigned serial_wait_calls();
unsigned serial_status_calls();

// A status poll repeated this often without the clock moving is a busy
// spin, and a clock past RUNAWAY_US a wait that never ends: the fake throws
// SerialRunaway instead of hanging the test.
constexpr unsigned SPIN_LIMIT = 100000;
constexpr uint64_t RUNAWAY_US = 3600ull * 1000 * 1000;
struct SerialRunaway {
  const char* what;
};

}  // namespace fake
