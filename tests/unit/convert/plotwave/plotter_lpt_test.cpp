// Sending a plot to a printer port: the PLOTTER= entry, the four status
// tests in their order, the waits before every character and ESC.
#include <string>
#include <vector>

#include "platform/fake/fake_printer.h"
#include "platform/terminal.h"
#include "tests/unit/convert/plotwave/plot_fixture.h"

namespace {

using plat::PRINTER_IO_ERROR;
using plat::PRINTER_PAPER_OUT;
using plat::PRINTER_SELECTED;
using plat::PRINTER_TIMEOUT;

constexpr const char* ANNOUNCE = "Plotting...(ESC to abort)";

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
  // One status test before sending, then a status read before every byte.
  std::string expected_calls = "s";
  for (std::size_t i = 0; i < fake::printer_output(0).size(); ++i) expected_calls += "sp";
  EXPECT_EQ(fake::printer_calls(0), expected_calls);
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
  fake::queue_printer_status(0, {ready, PRINTER_PAPER_OUT, PRINTER_TIMEOUT | ready, PRINTER_IO_ERROR | ready,
                                 ready, 0});
  std::string bytes = plot_one();
  ASSERT_EQ(status_, -1) << fake::err_text();
  EXPECT_EQ(fake::printer_output(0), lf_line_ends(bytes));
  EXPECT_EQ(fake::printer_calls(0).substr(0, 8), "s" "ssssp" "sp");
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
