// Sending a plot to a serial plotter: the initialisation byte, the checks
// after it, and the waits before every character (transmitter, modem lines,
// XON/XOFF) with ESC, and a line that goes in the middle of a plot.
#include <string>
#include <vector>

#include "platform/terminal.h"
#include "tests/support/fake/fake_printer.h"
#include "tests/support/fake/fake_serial.h"
#include "tests/unit/convert/plotwave/plot_fixture.h"

namespace {

using plat::SERIAL_CTS;
using plat::SERIAL_DSR;

constexpr const char* ANNOUNCE = "Plotting...(ESC to abort)";
constexpr char XON = 0x11;
constexpr char XOFF = 0x13;

class PlotterCom : public PlotFixture {
 protected:
  std::string plot_one() { return plot({ch1_wave({0x80, 0x81, 0x7F, 0xA0})}, option_bit(PLOTWAVE_TOOL, 'p')); }
  // When the byte at index i of what was sent went out.
  static uint64_t sent_at(int port, std::size_t i) { return fake::serial_sent(port).at(i).at_us; }
};

TEST_F(PlotterCom, InitialisationByteForEverySetting) {
  struct Case {
    const char* entry;
    int port;
    uint8_t init_byte;
  };
  const std::vector<Case> cases = {
      {"PLOTTER=2,0,0,8,1", 0, 0x03},  {"PLOTTER=2,1,0,8,1", 0, 0x23},
      {"PLOTTER=2,2,0,8,1", 0, 0x43},  {"PLOTTER=2,3,0,8,1", 0, 0x63},
      {"PLOTTER=2,4,0,8,1", 0, 0x83},  {"PLOTTER=2,5,0,8,1", 0, 0xA3},
      {"PLOTTER=2,6,0,8,1", 0, 0xC3},  {"PLOTTER=2,7,0,8,1", 0, 0xE3},
      {"PLOTTER=2,9,0,8,1", 0, 0xE3},                                   // any other baud code is 9600
      {"PLOTTER=2,-1,0,8,1", 0, 0xE3}, {"PLOTTER=2,7,1,8,1", 0, 0xFB},  // even parity
      {"PLOTTER=2,7,2,8,1", 0, 0xEB},                                   // odd parity
      {"PLOTTER=2,7,0,8,2", 0, 0xE7},                                   // two stop bits
      {"PLOTTER=2,7,0,7,1", 0, 0xE2},                                   // seven data bits
      {"PLOTTER=3,5,2,7,2", 1, 0xAE},                                   // COM2
  };
  for (const auto& c : cases) {
    SetUp();
    settings_file(std::string(c.entry) + "\r\n");
    std::string bytes = plot_one();
    ASSERT_EQ(status_, -1) << c.entry << ": " << fake::err_text();
    ASSERT_EQ(fake::serial_inits(c.port).size(), 1u) << c.entry;
    EXPECT_EQ(fake::serial_inits(c.port)[0].init_byte, c.init_byte) << c.entry;
    EXPECT_TRUE(fake::serial_inits(1 - c.port).empty()) << c.entry;
    EXPECT_EQ(fake::serial_sent_text(c.port), lf_line_ends(bytes)) << c.entry;
    EXPECT_EQ(fake::out_text(), ANNOUNCE);
  }
}

TEST_F(PlotterCom, ASettingsLineNamesTheSerialPlottersDevice) {
  settings_file("PLOTTER=3,7,0,8,1\r\nUTILCOM2=/dev/ttyUSB3\r\n");
  plot_one();
  ASSERT_EQ(status_, -1) << fake::err_text();
  EXPECT_EQ(fake::serial_configured_device(1), "/dev/ttyUSB3");
  EXPECT_EQ(fake::serial_configured_device(0), "") << "no line for COM1";
}

TEST_F(PlotterCom, UnusableSettingsAreNotReadyWithoutTouchingThePort) {
  for (const char* entry : {"PLOTTER=2,7,0,6,1", "PLOTTER=2,7,3,8,1", "PLOTTER=2,7,-1,8,1", "PLOTTER=2,7,0,8,0",
                            "PLOTTER=2,7,0,8,3", "PLOTTER=4,7,0,8,1", "PLOTTER=5,7,0,8,1", "PLOTTER=2,7,0,x,1"}) {
    SetUp();
    settings_file(std::string(entry) + "\r\n");
    plot_one();
    EXPECT_EQ(status_, 256 - 44) << entry;
    EXPECT_EQ(fake::err_text(), "Serial port not ready; check connection: \n") << entry;
    for (int port = 0; port < plat::SERIAL_PORTS; ++port) {
      EXPECT_TRUE(fake::serial_inits(port).empty()) << entry;
      EXPECT_TRUE(fake::serial_sent(port).empty()) << entry;
    }
    EXPECT_EQ(fake::printer_calls(0) + fake::printer_calls(1), "") << entry;
    EXPECT_EQ(fake::out_text(), "");
  }
}

TEST_F(PlotterCom, ModemLinesAndTimeOutAfterInitialisation) {
  struct Case {
    uint16_t modem;  // in the word the initialisation returns
    uint16_t line;
    int status;  // -1: plotted
  };
  const uint16_t timed_out = fake::SERIAL_LINE_IDLE | plat::SERIAL_TIMEOUT;
  const std::vector<Case> cases = {
      {SERIAL_CTS, fake::SERIAL_LINE_IDLE, -1}, {SERIAL_DSR, fake::SERIAL_LINE_IDLE, -1},
      {0, fake::SERIAL_LINE_IDLE, 256 - 44},    {0, timed_out, 256 - 44},  // not ready is tested first
      {SERIAL_DSR, timed_out, 256 - 45},        {SERIAL_CTS, plat::SERIAL_TIMEOUT, 256 - 45},
  };
  for (const auto& c : cases) {
    SetUp();
    settings_file("PLOTTER=2,7,0,8,1\r\n");
    fake::serial_set_modem(0, c.modem);
    fake::serial_set_line(0, c.line);
    plot_one();
    EXPECT_EQ(status_, c.status) << c.modem << " " << c.line;
    EXPECT_EQ(fake::serial_inits(0).size(), 1u);
    if (c.status == 256 - 45) {
      EXPECT_EQ(fake::err_text(), "Serial port timeout; check connection \n");
    }
    if (c.status != -1) {
      EXPECT_TRUE(fake::serial_sent(0).empty()) << c.modem << " " << c.line;
      EXPECT_EQ(fake::out_text(), "");
    }
  }
}

// A line the port's driver does not set as the entry asks is a setting
// that does not work: not ready, with the port's line saying what the
// driver set, and nothing sent. On a pseudo-terminal only the rate counts.
TEST_F(PlotterCom, ALineTheDriverChangesIsNotReadyAndSaysWhy) {
  struct Case {
    const char* entry;
    uint8_t init_byte;
    plat::LineSettings given;
    bool no_wire;
    const char* line;  // "" when plotted
  };
  const std::vector<Case> cases = {
      {"PLOTTER=2,7,1,7,1",
       0xFA,
       {9600, 8, 'E', 1},
       false,
       "COM1 /dev/ttyUSB0: asked for 7E1 at 9600 baud, the driver set 8E1 at 9600 baud\n"},
      {"PLOTTER=2,0,0,8,1",
       0x03,
       {300, 8, 'N', 1},
       false,
       "COM1 /dev/ttyUSB0: asked for 8N1 at 110 baud, the driver set 8N1 at 300 baud\n"},
      {"PLOTTER=2,7,1,7,1", 0xFA, {9600, 8, 'N', 1}, true, ""},
      {"PLOTTER=2,7,2,8,2", 0xEF, {9600, 8, 'N', 2}, true, ""},
      {"PLOTTER=2,5,0,8,1",
       0xA3,
       {4800, 8, 'N', 1},
       true,
       "COM1 /dev/ttyUSB0: asked for 8N1 at 2400 baud, the driver set 8N1 at 4800 baud\n"},
  };
  for (const auto& c : cases) {
    SetUp();
    status_ = -1;
    settings_file(std::string(c.entry) + "\r\n");
    fake::serial_set_port_info(0, plat::PortState::present, "/dev/ttyUSB0");
    fake::serial_driver_sets(0, c.init_byte, c.given);
    if (c.no_wire) fake::serial_set_no_wire(0);
    const std::string bytes = plot_one();
    if (c.line[0] == '\0') {
      EXPECT_EQ(status_, -1) << c.entry << ": " << fake::err_text();
      EXPECT_EQ(fake::serial_sent_text(0), lf_line_ends(bytes)) << c.entry;
      continue;
    }
    EXPECT_EQ(status_, 256 - 44) << c.entry;
    EXPECT_EQ(fake::err_text(), std::string("Serial port not ready; check connection: \n") + c.line) << c.entry;
    EXPECT_TRUE(fake::serial_sent(0).empty()) << c.entry;
    EXPECT_EQ(fake::out_text(), "") << c.entry;
  }
}

TEST_F(PlotterCom, WaitsWhileTheTransmitterIsBusy) {
  struct Case {
    const char* name;
    uint64_t busy_from;
    uint64_t busy_until;
    std::size_t held;  // index of the first byte held back
  };
  // Every byte goes out at once unless something holds it; the XOFF after
  // "IP;" with its XON at 20000 moves the later bytes into the busy time.
  const std::vector<Case> cases = {
      {"busy from the start", 0, 15000, 0},
      {"busy when XON comes", 10000, 30000, 3},
  };
  for (const auto& c : cases) {
    SetUp();
    settings_file("PLOTTER=2,7,0,8,1\r\n");
    if (c.held > 0) {
      fake::serial_add_rule(0, {.trigger = "IP;", .reply = std::string(1, XOFF), .times = 1});
      fake::serial_arrive(0, 20000, std::string(1, XON));
    }
    fake::serial_line_at(0, c.busy_from, fake::SERIAL_TX_BUSY);
    fake::serial_line_at(0, c.busy_until, fake::SERIAL_LINE_IDLE);
    std::string bytes = plot_one();
    ASSERT_EQ(status_, -1) << c.name << ": " << fake::err_text();
    EXPECT_EQ(fake::serial_sent_text(0), lf_line_ends(bytes)) << c.name;
    if (c.held > 0) {
      EXPECT_LT(sent_at(0, c.held - 1), c.busy_from) << c.name;
    }
    EXPECT_GE(sent_at(0, c.held), c.busy_until) << c.name << ": sent while the transmitter was busy";
  }
}

TEST_F(PlotterCom, XoffPausesUntilXon) {
  settings_file("PLOTTER=2,7,0,8,1\r\n");
  fake::serial_add_rule(0, {.trigger = "IP;", .reply = std::string(1, XOFF), .times = 1});
  fake::serial_arrive(0, 20000, std::string(1, XON));
  std::string bytes = plot_one();
  ASSERT_EQ(status_, -1) << fake::err_text();
  EXPECT_EQ(fake::serial_sent_text(0), lf_line_ends(bytes));
  EXPECT_LT(sent_at(0, 2), 20000u);
  EXPECT_GE(sent_at(0, 3), 20000u) << "sent during XOFF";
  EXPECT_EQ(fake::serial_untaken(0), 0u);
}

TEST_F(PlotterCom, WaitsForAModemLineAfterXon) {
  settings_file("PLOTTER=2,7,0,8,1\r\n");
  fake::serial_add_rule(0, {.trigger = "IP;", .reply = std::string(1, XOFF), .times = 1});
  fake::serial_arrive(0, 20000, std::string(1, XON));
  fake::serial_modem_at(0, 10000, 0);
  fake::serial_modem_at(0, 30000, SERIAL_DSR);
  std::string bytes = plot_one();
  ASSERT_EQ(status_, -1) << fake::err_text();
  EXPECT_EQ(fake::serial_sent_text(0), lf_line_ends(bytes));
  EXPECT_GE(sent_at(0, 3), 30000u) << "sent without CTS or DSR";
}

TEST_F(PlotterCom, OtherReceivedCharactersAreDropped) {
  settings_file("PLOTTER=2,7,0,8,1\r\n");
  fake::serial_arrive(0, 0, "garbage\r\n");
  std::string bytes = plot_one();
  ASSERT_EQ(status_, -1) << fake::err_text();
  EXPECT_EQ(fake::serial_sent_text(0), lf_line_ends(bytes));
  EXPECT_EQ(fake::serial_untaken(0), 0u);
}

TEST_F(PlotterCom, EscapeDuringXoffEndsWithAnEmptyLine) {
  settings_file("PLOTTER=2,7,0,8,1\r\n");
  fake::serial_add_rule(0, {.trigger = "IP;", .reply = std::string(1, XOFF), .times = 1});
  fake::push_key_at(3000, 'q');
  fake::push_key_at(9000, plat::KEY_ESC);
  std::string bytes = plot_one();
  EXPECT_EQ(status_, 0);
  EXPECT_EQ(fake::out_text(), ANNOUNCE);
  EXPECT_EQ(fake::err_text(), "\n");
  EXPECT_EQ(fake::serial_sent_text(0), "IP;");
  EXPECT_EQ(bytes.substr(bytes.size() - 7), "SP 0;\r\n") << "the plot file stays complete";
}

// A line that goes in the middle of a plot is the serial time-out, as soon
// as the loss shows, whatever the plotter was waiting for; the plot file
// stays whole on disk.
struct LossCase {
  const char* name;
  uint64_t xon_at;        // 0: no XOFF after "IP;"
  uint64_t modem_off_at;  // 0: CTS and DSR stay on
  uint64_t unplug_at;     // 0: once "IP;" has gone out
};
void PrintTo(const LossCase& c, std::ostream* os) { *os << c.name; }

class PlotterComLoss : public PlotterCom, public ::testing::WithParamInterface<LossCase> {};

TEST_P(PlotterComLoss, EndsWithTheSerialTimeOut) {
  const LossCase& c = GetParam();
  settings_file("PLOTTER=2,7,0,8,1\r\n");
  if (c.xon_at > 0) {
    fake::serial_add_rule(0, {.trigger = "IP;", .reply = std::string(1, XOFF), .times = 1});
    fake::serial_arrive(0, c.xon_at, std::string(1, XON));
  }
  if (c.modem_off_at > 0) fake::serial_modem_at(0, c.modem_off_at, 0);
  if (c.unplug_at > 0)
    fake::serial_unplug_at(0, c.unplug_at);
  else
    fake::serial_add_rule(0, {.trigger = "IP;", .reply = "", .times = 1, .unplug = true});
  std::string bytes = plot_one();
  EXPECT_EQ(status_, 256 - 45);
  EXPECT_EQ(fake::out_text(), ANNOUNCE);
  EXPECT_EQ(fake::err_text(), "Serial port timeout; check connection \n");
  EXPECT_EQ(fake::serial_sent_text(0), "IP;");
  EXPECT_EQ(fake::serial_lost_calls(0), 0u);
  EXPECT_EQ(fake::now_us(), c.unplug_at) << "ended as the line went";
  EXPECT_EQ(bytes.substr(bytes.size() - 7), "SP 0;\r\n") << "the plot file stays complete";
}

INSTANTIATE_TEST_SUITE_P(Lines, PlotterComLoss,
                         ::testing::Values(LossCase{"while_sending", 0, 0, 0},
                                           LossCase{"while_xoff_holds_the_plot", 20000, 0, 9000},
                                           LossCase{"while_cts_and_dsr_are_off", 20000, 10000, 50000}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlotterCom, EveryPlotInitialisesThePortAgain) {
  settings_file("PLOTTER=3,7,0,8,1\r\n");
  std::string sent;
  for (int i = 0; i < 3; ++i) {
    std::string bytes = plot_one();
    ASSERT_EQ(status_, -1) << fake::err_text();
    sent += lf_line_ends(bytes);
  }
  EXPECT_EQ(fake::serial_inits(1).size(), 3u);
  EXPECT_EQ(fake::serial_sent_text(1), sent);
}

}  // namespace
