// What a failed connect says about each port after its message, and the
// note on a port field the link does not know.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "driver/errors.h"
#include "link/link.h"
#include "link/link_report.h"
#include "tests/support/fake/fake.h"
#include "tests/support/fake/fake_serial.h"
#include "tests/support/fake/fake_trace_file.h"
#include "tests/support/scripted_instrument.h"

namespace {

using namespace scripted;

constexpr LinkReports PULL_LIKE{"warning\n", PortReport::message_exit_1, 0, {"port ", " absent\n"}, {"baud ", "?"}};
constexpr LinkReports PUSH_LIKE{
    "warning\n", PortReport::fatal_error, E_PORT_NOT_PRESENT, {"PUSHWAVE: ", ""}, {"PUSHWAVE: baud ", ""}};

constexpr const char* NO_COM2 = "COM2: no device (set UTILCOM2, or a UTILCOM2= line in the settings file)\n";
constexpr const char* NO_COM3 = "COM3: no device (set UTILCOM3, or a UTILCOM3= line in the settings file)\n";
constexpr const char* NO_COM4 = "COM4: no device (set UTILCOM4, or a UTILCOM4= line in the settings file)\n";

constexpr const char* DEVICE_PATH_NOTE =
    "PULLWAVE: the port \"/dev/ttyUSB0\" is not AUTO or COM1 to COM4; to use that device, set "
    "UTILCOM1=/dev/ttyUSB0 (or put a UTILCOM1= line in the settings file) and name COM1\n";

// A name as udev gives an adapter under /dev/serial/by-id, 87 characters:
// more than a piece of the settings file holds.
#define BY_ID_PATH "/dev/serial/by-id/usb-Silicon_Labs_CP2102N_USB_to_UART_Bridge_Controller_7a1-if00-port0"
constexpr const char* BY_ID_NOTE =
    "PULLWAVE: the port \"" BY_ID_PATH
    "\" is not AUTO or COM1 to COM4; to use that device, set "
    "UTILCOM1=" BY_ID_PATH " (or put a UTILCOM1= line in the settings file) and name COM1\n";

using Present = std::array<bool, plat::SERIAL_PORTS>;
constexpr Present NONE_PRESENT = {false, false, false, false};
constexpr Present COM1_PRESENT = {true, false, false, false};
constexpr uint16_t LINES_ON = plat::SERIAL_DSR | plat::SERIAL_CTS;

// What a test scripts serial_port_info to say of one port.
struct ScriptedInfo {
  int port;
  plat::PortState state;
  const char* device;
  const char* reason;
  const char* holder = "";  // who holds a busy port, where the system tells
  const char* group = "";   // the group that may open the device
};

// An instrument that answers the READY query on port (at init_byte, or
// at any rate for -1) with reply; port -1: none.
struct Instrument {
  int port = -1;
  int init_byte = -1;
  const char* reply = "READY;";
};

struct DiagnosisCase {
  const char* name;
  const char* entry;  // the value of the PULLWAVE= line
  Present present;
  std::vector<ScriptedInfo> infos;
  Instrument instrument;
  uint16_t com1_modem;
  const LinkReports* reports;
  int status;       // -1: the connect returned
  const char* out;  // nullptr: not looked at
  std::string err;
  std::vector<int> passed_over = {};  // ports the search passes over (Bluetooth ones)
};
void PrintTo(const DiagnosisCase& c, std::ostream* os) { *os << c.name; }

class Diagnosis : public ::testing::Test {
 protected:
  void SetUp() override {
    fake::reset();
    link_report_reset();
  }
  void TearDown() override {
    link_report_reset();
    fake::reset();
  }

  void entry(const std::string& value) { fake::set_file("utilset.txt", "PULLWAVE=" + value + "\r\n"); }

  // The connect and the end of the run, as a tool's main has them; the
  // exit status, or -1 when the connect returned.
  int connect(const LinkReports& reports = PULL_LIKE) {
    int status = -1;
    try {
      link_connect("PULLWAVE=", 0, reports);
    } catch (const plat::ProcessEnd& e) {
      status = e.status;
    }
    link_run_end(status < 0 ? 0 : status);
    return status;
  }
};

class DiagnosisCases : public Diagnosis, public ::testing::WithParamInterface<DiagnosisCase> {};

TEST_P(DiagnosisCases, EachPortLookedAtHasItsLine) {
  const DiagnosisCase& c = GetParam();
  fake::set_present_ports(c.present);
  for (const ScriptedInfo& info : c.infos) {
    fake::serial_set_port_info(info.port, info.state, info.device, info.reason);
    fake::serial_set_port_holder(info.port, info.holder, info.group);
  }
  for (int port : c.passed_over)
    fake::serial_set_search_passes_over(port, "a Bluetooth serial port (\\Device\\BthModem3)");
  if (c.instrument.port >= 0) answers_ready(c.instrument.port, c.instrument.init_byte, c.instrument.reply);
  fake::serial_set_modem(0, c.com1_modem);
  entry(c.entry);
  EXPECT_EQ(connect(*c.reports), c.status);
  if (c.out) {
    EXPECT_EQ(fake::out_text(), c.out);
  }
  EXPECT_EQ(fake::err_text(), c.err);
}

using plat::PortState;

INSTANTIATE_TEST_SUITE_P(
    Connects, DiagnosisCases,
    ::testing::Values(
        DiagnosisCase{"a_named_device_that_is_missing_gives_the_systems_reason",
                      "COM3,9600",
                      NONE_PRESENT,
                      {{2, PortState::no_device, "/nonexistent", "No such file or directory"}},
                      {},
                      LINES_ON,
                      &PULL_LIKE,
                      1,
                      "port COM3 absent\n",
                      "COM3 /nonexistent: no device (No such file or directory)\n"},
        DiagnosisCase{"a_busy_port_is_in_use_by_another_program",
                      "COM1,9600",
                      NONE_PRESENT,
                      {{0, PortState::busy, "/dev/ttyUSB0", ""}},
                      {},
                      LINES_ON,
                      &PUSH_LIKE,
                      256 + E_PORT_NOT_PRESENT,
                      nullptr,
                      "Comm port not available; check setup entry PUSHWAVE: COM1\n"
                      "COM1 /dev/ttyUSB0: in use by another program\n"},
        DiagnosisCase{"a_busy_port_names_the_program_that_holds_it",
                      "COM1,9600",
                      NONE_PRESENT,
                      {{0, PortState::busy, "/dev/ttyACM0", "", "ModemManager, process 812"}},
                      {},
                      LINES_ON,
                      &PUSH_LIKE,
                      256 + E_PORT_NOT_PRESENT,
                      nullptr,
                      "Comm port not available; check setup entry PUSHWAVE: COM1\n"
                      "COM1 /dev/ttyACM0: in use by another program (ModemManager, process 812)\n"},
        DiagnosisCase{"permission_denied_names_the_devices_own_group",
                      "COM1,9600",
                      NONE_PRESENT,
                      {{0, PortState::permission_denied, "/dev/ttyUSB0", "Permission denied", "", "uucp"}},
                      {},
                      LINES_ON,
                      &PUSH_LIKE,
                      256 + E_PORT_NOT_PRESENT,
                      nullptr,
                      "Comm port not available; check setup entry PUSHWAVE: COM1\n"
                      "COM1 /dev/ttyUSB0: permission denied (is the user in the uucp group?)\n"},
        DiagnosisCase{"permission_denied_with_no_group_that_may_open_it",
                      "COM1,9600",
                      NONE_PRESENT,
                      {{0, PortState::permission_denied, "/dev/ttyUSB0", "Permission denied"}},
                      {},
                      LINES_ON,
                      &PUSH_LIKE,
                      256 + E_PORT_NOT_PRESENT,
                      nullptr,
                      "Comm port not available; check setup entry PUSHWAVE: COM1\n"
                      "COM1 /dev/ttyUSB0: permission denied\n"},
        DiagnosisCase{"every_port_of_the_search_has_its_line",
                      "AUTO,AUTO",
                      COM1_PRESENT,
                      {{0, PortState::present, "/dev/ttyUSB0", ""},
                       {1, PortState::permission_denied, "/dev/ttyUSB1", "Permission denied", "", "dialout"}},
                      {},
                      LINES_ON,
                      &PULL_LIKE,
                      256 + E_NO_INSTRUMENT,
                      nullptr,
                      std::string("Can't find instrument\n") +
                          "COM1 /dev/ttyUSB0: no answer at 9600, 2400, 1200 or 300 baud\n"
                          "COM2 /dev/ttyUSB1: permission denied (is the user in the dialout group?)\n" +
                          NO_COM3 + NO_COM4},
        DiagnosisCase{"a_garbled_reply_names_its_rate",
                      "COM1,9600",
                      COM1_PRESENT,
                      {{0, PortState::present, "/dev/ttyS0", ""}},
                      {0, -1, "HELLO;"},
                      LINES_ON,
                      &PULL_LIKE,
                      256 + E_GARBLED,
                      nullptr,
                      "Garbled data; check baud rates\n"
                      "COM1 /dev/ttyS0: garbled reply at 9600 baud (check the baud rate)\n"},
        DiagnosisCase{"garbled_at_some_rates_and_silent_at_others",
                      "COM1,AUTO",
                      COM1_PRESENT,
                      {},
                      {0, INIT_2400, "HELLO;"},
                      LINES_ON,
                      &PULL_LIKE,
                      256 + E_NO_RESPONSE,
                      nullptr,
                      "No response from instrument\n"
                      "COM1: garbled reply at 2400 baud (check the baud rate); no answer at 9600, 1200 or 300 baud\n"},
        DiagnosisCase{"handshake_lines_that_are_off",
                      "COM1,9600",
                      COM1_PRESENT,
                      {},
                      {},
                      plat::SERIAL_DSR,
                      &PULL_LIKE,
                      256 + E_HANDSHAKE,
                      nullptr,
                      "Comm port handshake error; check connection\n"
                      "COM1: no handshake: DSR on, CTS off (check the cable)\n"},
        DiagnosisCase{"a_port_that_failed_when_initialised_gives_its_reason",
                      "COM1,9600",
                      COM1_PRESENT,
                      {{0, PortState::failed, "/dev/ttyUSB0", "Input/output error"}},
                      {},
                      LINES_ON,
                      &PULL_LIKE,
                      256 + E_NO_RESPONSE,
                      nullptr,
                      "No response from instrument\nCOM1 /dev/ttyUSB0: Input/output error\n"},
        DiagnosisCase{"a_port_the_search_passed_over_says_why_and_how_to_use_it",
                      "AUTO,AUTO",
                      {false, true, false, false},
                      {{1, PortState::present, "\\\\.\\COM2", ""}},
                      {1, -1},
                      LINES_ON,
                      &PULL_LIKE,
                      256 + E_NO_INSTRUMENT,
                      nullptr,
                      std::string("Can't find instrument\n") +
                          "COM1: no device (set UTILCOM1, or a UTILCOM1= line in the settings file)\n"
                          "COM2 \\\\.\\COM2: passed over by the AUTO search: a Bluetooth serial port "
                          "(\\Device\\BthModem3), which can take seconds to open; to use it, name COM2 in the "
                          "settings entry, or set UTILCOM2\n" +
                          NO_COM3 + NO_COM4,
                      {1}},
        DiagnosisCase{"a_connect_that_succeeds_says_nothing",
                      "AUTO,AUTO",
                      {true, true, false, false},
                      {},
                      {1, INIT_9600},
                      LINES_ON,
                      &PULL_LIKE,
                      -1,
                      nullptr,
                      ""},
        // A device path as the port: the entry does not fit its slots, so
        // the search runs as without an entry; the note comes after
        // everything else.
        DiagnosisCase{"a_device_path_as_the_port_is_noted_at_the_end",
                      "/dev/ttyUSB0,9600",
                      NONE_PRESENT,
                      {},
                      {},
                      LINES_ON,
                      &PULL_LIKE,
                      256 + E_NO_INSTRUMENT,
                      nullptr,
                      std::string("Can't find instrument\n") +
                          "COM1: no device (set UTILCOM1, or a UTILCOM1= line in the settings file)\n" + NO_COM2 +
                          NO_COM3 + NO_COM4 + DEVICE_PATH_NOTE},
        DiagnosisCase{"a_device_path_as_the_port_of_a_run_that_succeeds",
                      "/dev/ttyUSB0,9600",
                      COM1_PRESENT,
                      {},
                      {0, INIT_9600},
                      LINES_ON,
                      &PULL_LIKE,
                      -1,
                      "",
                      DEVICE_PATH_NOTE},
        DiagnosisCase{"a_long_device_path_as_the_port_is_noted_whole",
                      BY_ID_PATH ",9600",
                      COM1_PRESENT,
                      {},
                      {0, INIT_9600},
                      LINES_ON,
                      &PULL_LIKE,
                      -1,
                      "",
                      BY_ID_NOTE},
        // A rate the link has not: the entry is not used, and the note
        // says so once the run that searched in its place is over.
        DiagnosisCase{"a_rate_too_long_for_its_slot_is_noted_at_the_end",
                      "COM1,19200",
                      COM1_PRESENT,
                      {},
                      {0, INIT_2400},
                      LINES_ON,
                      &PULL_LIKE,
                      -1,
                      "",
                      "PULLWAVE=COM1,19200: not used, since its field \"19200\" is longer than 4 characters; the "
                      "port and the baud rate are searched, as for AUTO,AUTO\n"},
        DiagnosisCase{"a_port_too_long_for_its_slot_is_named_in_the_note",
                      "COM10,9600",
                      COM1_PRESENT,
                      {},
                      {0, INIT_9600},
                      LINES_ON,
                      &PULL_LIKE,
                      -1,
                      "",
                      "PULLWAVE: the port \"COM10\" is not AUTO or COM1 to COM4; to use that device, set "
                      "UTILCOM1=COM10 (or put a UTILCOM1= line in the settings file) and name COM1\n"},
        DiagnosisCase{"an_entry_with_one_field_is_searched_without_a_note",
                      "COM1",
                      COM1_PRESENT,
                      {},
                      {0, INIT_9600},
                      LINES_ON,
                      &PULL_LIKE,
                      -1,
                      "",
                      ""},
        DiagnosisCase{"a_short_unknown_port_follows_the_tools_message",
                      "LPT1,9600",
                      COM1_PRESENT,
                      {},
                      {},
                      LINES_ON,
                      &PULL_LIKE,
                      1,
                      "port LPT1 absent\n",
                      "PULLWAVE: the port \"LPT1\" is not AUTO or COM1 to COM4; to use that device, set "
                      "UTILCOM1=LPT1 (or put a UTILCOM1= line in the settings file) and name COM1\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// What a port's line says of a line its driver would not set: the line
// asked for, and the line the driver set, each as data bits, parity and
// stop bits at a rate.
struct RefusedCase {
  const char* name;
  uint8_t init_byte;
  plat::LineSettings given;
  const char* line;
};
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class RefusedLine : public Diagnosis, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedLine, SaysWhatWasAskedAndWhatTheDriverSet) {
  const RefusedCase& c = GetParam();
  fake::set_present_ports(COM1_PRESENT);
  fake::serial_set_port_info(0, plat::PortState::present, "/dev/ttyUSB0");
  fake::serial_driver_sets(0, c.init_byte, c.given);
  ASSERT_NE(plat::serial_init(0, c.init_byte) & plat::SERIAL_TIMEOUT, 0);
  PortProbe probe;
  probe.slot = 0;
  probe.name = port_name(0);
  probe.opened = true;
  probe.status = LINK_LINE_REFUSED;
  EXPECT_EQ(std::string(port_report_line(probe, build_baud_table()).data()),
            std::string("COM1 /dev/ttyUSB0: ") + c.line);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, RefusedLine,
    ::testing::Values(
        RefusedCase{"seven_bits_made_eight",
                    0xFA,
                    {9600, 8, 'E', 1},
                    "asked for 7E1 at 9600 baud, the driver set 8E1 at 9600 baud\n"},
        RefusedCase{"two_stop_bits_made_one",
                    0xEF,
                    {9600, 8, 'O', 1},
                    "asked for 8O2 at 9600 baud, the driver set 8O1 at 9600 baud\n"},
        RefusedCase{
            "a_rate_raised", 0x83, {2400, 8, 'N', 1}, "asked for 8N1 at 1200 baud, the driver set 8N1 at 2400 baud\n"},
        RefusedCase{
            "stick_parity", 0xFB, {9600, 8, 'M', 1}, "asked for 8E1 at 9600 baud, the driver set 8M1 at 9600 baud\n"},
        RefusedCase{"a_rate_without_a_number",
                    0xE3,
                    {0, 8, 'N', 1},
                    "asked for 8N1 at 9600 baud, the driver set 8N1 at an unknown rate\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The connect: the port is not available, and its line says why.
TEST_F(Diagnosis, AFixedPortWhoseRateTheDriverRaisesIsNotAvailable) {
  fake::set_present_ports(COM1_PRESENT);
  fake::serial_set_port_info(0, plat::PortState::present, "/dev/ttyUSB0");
  fake::serial_driver_sets(0, INIT_1200, {2400, 8, 'N', 1});
  entry("COM1,1200");
  EXPECT_EQ(connect(PUSH_LIKE), 256 + E_PORT_NOT_PRESENT);
  EXPECT_EQ(fake::err_text(),
            "Comm port not available; check setup entry PUSHWAVE: COM1\n"
            "COM1 /dev/ttyUSB0: asked for 8N1 at 1200 baud, the driver set 8N1 at 2400 baud\n");
}

TEST_F(Diagnosis, ASearchNamesThePortTheDriverWouldNotSet) {
  fake::set_present_ports({true, true, false, false});
  fake::serial_set_port_info(0, plat::PortState::present, "/dev/ttyUSB0");
  fake::serial_driver_sets(0, INIT_9600, {0, 8, 'N', 1});
  fake::serial_set_modem(1, 0);
  entry("AUTO,9600");
  EXPECT_EQ(connect(), 256 + E_NO_INSTRUMENT);
  EXPECT_EQ(fake::err_text(), std::string("Can't find instrument\n") +
                                  "COM1 /dev/ttyUSB0: asked for 8N1 at 9600 baud, the driver set 8N1 at an unknown "
                                  "rate\n"
                                  "COM2: no handshake: DSR off, CTS off (check the cable)\n" +
                                  NO_COM3 + NO_COM4);
}

// The first initialisation's rate, raised by the driver, is no fault: a
// port that then fails otherwise says what did.
TEST_F(Diagnosis, ARaisedFirstRateIsNotTheReason) {
  fake::set_present_ports(COM1_PRESENT);
  fake::serial_driver_sets(0, INIT_FIRST, {300, 8, 'N', 1});
  fake::serial_set_modem(0, plat::SERIAL_DSR);
  entry("COM1,9600");
  EXPECT_EQ(connect(), 256 + E_HANDSHAKE);
  EXPECT_EQ(fake::err_text(),
            "Comm port handshake error; check connection\nCOM1: no handshake: DSR on, CTS off (check the cable)\n");
}

TEST_F(Diagnosis, KnownPortValuesAreNotNoted) {
  for (const char* value : {"auto,9600", "com4,9600", "COM1,9600"}) {
    fake::reset();
    link_report_reset();
    entry(value);
    connect();
    EXPECT_EQ(fake::err_text().find("is not AUTO"), std::string::npos) << value;
  }
}

}  // namespace
