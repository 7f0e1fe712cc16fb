// plotwave -p to LPT1 over the printer-port model: the status it finds
// before the first character ends the run in the order off line, out of
// paper, error; a printer that goes busy, off line, out of paper or into
// error in the middle of a plot holds the sender, and every byte arrives
// once.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/hardware/hardware_model.h"
#include "tests/support/wave_text.h"
#include "tests/support/run_program.h"

namespace {

const std::string PLOTWAVE = std::string(Q57_BIN_DIR) + "/plotwave";
const std::string ANNOUNCE = "Plotting...(ESC to abort)";

// plotwave -p of a.wfm (that wave) in dir, LPT1 being the model's printer
// at dir/lp0.
RunResult plot_to_printer(const TempDir& dir, const HardwareModel& model, const std::string& wave) {
  dir.write("a.wfm", wave);
  dir.write("utilset.txt", "PLOTTER=0,7,0,8,1\r\n");
  RunOptions options;
  options.cwd = dir.path();
  options.env = model.env();
  options.env.emplace_back("UTILLPT1", dir.file("lp0"));
  options.unset = {"UTILSET"};
  // Far beyond a plot that fails at once; short of the lp driver's 10 s
  // wait on a faulted printer that nothing told to fail at once.
  options.time_limit_s = 8;
  return run_program({PLOTWAVE, "-p", "a"}, options);
}

struct StatusCase {
  const char* name;
  const char* state;
  int status;
  const char* message;
};

class PrinterStatus : public testing::TestWithParam<StatusCase> {};

TEST_P(PrinterStatus, BeforeTheFirstCharacterEndsTheRun) {
  const StatusCase& c = GetParam();
  TempDir dir;
  HardwareModel model(dir);
  model.lpt(dir.file("lp0"), "lpt", {std::string("status ") + c.state});
  RunResult run = plot_to_printer(dir, model, ch1_wave({0x80, 0x81, 0x7F, 0xA0}));
  EXPECT_EQ(run.status, c.status);
  EXPECT_EQ(run.err, c.message);
  EXPECT_EQ(run.out.find(ANNOUNCE), std::string::npos);
  EXPECT_EQ(dir.read("lp0"), "") << "nothing printed";
  EXPECT_TRUE(events_of(model.log("lpt"), "accept").empty());
}

// A printer out of paper also shows its error line: the first state that
// applies in the order of testing wins.
INSTANTIATE_TEST_SUITE_P(
    States, PrinterStatus,
    testing::Values(StatusCase{"OffLine", "off-line", 256 - 48, "Printer off line \n"},
                    StatusCase{"PaperOut", "paper-out", 256 - 49, "Printer out of paper \n"},
                    StatusCase{"Error", "error", 256 - 46, "Parallel port error; check connection \n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The printer leaves the ready state after 300 bytes and comes back 300 ms
// later: busy or off line, it refuses bytes and the sender keeps the one it
// could not hand over; out of paper or in error, the sender asks the status
// first and offers nothing. Either way every byte arrives once.
struct MidPlotCase {
  const char* name;
  const char* state;
  bool refuses;  // the sender still offers bytes, which the printer refuses
};

class PrinterMidPlot : public testing::TestWithParam<MidPlotCase> {};

TEST_P(PrinterMidPlot, HoldsTheSenderAndEveryByteArrivesOnce) {
  const MidPlotCase& c = GetParam();
  TempDir dir;
  std::vector<int> samples;
  for (int i = 0; i < 256; ++i) samples.push_back((i * 7) % 256);
  HardwareModel model(dir);
  model.lpt(dir.file("lp0"), "lpt", {std::string("at accepted 300 status ") + c.state + " for 300"});
  RunResult run = plot_to_printer(dir, model, ch1_wave(samples));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.find(ANNOUNCE), run.out.size() - ANNOUNCE.size());
  const std::string expected = lf_line_ends(dir.read("a.plt"));
  ASSERT_GT(expected.size(), 600u);
  EXPECT_EQ(dir.read("lp0"), expected);
  const std::vector<ModelEvent> log = model.log("lpt");
  EXPECT_EQ(bytes_of(log, "accept"), expected);
  ASSERT_EQ(events_of(log, "lines").size(), 1u);
  EXPECT_EQ(!events_of(log, "refuse").empty(), c.refuses);
  const std::vector<ModelEvent> abort = events_of(log, "abort");
  ASSERT_EQ(abort.size(), 1u) << "the printer is told to fail at once";
  EXPECT_EQ(abort[0].arg, "1");
}

INSTANTIATE_TEST_SUITE_P(States, PrinterMidPlot,
                         testing::Values(MidPlotCase{"Busy", "busy", true}, MidPlotCase{"OffLine", "off-line", true},
                                         MidPlotCase{"PaperOut", "paper-out", false},
                                         MidPlotCase{"Error", "error", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
