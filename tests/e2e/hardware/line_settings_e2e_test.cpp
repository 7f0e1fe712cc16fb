// The line as the driver sets it, and a line the driver hangs up. The
// model's CP210x profile changes what its part cannot set (a CP2101 takes 8
// data bits and one stop bit alone, every part raises a rate below its
// least): a probe reads the settings back, and pullwave, pushwave and the
// serial plotter end with the port's serial error and a line that says
// what was asked and what the driver set, having sent nothing. A UART
// whose settings lack CLOCAL is hung up when DCD drops, as the probe shows;
// the programs set CLOCAL before they first drop DTR, so a cable that loops
// DTR back to DCD does not hang their line up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/hardware/hardware_model.h"
#include "tests/support/far_end.h"
#include "tests/support/run_program.h"
#include "tests/support/transfer_session.h"
#include "tests/support/wave_text.h"

namespace {

constexpr const char* DTR_BIT = "2";  // TIOCM_DTR, for the probe to clear

// The probe over a UART of the script's statements, and the UART's log.
struct ProbeRun {
  RunResult run;
  std::vector<ModelEvent> log;
};
ProbeRun probe(const std::vector<std::string>& statements, const std::string& line, const std::string& text,
               const std::string& clear_lines = "0", bool clocal = true) {
  TempDir dir;
  FarEnd far;
  HardwareModel model(dir);
  model.uart(far.device(), "uart", statements);
  const std::string settings = clocal ? line : line + (line.find(':') == std::string::npos ? ":8N1" : "") + ":noclocal";
  std::vector<std::string> argv = {Q57_HW_MODEL_PROBE, far.device(), settings, text, clear_lines};
  RunOptions options;
  options.env = model.env();
  RunResult run = run_program(argv, options);
  return {run, model.log("uart")};
}

// The settings line of the probe's output.
std::string settings_read_back(const RunResult& run) {
  const std::size_t at = run.out.find("settings ");
  if (at == std::string::npos) return "";
  return run.out.substr(at + 9, run.out.find('\n', at) - at - 9);
}

struct RewriteCase {
  const char* name;
  std::vector<std::string> statements;
  const char* asked;  // the probe's line
  const char* given;  // as tcgetattr reads it back
  // The line the chip runs, as the model's log has it, where the driver
  // reads back what its chip does not make; nullptr: not looked at.
  const char* chip = nullptr;
};
void PrintTo(const RewriteCase& c, std::ostream* os) { *os << c.name; }

class DriverSettings : public testing::TestWithParam<RewriteCase> {};

TEST_P(DriverSettings, ReadBackAsTheDriverSetThem) {
  const RewriteCase& c = GetParam();
  const ProbeRun probed = probe(c.statements, c.asked, "");
  ASSERT_EQ(probed.run.status, 0) << probed.run.out << probed.run.err;
  EXPECT_EQ(settings_read_back(probed.run), c.given) << probed.run.out;
  if (!c.chip) return;
  const std::vector<ModelEvent> lines = events_of(probed.log, "line");
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().arg, c.chip);
}

INSTANTIATE_TEST_SUITE_P(
    Parts, DriverSettings,
    testing::Values(
        // cp210x_change_speed clamps to the part's least rate, 300 baud.
        RewriteCase{"Cp2102Raises110To300", {"profile cp210x"}, "110", "300 8N1"},
        RewriteCase{"Cp2102Raises150To300", {"profile cp210x"}, "150", "300 8N1"},
        RewriteCase{"Cp2102TakesItsRatesAsAsked", {"profile cp210x"}, "1200", "1200 8N1"},
        // Only a CP2101 is held to CS8 and one stop bit; its parity stays.
        RewriteCase{"Cp2102Takes7E1", {"profile cp210x"}, "9600:7E1", "9600 7E1"},
        RewriteCase{"Cp2101Makes7E1Into8E1", {"profile cp210x", "part cp2101"}, "9600:7E1", "9600 8E1"},
        RewriteCase{"Cp2101Makes8N2Into8N1", {"profile cp210x", "part cp2101"}, "2400:8N2", "2400 8N1"},
        RewriteCase{"Cp2101KeepsOddParity", {"profile cp210x", "part cp2101"}, "9600:8O1", "9600 8O1"},
        // The CP2105's second interface sets nothing below 2400 baud.
        RewriteCase{"Cp2105SciRaises1200To2400", {"profile cp210x", "part cp2105-sci"}, "1200", "2400 8N1"},
        RewriteCase{"Cp2105SciTakes9600", {"profile cp210x", "part cp2105-sci"}, "9600", "9600 8N1"},
        // A part that runs at the rate its divisor gives: 300 baud is one.
        RewriteCase{"Cp2104Raises110To300", {"profile cp210x", "part cp2104"}, "110", "300 8N1"},
        RewriteCase{"Cp2104Takes300", {"profile cp210x", "part cp2104"}, "300", "300 8N1"},
        // The other drivers take the settings as asked.
        RewriteCase{"Uart16550Takes110And7O2", {}, "110:7O2", "110 7O2"},
        RewriteCase{"FtdiTakes7E1", {"profile ftdi"}, "9600:7E1", "9600 7E1"},
        // The line the chip runs where the driver reads back what was asked:
        // an FTDI chip's divisor below 184 baud
        // (ftdi_232bm_baud_base_to_divisor), an old CH341's frame
        // (ch341_set_baudrate_lcr).
        RewriteCase{"Ftdi110RunsAt275", {"profile ftdi"}, "110", "110 8N1", "275.5 baud 10 bits"},
        RewriteCase{"Ftdi150RunsAt829", {"profile ftdi"}, "150", "150 8N1", "829.5 baud 10 bits"},
        RewriteCase{"Ftdi300RunsAt300", {"profile ftdi"}, "300", "300 8N1", "300 baud 10 bits"},
        RewriteCase{"Ftdi9600RunsAt9600", {"profile ftdi"}, "9600", "9600 8N1", "9600 baud 10 bits"},
        RewriteCase{"Ftdi19200RunsAt19200", {"profile ftdi"}, "19200", "19200 8N1", "19200 baud 10 bits"},
        RewriteCase{"OldCh341Runs8E1As8N1",
                    {"profile ch341", "ch341-version 0x27"},
                    "9600:8E1",
                    "9600 8E1",
                    "9600 baud 10 bits"},
        RewriteCase{
            "NewCh341Runs8E1", {"profile ch341", "ch341-version 0x30"}, "9600:8E1", "9600 8E1", "9600 baud 11 bits"}),
    [](const auto& info) { return std::string(info.param.name); });

// The far end sees the rate the driver set.
TEST(DriverSettingsModel, TheLineRunsAtTheRateTheDriverSet) {
  const ProbeRun probed = probe({"profile cp210x", "part cp2105-sci"}, "1200", "");
  ASSERT_EQ(probed.run.status, 0) << probed.run.out;
  const std::vector<ModelEvent> lines = events_of(probed.log, "line");
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().arg, "2400 baud 10 bits");
}

// A serial plotter's entry asks for a line the driver changes (a CP2101
// takes 8 data bits alone), or one it reports as set: where the driver is
// known to take a rate its chip cannot make, the port is not ready, with
// nothing sent; a line it may or may not make is plotted.
struct PlotterLineCase {
  const char* name;
  std::vector<std::string> statements;
  const char* entry;
  const char* refusal;  // the port's line after the device; "" for a plot that goes
};
void PrintTo(const PlotterLineCase& c, std::ostream* os) { *os << c.name; }

class LineAsTheDriverSetIt : public testing::TestWithParam<PlotterLineCase> {};

TEST_P(LineAsTheDriverSetIt, APlotterLineTheAdapterDoesNotMakeIsNotReady) {
  const PlotterLineCase& c = GetParam();
  TempDir dir;
  FarEnd plotter;
  ASSERT_FALSE(plotter.device().empty());
  dir.write("a.wfm", ch1_wave({0x80, 0x90, 0xA0}));
  dir.write("set.txt", c.entry);
  HardwareModel model(dir);
  model.uart(plotter.device(), "uart", c.statements);
  RunOptions options;
  options.cwd = dir.path();
  options.env = model.env();
  options.env.emplace_back("UTILCOM1", plotter.device());
  options.env.emplace_back("UTILSET", dir.file("set.txt"));
  RunResult plot = run_program({built_program("plotwave"), "-p", "a"}, options);
  if (c.refusal[0] != '\0') {
    EXPECT_EQ(plot.status, 256 - 44);
    EXPECT_EQ(plot.err, "Serial port not ready; check connection: \nCOM1 " + plotter.device() + c.refusal + "\n");
    EXPECT_EQ(plot.out.find("Plotting"), std::string::npos) << plot.out;
    EXPECT_TRUE(events_of(model.log("uart"), "write").empty()) << "nothing is sent";
    EXPECT_EQ(plotter.received(), "");
  } else {
    EXPECT_EQ(plot.status, 0) << plot.err;
    EXPECT_FALSE(events_of(model.log("uart"), "write").empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Entries, LineAsTheDriverSetIt,
    testing::Values(PlotterLineCase{"Cp2101At7E1",
                                    {"profile cp210x", "part cp2101"},
                                    "PLOTTER=2,7,1,7,1\r\n",
                                    ": asked for 7E1 at 9600 baud, the driver set 8E1 at 9600 baud"},
                    PlotterLineCase{"Ftdi110",
                                    {"profile ftdi"},
                                    "PLOTTER=2,0,0,8,1\r\n",
                                    ": asked for 8N1 at 110 baud: the ftdi_sio driver takes it, but below 184 baud its "
                                    "chip runs at another rate"},
                    PlotterLineCase{"Ftdi150",
                                    {"profile ftdi"},
                                    "PLOTTER=2,1,0,8,1\r\n",
                                    ": asked for 8N1 at 150 baud: the ftdi_sio driver takes it, but below 184 baud its "
                                    "chip runs at another rate"},
                    PlotterLineCase{"Ftdi9600", {"profile ftdi"}, "PLOTTER=2,7,0,8,1\r\n", ""},
                    // A CH341's version is not shown: its driver's line goes.
                    PlotterLineCase{"Ch341At7E1", {"profile ch341"}, "PLOTTER=2,7,1,7,1\r\n", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A CP2105's second interface sets nothing below 2400 baud: a transfer
// fixed at 1200 finds its port not available, and sends nothing. Its
// first initialisation, at 110 baud, is raised too, which is no fault.
struct TransferCase {
  const char* name;
  const char* program;
  const char* settings;
  std::vector<std::string> args;
  int status;
  std::string out;  // after the heading
  std::string err;  // DEVICE stands for COM1's device
};
void PrintTo(const TransferCase& c, std::ostream* os) { *os << c.name; }

class RateTheDriverRaises : public testing::TestWithParam<TransferCase> {};

TEST_P(RateTheDriverRaises, MakesThePortNotAvailable) {
  const TransferCase& c = GetParam();
  SimProcess sim({"--baud", "1200"});
  TransferSession session(sim, c.settings);
  session.dir().write("w.wfm", ch1_wave({0x40, 0x41, 0x42}));
  HardwareModel model(session.dir());
  model.uart(sim.far_end(), "uart", {"profile cp210x", "part cp2105-sci"});
  RunResult run = session.run(c.program, c.args, model.env());
  EXPECT_EQ(run.status, c.status);
  const std::string heading = std::string(c.program) == "pullwave" ? pull_heading() : push_heading();
  EXPECT_EQ(run.out, heading + c.out);
  EXPECT_EQ(run.err, with_device(c.err, sim.far_end()));
  EXPECT_EQ(sim.received(), "");
  EXPECT_TRUE(events_of(model.log("uart"), "write").empty()) << "nothing is sent";
  EXPECT_FALSE(session.dir().exists("t.wfm"));
}

constexpr const char* REFUSED_1200 = "COM1 DEVICE: asked for 8N1 at 1200 baud, the driver set 8N1 at 2400 baud\n";

INSTANTIATE_TEST_SUITE_P(
    Transfers, RateTheDriverRaises,
    testing::Values(TransferCase{"Pull",
                                 "pullwave",
                                 "PULLWAVE=COM1,1200\r\n",
                                 {"CH1", "t"},
                                 1,
                                 "Comm port specified in setup environment variable \"PULLWAVE\": COM1 not available\n",
                                 REFUSED_1200},
                    TransferCase{
                        "Push",
                        "pushwave",
                        "PUSHWAVE=COM1,1200\r\n",
                        {"REF1", "w"},
                        256 - 58,
                        "",
                        std::string("Comm port not available; check setup entry PUSHWAVE: COM1\n") + REFUSED_1200}),
    [](const auto& info) { return std::string(info.param.name); });

// The model's own rule: DCD that drops on a line without CLOCAL hangs it
// up, and the next call fails; with CLOCAL nothing happens. Here the probe
// drops DTR on a cable that loops it back to DCD, then asks for the modem
// lines.
struct CarrierCase {
  const char* name;
  std::vector<std::string> statements;
  bool clocal;
  bool hung_up;
};
void PrintTo(const CarrierCase& c, std::ostream* os) { *os << c.name; }

class CarrierLoss : public testing::TestWithParam<CarrierCase> {};

TEST_P(CarrierLoss, HangsUpALineWithoutClocal) {
  const CarrierCase& c = GetParam();
  const ProbeRun probed = probe(c.statements, "9600", "", DTR_BIT, c.clocal);
  const RunResult& run = probed.run;
  const std::vector<ModelEvent>& log = probed.log;
  if (c.hung_up) {
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("error TIOCMGET 5\n"), std::string::npos) << run.out;  // EIO
    EXPECT_EQ(events_of(log, "hangup").size(), 1u);
  } else {
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("\nlines "), std::string::npos) << run.out;
    EXPECT_TRUE(events_of(log, "hangup").empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, CarrierLoss,
    testing::Values(CarrierCase{"LoopedDtrWithoutClocal", {"dcd-follows-dtr"}, false, true},
                    CarrierCase{"LoopedDtrWithClocal", {"dcd-follows-dtr"}, true, false},
                    CarrierCase{"FtdiWithoutClocal", {"profile ftdi", "dcd-follows-dtr"}, false, true},
                    CarrierCase{"CdcAcmWithoutClocal", {"profile cdc-acm", "dcd-follows-dtr"}, false, true},
                    // cp210x.c takes in no modem-status events.
                    CarrierCase{"Cp210xDoesNotHangUp", {"profile cp210x", "dcd-follows-dtr"}, false, false},
                    // DTR dropped on a cable that does not loop it: DCD stays.
                    CarrierCase{"DtrAloneWithoutClocal", {}, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A line hung up answers as the kernel's hung-up file does: reads at the
// end of the file, writes and every other call failing with EIO.
TEST(CarrierLossModel, ADropWhileSendingHangsUpTheLine) {
  const ProbeRun probed = probe({"at sent 2 lines dsr cts"}, "9600", "ABCDEFGH", "0", false);
  EXPECT_EQ(probed.run.status, 1);
  const bool queue_failed = probed.run.out.find("error TIOCOUTQ 5\n") != std::string::npos;
  const bool transmitter_failed = probed.run.out.find("error TIOCSERGETLSR 5\n") != std::string::npos;
  EXPECT_TRUE(queue_failed != transmitter_failed) << probed.run.out;
  EXPECT_EQ(events_of(probed.log, "hangup").size(), 1u);
}

// The transfers over a cable that loops DTR back to DCD, on a device left
// without CLOCAL by its last user: the DTR drop of every connect would
// hang the line up before the line is set, were CLOCAL not set first.
TEST(CarrierLossPrograms, APullOverALoopedCableIsNotHungUp) {
  SimProcess sim;
  TransferSession session(sim, "PULLWAVE=COM1,9600\r\n");
  HardwareModel model(session.dir());
  model.uart(sim.far_end(), "uart", {"clocal off", "dcd-follows-dtr"});
  RunResult pull = session.run("pullwave", {"CH1", "t"}, model.env());
  ASSERT_EQ(pull.status, 0) << pull.err;
  EXPECT_TRUE(session.dir().exists("t.wfm"));
  const std::vector<ModelEvent> log = model.log("uart");
  const std::vector<ModelEvent> dtr = events_of(log, "dtr");
  ASSERT_GE(dtr.size(), 2u);
  EXPECT_EQ(dtr[0].arg, "0") << "DTR was dropped, and DCD with it";
  EXPECT_TRUE(events_of(log, "hangup").empty());
  EXPECT_EQ(bytes_of(log, "tx"), std::string(HANDSHAKE) + "CURV? CH1;");
}

}  // namespace
