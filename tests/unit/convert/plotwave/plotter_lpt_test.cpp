// Sending a plot to a printer port: the PLOTTER= entry, the four status
// tests in their order, the waits before every character and ESC.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/terminal.h"
#include "tests/support/fake/fake_printer.h"
#include "tests/unit/convert/plotwave/plot_fixture.h"

namespace {

using plat::PRINTER_IO_ERROR;
using plat::PRINTER_PAPER_OUT;
using plat::PRINTER_SELECTED;
using plat::PRINTER_TIMEOUT;

constexpr const char* ANNOUNCE = "Plotting...(ESC to abort)";
constexpr std::size_t PIECE = 79;    // the most characters of the plot file read at once
constexpr std::size_t BLOCK = 1024;  // the most characters printed at once

// The blocks in which the plot goes to the printer, one print each, as the
// fake printer takes every block whole: the pieces in which the file is
// read (a line, or the next 79 characters of a longer one), gathered while
// they fit.
std::size_t blocks_of(const std::string& text) {
  std::size_t blocks = 0, in_block = BLOCK;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find('\n', start);
    const std::size_t line_end = end == std::string::npos ? text.size() : end + 1;
    const std::size_t length = std::min(line_end - start, PIECE);
    if (in_block + length > BLOCK) {
      ++blocks;
      in_block = 0;
    }
    in_block += length;
    start += length;
  }
  return blocks;
}

class PlotterLpt : public PlotFixture {
 protected:
  std::string plot_one() { return plot({ch1_wave({0x80, 0x81, 0x7F, 0xA0})}, option_bit(PLOTWAVE_TOOL, 'p')); }
};

TEST_F(PlotterLpt, WholeFileArrivesWithLfLineEnds) {
  settings_file("PLOTTER=0,7,0,8,1\r\n");
  std::string bytes = plot_one();
  ASSERT_EQ(status_, -1) << fake::err_text();
  EXPECT_EQ(fake::printer_output(0), lf_line_ends(bytes));
  EXPECT_EQ(fake::printer_output(0).find('\r'), std::string::npos);
  EXPECT_EQ(fake::printer_output(1), "");
  EXPECT_EQ(fake::out_text(), ANNOUNCE);
  // One status test before sending, a status read before every block, and
  // one after the last, which finds it gone.
  std::string expected_calls = "s";
  const std::size_t blocks = blocks_of(fake::printer_output(0));
  ASSERT_GT(blocks, 1u);
  for (std::size_t i = 0; i < blocks; ++i) expected_calls += "sp";
  EXPECT_EQ(fake::printer_calls(0), expected_calls + "s");
}

TEST_F(PlotterLpt, SecondPrinterPort) {
  settings_file("PLOTTER=1,7,0,8,1\r\n");
  std::string bytes = plot_one();
  ASSERT_EQ(status_, -1) << fake::err_text();
  EXPECT_EQ(fake::printer_output(1), lf_line_ends(bytes));
  EXPECT_EQ(fake::printer_calls(0), "");
}

TEST_F(PlotterLpt, StatusTestsInTheirOrder) {
  struct Case {
    uint8_t status;
    int code;
    const char* message;
  };
  const std::vector<Case> cases = {
      {PRINTER_PAPER_OUT | PRINTER_TIMEOUT | PRINTER_IO_ERROR, -48, "Printer off line \n"},
      {0, -48, "Printer off line \n"},
      {PRINTER_SELECTED | PRINTER_PAPER_OUT | PRINTER_TIMEOUT | PRINTER_IO_ERROR, -49, "Printer out of paper \n"},
      {PRINTER_SELECTED | PRINTER_TIMEOUT | PRINTER_IO_ERROR, -47, "Parallel port timeout; check conneciton \n"},
      {PRINTER_SELECTED | PRINTER_IO_ERROR, -46, "Parallel port error; check connection \n"},
  };
  for (const auto& c : cases) {
    SetUp();
    settings_file("PLOTTER=0,7,0,8,1\r\n");
    fake::set_printer_status(0, c.status);
    std::string bytes = plot_one();
    EXPECT_EQ(status_, 256 + c.code) << int(c.status);
    EXPECT_EQ(fake::err_text(), c.message);
    EXPECT_EQ(fake::out_text(), "") << "announced before the test";
    EXPECT_EQ(fake::printer_calls(0), "s") << "sent before the test";
    EXPECT_EQ(bytes.substr(bytes.size() - 7), "SP 0;\r\n") << "the plot file stays complete";
  }
}

TEST_F(PlotterLpt, ADeviceNameTooLongToOpenIsRefusedByName) {
  const std::string longest = "/dev/" + std::string(plat::DEVICE_PATH_MAX - 5, 'x');
  for (int port : {0, 1}) {
    SetUp();
    settings_file(port == 0 ? "PLOTTER=0,7,0,8,1\r\n" : "PLOTTER=1,7,0,8,1\r\n");
    fake::set_printer_device(port, longest + "x");
    plot_one();
    EXPECT_EQ(status_, 256 - 48) << port;
    EXPECT_EQ(fake::err_text(), "Printer off line \n" + std::string(port == 0 ? "LPT1 " : "LPT2 ") + longest +
                                    "x: name longer than the longest path this system opens\n");
    EXPECT_EQ(fake::printer_calls(port), "") << "nothing cut to fit was opened";
  }
  // The longest name the system opens is taken.
  SetUp();
  settings_file("PLOTTER=0,7,0,8,1\r\n");
  fake::set_printer_device(0, longest);
  status_ = -1;
  plot_one();
  EXPECT_EQ(status_, -1) << fake::err_text();
}

// A port whose device did not open is off line, with the system's reason
// on a line of its own after the message; the exit status is the same.
TEST_F(PlotterLpt, ADeviceThatDoesNotOpenSaysWhy) {
  struct Case {
    int port;
    const char* device;
    plat::PortState state;
    const char* reason;
    const char* line;
  };
  const std::vector<Case> cases = {
      {0, "/dev/lp0", plat::PortState::busy, "Device or resource busy",
       "LPT1 /dev/lp0: in use by another program (a print spooler?)\n"},
      {1, "/dev/usb/lp1", plat::PortState::permission_denied, "Permission denied",
       "LPT2 /dev/usb/lp1: permission denied (is the user in the lp group?)\n"},
      {0, "/dev/lp3", plat::PortState::no_device, "No such device or address",
       "LPT1 /dev/lp3: no device (No such device or address)\n"},
      {0, "/dev/lp3", plat::PortState::no_device, "", "LPT1 /dev/lp3: no device (not found)\n"},
      {1, "", plat::PortState::no_device, "", "LPT2: no device (set UTILLPT2)\n"},
      {0, "/tmp/p.fifo", plat::PortState::failed, "a FIFO with no program reading it",
       "LPT1 /tmp/p.fifo: a FIFO with no program reading it\n"},
      {0, "/dev/lp0", plat::PortState::failed, "", "LPT1 /dev/lp0: cannot be opened\n"},
  };
  for (const Case& c : cases) {
    SetUp();
    settings_file(c.port == 0 ? "PLOTTER=0,7,0,8,1\r\n" : "PLOTTER=1,7,0,8,1\r\n");
    fake::set_printer_device(c.port, c.device);
    fake::set_printer_open_failure(c.port, c.state, c.reason);
    plot_one();
    EXPECT_EQ(status_, 256 - 48) << c.line;
    EXPECT_EQ(fake::err_text(), std::string("Printer off line \n") + c.line);
    EXPECT_EQ(fake::out_text(), "");
    EXPECT_EQ(fake::printer_output(c.port), "");
  }
}

TEST_F(PlotterLpt, UnreadableSetupEndsWith57BeforeThePort) {
  for (const char* file : {"", "PLOTPENS=1,1,1\r\n", "PLOTTER=0,7,0,8\r\n", "PLOTTER=\r\n"}) {
    SetUp();
    settings_file(file);
    plot_one();
    EXPECT_EQ(status_, 256 - 57) << file;
    EXPECT_EQ(fake::err_text(), "Missing or illegal plotter setup; Run setup utility. \n");
    EXPECT_EQ(fake::printer_calls(0), "");
  }
}

TEST_F(PlotterLpt, NegativePortCodeIsNotReady) {
  settings_file("PLOTTER=-1,7,0,8,1\r\n");
  plot_one();
  EXPECT_EQ(status_, 256 - 44);
  EXPECT_EQ(fake::err_text(), "Serial port not ready; check connection: \n");
  EXPECT_EQ(fake::printer_calls(0) + fake::printer_calls(1), "");
}

TEST_F(PlotterLpt, WaitsOutPaperTimeoutAndErrorWhileSending) {
  settings_file("PLOTTER=0,7,0,8,1\r\n");
  const uint8_t ready = fake::PRINTER_READY;
  // The status test, then three holds before the first byte; a status that
  // is only off line does not hold.
  fake::queue_printer_status(0,
                             {ready, PRINTER_PAPER_OUT, PRINTER_TIMEOUT | ready, PRINTER_IO_ERROR | ready, ready, 0});
  std::string bytes = plot_one();
  ASSERT_EQ(status_, -1) << fake::err_text();
  EXPECT_EQ(fake::printer_output(0), lf_line_ends(bytes));
  EXPECT_EQ(fake::printer_calls(0).substr(0, 8),
            "s"
            "ssssp"
            "sp");
}

// After the last byte the sender waits while the port reads as timed out,
// that is until a byte the device has not taken yet has gone; ESC ends that
// wait too. Paper out or an error alone, with every byte gone, does not
// hold it.
TEST_F(PlotterLpt, WaitsForTheLastByteToGo) {
  settings_file("PLOTTER=0,7,0,8,1\r\n");
  const std::string bytes = plot_one();
  const std::size_t sent = fake::printer_output(0).size();
  ASSERT_EQ(sent, lf_line_ends(bytes).size());
  const std::size_t blocks = blocks_of(fake::printer_output(0));
  const uint8_t ready = fake::PRINTER_READY;
  struct Case {
    std::vector<uint8_t> after_last;  // the statuses after the last byte
    uint8_t steady;
    bool escape;
    const char* end_calls;  // the calls after the last print
  };
  const std::vector<Case> cases = {
      {{PRINTER_TIMEOUT | ready, PRINTER_TIMEOUT | PRINTER_PAPER_OUT | ready}, ready, false, "sss"},
      {{}, PRINTER_PAPER_OUT | PRINTER_IO_ERROR | ready, false, "s"},
      {{}, PRINTER_TIMEOUT | ready, true, ""},
  };
  for (const Case& c : cases) {
    SetUp();
    settings_file("PLOTTER=0,7,0,8,1\r\n");
    // The status test and one read before every block find the port ready.
    for (std::size_t i = 0; i <= blocks; ++i) fake::queue_printer_status(0, {ready});
    for (uint8_t status : c.after_last) fake::queue_printer_status(0, {status});
    fake::set_printer_status(0, c.steady);
    if (c.escape) fake::push_key_at(1000000, plat::KEY_ESC);
    plot_one();
    EXPECT_EQ(fake::printer_output(0), lf_line_ends(bytes));
    const std::string& calls = fake::printer_calls(0);
    const std::size_t last_print = calls.rfind('p');
    ASSERT_NE(last_print, std::string::npos);
    if (c.escape) {
      EXPECT_EQ(status_, 0);
      EXPECT_EQ(fake::err_text(), "\n");
      EXPECT_GT(calls.size() - last_print - 1, 2u) << "polled until the key came";
      EXPECT_EQ(calls.find_first_not_of('s', last_print + 1), std::string::npos);
    } else {
      EXPECT_EQ(status_, -1) << fake::err_text();
      EXPECT_EQ(calls.substr(last_print + 1), c.end_calls);
    }
  }
}

TEST_F(PlotterLpt, EscapeWhileWaitingEndsWithAnEmptyLine) {
  settings_file("PLOTTER=0,7,0,8,1\r\n");
  fake::queue_printer_status(0, {fake::PRINTER_READY});
  fake::set_printer_status(0, PRINTER_SELECTED | PRINTER_PAPER_OUT);  // paper runs out at once
  fake::push_key_at(1000, 'x');
  fake::push_key_at(5000, plat::KEY_ESC);
  std::string bytes = plot_one();
  EXPECT_EQ(status_, 0);
  EXPECT_EQ(fake::out_text(), ANNOUNCE);
  EXPECT_EQ(fake::err_text(), "\n");
  EXPECT_EQ(fake::printer_output(0), "");
  EXPECT_FALSE(plat::key_waiting());
  EXPECT_EQ(bytes.substr(bytes.size() - 7), "SP 0;\r\n");
}

TEST_F(PlotterLpt, EscapeBetweenCharactersStopsTheSending) {
  settings_file("PLOTTER=0,7,0,8,1\r\n");
  fake::push_keys("\x1b");
  plot_one();
  EXPECT_EQ(status_, 0);
  EXPECT_EQ(fake::err_text(), "\n");
  EXPECT_EQ(fake::printer_calls(0), "ss") << "the key is tested after the first status poll";
}

}  // namespace
