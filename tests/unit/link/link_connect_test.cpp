// The connect from the settings entry: port and baud choice, the search
// over the slots and the outcome of the last slot tried.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "driver/errors.h"
#include "link/link.h"
#include "tests/support/fake/fake.h"
#include "tests/support/fake/fake_serial.h"
#include "tests/support/scripted_instrument.h"

namespace {

using namespace scripted;
using Present = std::array<bool, plat::SERIAL_PORTS>;

constexpr const char* KEY = "PULLWAVE=";
constexpr const char* WARNING = "invalid characters\n";

constexpr LinkReports EXIT_REPORTS{WARNING, PortReport::message_exit_1, 0, {"port ", " absent\n"}, {"baud ", "?"}};
constexpr LinkReports FATAL_REPORTS{
    WARNING, PortReport::fatal_error, E_PORT_NOT_PRESENT, {"PUSHWAVE: ", ""}, {"PUSHWAVE: baud ", ""}};

struct Outcome {
  int port = -1;    // returned port
  int status = -1;  // exit status when the program ended
};

class Connect : public ::testing::Test {
 protected:
  void SetUp() override { fake::reset(); }

  void entry(const std::string& value) { fake::set_file("utilset.txt", "PULLWAVE=" + value + "\r\n"); }

  Outcome connect(uint16_t options = 0, const LinkReports& reports = EXIT_REPORTS) {
    Outcome o;
    try {
      o.port = link_connect(KEY, options, reports);
    } catch (const plat::ProcessEnd& e) {
      o.status = e.status;
    }
    return o;
  }
};

struct PortCase {
  const char* name;
  const char* entry;
  Present present;
  int port;
};
void PrintTo(const PortCase& c, std::ostream* os) { *os << c.name; }

class PortChoice : public Connect, public ::testing::WithParamInterface<PortCase> {};

TEST_P(PortChoice, FindsTheSlotByName) {
  fake::set_present_ports(GetParam().present);
  entry(GetParam().entry);
  answers_ready(GetParam().port, -1);
  Outcome o = connect();
  EXPECT_EQ(o.status, -1);
  EXPECT_EQ(o.port, GetParam().port);
  // Only the chosen slot is touched.
  for (int k = 0; k < plat::SERIAL_PORTS; ++k) {
    if (k == GetParam().port) continue;
    EXPECT_TRUE(fake::serial_inits(k).empty()) << k;
  }
}

INSTANTIATE_TEST_SUITE_P(Entries, PortChoice,
                         ::testing::Values(PortCase{"com1", "COM1,9600", {true, false, false, false}, 0},
                                           PortCase{"lower_case", "com2,9600", {true, true, false, false}, 1},
                                           PortCase{"com2_alone", "COM2,9600", {false, true, false, false}, 1},
                                           PortCase{"com4", "Com4,auto", {false, false, false, true}, 3},
                                           PortCase{"com3_among_others", "COM3,9600", {true, true, true, true}, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

struct AutoCase {
  const char* name;
  const char* file;  // nullptr: no settings file
};
void PrintTo(const AutoCase& c, std::ostream* os) { *os << c.name; }

class AutoEntry : public Connect, public ::testing::WithParamInterface<AutoCase> {};

TEST_P(AutoEntry, SearchesEveryPortAndRate) {
  if (GetParam().file) fake::set_file("utilset.txt", GetParam().file);
  fake::set_present_ports({true, false, true, false});
  answers_ready(2, INIT_300);
  Outcome o = connect();
  EXPECT_EQ(o.port, 2);
  EXPECT_EQ(fake::serial_inits(0).size(), 5u);  // first initialisation and four rates
  EXPECT_EQ(fake::serial_inits(2).back().init_byte, INIT_300);
}

INSTANTIATE_TEST_SUITE_P(Entries, AutoEntry,
                         ::testing::Values(AutoCase{"no_file", nullptr},
                                           AutoCase{"auto_auto", "PULLWAVE=AUTO,AUTO\r\n"},
                                           AutoCase{"one_field", "PULLWAVE=COM3\r\n"},
                                           AutoCase{"empty_entry", "PULLWAVE="},
                                           AutoCase{"other_key_only", "PUSHWAVE=COM3,300\r\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Connect, PortNotPresentGetsTheToolsMessageAndStatusOne) {
  fake::set_present_ports({true, false, false, false});
  entry("COM3,4800");  // the port is judged before the baud rate
  EXPECT_EQ(connect().status, 1);
  EXPECT_EQ(fake::out_text(), "port COM3 absent\n");
  // Only the line that says why follows, on the error stream.
  EXPECT_EQ(fake::err_text(), "COM3: no device (set UTILCOM3, or a UTILCOM3= line in the settings file)\n");
  EXPECT_TRUE(fake::serial_inits(0).empty());
}

TEST_F(Connect, NoneIsAPortThatIsNotPresent) {
  fake::set_present_ports({true, false, false, false});
  entry("none,9600");
  EXPECT_EQ(connect().status, 1);
  EXPECT_EQ(fake::out_text(), "port none absent\n");
}

TEST_F(Connect, PortNotPresentAsFatalError) {
  entry("COM2,9600");
  EXPECT_EQ(connect(0, FATAL_REPORTS).status, 256 + E_PORT_NOT_PRESENT);
  EXPECT_EQ(fake::err_text(),
            "Comm port not available; check setup entry PUSHWAVE: COM2\n"
            "COM2: no device (set UTILCOM2, or a UTILCOM2= line in the settings file)\n");
}

TEST_F(Connect, BaudValueWithoutARateIsError57WithTheToolsDetail) {
  fake::set_present_ports({true, false, false, false});
  entry("COM1,4800");
  EXPECT_EQ(connect().status, 256 + E_PLOTTER_SETUP);
  EXPECT_EQ(fake::err_text(), "Missing or illegal plotter setup; Run setup utility. baud 4800?\n");
  EXPECT_TRUE(fake::serial_inits(0).empty());
}

struct OutcomeCase {
  const char* name;
  const char* entry;
  uint16_t slot0_modem;
  const char* answer;  // nullptr: silent
  uint16_t options;
  int port;
  int status;
  const char* out;
};
void PrintTo(const OutcomeCase& c, std::ostream* os) { *os << c.name; }

class Outcomes : public Connect, public ::testing::WithParamInterface<OutcomeCase> {};

constexpr uint16_t LINES_ON = plat::SERIAL_DSR | plat::SERIAL_CTS;

TEST_P(Outcomes, LastSlotTriedDecides) {
  const OutcomeCase& c = GetParam();
  fake::set_present_ports({true, false, false, false});
  entry(c.entry);
  fake::serial_set_modem(0, c.slot0_modem);
  if (c.answer) answers_ready(0, -1, c.answer);
  Outcome o = connect(c.options);
  EXPECT_EQ(o.port, c.port);
  EXPECT_EQ(o.status, c.status);
  EXPECT_EQ(fake::out_text(), c.out);
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, Outcomes,
    ::testing::Values(OutcomeCase{"ready", "COM1,9600", LINES_ON, "READY;", 0, 0, -1, ""},
                      OutcomeCase{"handshake", "COM1,9600", plat::SERIAL_CTS, "READY;", 0, -1, 256 + E_HANDSHAKE, ""},
                      OutcomeCase{"silent", "COM1,AUTO", LINES_ON, nullptr, 0, -1, 256 + E_NO_RESPONSE, ""},
                      OutcomeCase{"garbled", "COM1,9600", LINES_ON, "HELLO;", 0, -1, 256 + E_GARBLED, ""},
                      OutcomeCase{"invalid_with_d", "COM1,9600", LINES_ON, "READYz;", OPT_INVALID_WARNING, 0, -1,
                                  WARNING},
                      OutcomeCase{"invalid_without_d", "COM1,9600", LINES_ON, "READYz;", OPT_KEEP_DTR, 0, -1, ""},
                      OutcomeCase{"auto_silent", "AUTO,9600", LINES_ON, nullptr, 0, -1, 256 + E_NO_INSTRUMENT, ""},
                      OutcomeCase{"auto_handshake", "AUTO,9600", 0, "READY;", 0, -1, 256 + E_NO_INSTRUMENT, ""},
                      OutcomeCase{"auto_invalid", "AUTO,9600", LINES_ON, "READYz;", OPT_INVALID_WARNING, -1,
                                  256 + E_NO_INSTRUMENT, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Connect, AutoWithoutAnyPortIsError51) {
  EXPECT_EQ(connect().status, 256 + E_NO_INSTRUMENT);
  EXPECT_EQ(fake::err_text(),
            "Can't find instrument\n"
            "COM1: no device (set UTILCOM1, or a UTILCOM1= line in the settings file)\n"
            "COM2: no device (set UTILCOM2, or a UTILCOM2= line in the settings file)\n"
            "COM3: no device (set UTILCOM3, or a UTILCOM3= line in the settings file)\n"
            "COM4: no device (set UTILCOM4, or a UTILCOM4= line in the settings file)\n");
  for (int k = 0; k < plat::SERIAL_PORTS; ++k) EXPECT_TRUE(fake::serial_control_events(k).empty());
}

TEST_F(Connect, AutoPassesOverSlotsWithoutHandshakeOrWithInvalidReplies) {
  fake::set_present_ports({true, true, true, false});
  fake::serial_set_modem(0, 0);
  answers_ready(1, -1, "READY$%&~;");
  answers_ready(2, INIT_9600);
  EXPECT_EQ(connect(OPT_INVALID_WARNING).port, 2);
  EXPECT_EQ(fake::out_text(), "");  // the invalid reply on slot 1 is passed over silently
  EXPECT_EQ(fake::serial_inits(0).size(), 1u);
  EXPECT_EQ(fake::serial_inits(1).size(), 2u);
}

// A Bluetooth port that the system found for a slot can take seconds to
// open: the AUTO search goes past it without opening it, while a port
// value that names it opens it as any other.
constexpr const char* BLUETOOTH_PORT = "a Bluetooth serial port (\\Device\\BthModem0)";

TEST_F(Connect, AutoPassesOverAPortThatIsSlowToOpenWithoutOpeningIt) {
  fake::set_present_ports({true, true, false, false});
  fake::serial_set_search_passes_over(0, BLUETOOTH_PORT);
  answers_ready(0, INIT_9600);
  answers_ready(1, INIT_9600);
  EXPECT_EQ(connect().port, 1);
  EXPECT_TRUE(fake::serial_inits(0).empty());
  EXPECT_TRUE(fake::serial_control_events(0).empty()) << "DTR was dropped on the port passed over";
  EXPECT_EQ(fake::serial_sent_text(0), "");
}

TEST_F(Connect, APortThatIsSlowToOpenIsOpenedWhenNamed) {
  fake::set_present_ports({true, true, false, false});
  fake::serial_set_search_passes_over(0, BLUETOOTH_PORT);
  answers_ready(0, INIT_9600);
  for (const char* value : {"COM1,9600", "com1,AUTO"}) {
    SCOPED_TRACE(value);
    entry(value);
    EXPECT_EQ(connect().port, 0);
    EXPECT_FALSE(fake::serial_inits(0).empty());
  }
}

// A line lost during the handshake is not a port without an instrument:
// the search stops there, with no further slot or rate tried.
TEST_F(Connect, LineLostDuringTheHandshakeEndsTheSearch) {
  fake::set_present_ports({true, true, false, false});
  answers_ready(1, INIT_9600);
  fake::SerialRule vanishes{"\x11;", "REA", ANSWER_DELAY_US, CHAR_GAP_US};
  vanishes.unplug = true;
  fake::serial_add_rule(0, vanishes);
  EXPECT_EQ(connect().status, 256 + E_CONNECTION_LOST);
  EXPECT_EQ(fake::err_text(), "Connection to instrument lost\n");
  EXPECT_EQ(fake::serial_sent_text(0), "\x11;");
  EXPECT_TRUE(fake::serial_inits(1).empty());
}

// A port whose driver will not set a candidate's line: a fixed port is
// not available, a search passes over it.
constexpr plat::LineSettings AT_2400{2400, 8, 'N', 1};

TEST_F(Connect, AFixedPortTheDriverWillNotSetIsNotAvailable) {
  fake::set_present_ports({true, false, false, false});
  entry("COM1,1200");
  fake::serial_driver_sets(0, INIT_1200, AT_2400);
  EXPECT_EQ(connect().status, 1);
  EXPECT_EQ(fake::out_text(), "port COM1 absent\n");
  fake::reset();
  fake::set_present_ports({true, false, false, false});
  entry("COM1,1200");
  fake::serial_driver_sets(0, INIT_1200, AT_2400);
  EXPECT_EQ(connect(0, FATAL_REPORTS).status, 256 + E_PORT_NOT_PRESENT);
  EXPECT_EQ(fake::serial_sent_text(0), "");
}

TEST_F(Connect, AutoPassesOverAPortTheDriverWillNotSet) {
  fake::set_present_ports({true, true, false, false});
  entry("AUTO,1200");
  fake::serial_driver_sets(0, INIT_1200, AT_2400);
  answers_ready(1, INIT_1200);
  EXPECT_EQ(connect().port, 1);
  EXPECT_EQ(fake::serial_sent_text(0), "");
}

TEST_F(Connect, PortKeepsTheRateAtWhichTheInstrumentAnswered) {
  fake::set_present_ports({true, false, false, false});
  entry("COM1,AUTO");
  answers_ready(0, INIT_2400);
  EXPECT_EQ(connect().port, 0);
  EXPECT_EQ(fake::serial_inits(0).back().init_byte, INIT_2400);
  const fake::ControlEvent last = fake::serial_control_events(0).back();
  EXPECT_EQ(last.line, fake::ControlLine::dtr);
  EXPECT_TRUE(last.on);
}

// Another device on a port: one that talks without pause (a modem's
// diagnostics port) holds the drain only for the bound of one reply at the
// first rate, and one that sends a sentence now and then (a GPS receiver)
// falls quiet between them; either way the search ends.
constexpr const char* NMEA_SENTENCE = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n";
constexpr uint64_t TALK_GAP_US = 1 * MS;
constexpr uint64_t TALK_FOR_US = 60 * SEC;

void talks_without_pause(int port) {
  fake::serial_arrive(port, 0, std::string(TALK_FOR_US / TALK_GAP_US, 'X'), TALK_GAP_US);
}

TEST_F(Connect, AutoPassesOverAPortThatTalksWithoutPause) {
  fake::set_present_ports({true, true, false, false});
  fake::serial_set_port_info(0, plat::PortState::present, "/dev/ttyUSB2");
  fake::serial_set_port_info(1, plat::PortState::present, "/dev/ttyUSB0");
  talks_without_pause(0);
  answers_ready(1, INIT_9600);
  EXPECT_EQ(connect().port, 1);
  // One rate tried on the talker, its drain ended at the bound of a reply
  // at 9600 baud.
  EXPECT_EQ(fake::serial_inits(0).size(), 2u);
  EXPECT_EQ(fake::serial_sent_text(0), "\x11;");
  EXPECT_LT(fake::serial_inits(1).front().at_us, (DTR_DROP_MS + SETTLE_MS) * MS + 2 * 2665 * MS);
}

TEST_F(Connect, AFixedPortThatTalksWithoutPauseFindsNoInstrument) {
  fake::set_present_ports({true, false, false, false});
  fake::serial_set_port_info(0, plat::PortState::present, "/dev/ttyUSB2");
  entry("COM1,AUTO");
  talks_without_pause(0);
  EXPECT_EQ(connect().status, 256 + E_NO_INSTRUMENT);
  EXPECT_EQ(fake::err_text(),
            "Can't find instrument\n"
            "COM1 /dev/ttyUSB2: talks without pause at every rate (another device?)\n");
}

TEST_F(Connect, APortThatSendsASentenceEverySecondIsSearchedToItsEnd) {
  fake::set_present_ports({true, true, false, false});
  for (uint64_t at = 0; at < TALK_FOR_US; at += SEC) fake::serial_arrive(0, at, NMEA_SENTENCE, CHAR_GAP_US);
  answers_ready(1, INIT_300);
  EXPECT_EQ(connect().port, 1);
  EXPECT_EQ(fake::serial_inits(0).size(), 1u + BAUD_ENTRIES);
}

// A stray XOFF (another device, or noise read at a wrong rate) holds a
// probe only for as long as a reply may take: the search goes on.
TEST_F(Connect, AStrayXoffHoldsAProbeNoLongerThanAReply) {
  fake::set_present_ports({true, true, false, false});
  fake::serial_arrive(0, 0, "\x13", CHAR_GAP_US);
  answers_ready(1, INIT_9600);
  EXPECT_EQ(connect().port, 1);

  fake::reset();
  fake::set_present_ports({true, false, false, false});
  entry("COM1,9600");
  for (uint64_t at = 0; at < TALK_FOR_US; at += 100 * MS) fake::serial_arrive(0, at, "\x13", CHAR_GAP_US);
  EXPECT_EQ(connect().status, 256 + E_NO_RESPONSE);
  EXPECT_EQ(fake::err_text(), "No response from instrument\nCOM1: no answer at 9600 baud\n");
}

// While one port is held by XOFF, the ports beside it are tried as if it
// were not there: the held one's wait is the search's, not its own.
TEST_F(Connect, APortHeldByXoffHoldsNoOtherPort) {
  fake::set_present_ports({true, false, false, false});
  answers_ready(0, INIT_1200);
  ASSERT_EQ(connect().port, 0);
  const uint64_t alone_us = fake::now_us();

  fake::reset();
  fake::set_present_ports({true, true, false, false});
  answers_ready(0, INIT_1200);
  for (uint64_t at = 0; at < TALK_FOR_US; at += 100 * MS) fake::serial_arrive(1, at, "\x13", CHAR_GAP_US);
  EXPECT_EQ(connect().port, 0);
  EXPECT_LT(fake::now_us(), alone_us + 50 * MS);
}

}  // namespace
