// plotwave -p into the device that UTILLPT1 names: a plain file, a FIFO
// with a reader, a FIFO without one, and no device at all.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/support/fifo_reader.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wave_text.h"

namespace {

// The program built in this tree.
const std::string PLOTWAVE = std::string(Q57_BIN_DIR) + "/plotwave";

const std::string CH1_EXAMPLE = "CURV CH1:01010D480200000480817FA000;";
const std::string ANNOUNCE = "Plotting...(ESC to abort)";

class PlotLpt : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.write("a.wfm", CH1_EXAMPLE);
    dir_.write("b.wfm", CH1_EXAMPLE);
    dir_.write("utilset.txt", "PLOTTER=0,7,0,8,1\r\n");
  }
  RunResult plot(const std::vector<std::string>& args, const std::string& device) {
    std::vector<std::string> argv = {PLOTWAVE};
    argv.insert(argv.end(), args.begin(), args.end());
    RunOptions opts;
    opts.cwd = dir_.path();
    opts.env = {{"UTILLPT1", device}};
    opts.unset = {"UTILSET"};
    return run_program(argv, opts);
  }
  TempDir dir_;
};

TEST_F(PlotLpt, IntoAFileNamedByUtillpt1) {
  RunResult r = plot({"-p", "a"}, dir_.file("lpt1.out"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.find(ANNOUNCE), r.out.size() - ANNOUNCE.size());
  std::string plot_file = dir_.read("a.plt");
  EXPECT_EQ(dir_.read("lpt1.out"), lf_line_ends(plot_file));
  EXPECT_NE(plot_file, lf_line_ends(plot_file)) << "the plot file keeps its CR LF";
}

TEST_F(PlotLpt, EveryPlotOfARunInTurnWithA) {
  dir_.write("lpt1.out", "left over from before\n");
  RunResult r = plot({"-ap", "?.wfm"}, dir_.file("lpt1.out"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find(ANNOUNCE + ANNOUNCE), std::string::npos) << r.out;
  EXPECT_EQ(dir_.read("lpt1.out"), lf_line_ends(dir_.read("a.plt")) + lf_line_ends(dir_.read("b.plt")));
}

TEST_F(PlotLpt, IntoAFifoWithAReader) {
  std::string fifo = dir_.file("plotter.fifo");
  FifoReader reader(fifo);
  ASSERT_TRUE(reader.ok());
  RunResult r = plot({"-p", "a"}, fifo);
  std::string received = reader.stop();
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(received, lf_line_ends(dir_.read("a.plt")));
}

// A line after the message says why the port's device did not open.
TEST_F(PlotLpt, OffLineWithoutAReaderOrADevice) {
  std::string fifo = dir_.file("nobody.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string missing = dir_.file("no/such/folder/lp");
  struct Case {
    std::string device;
    std::string why;
  };
  for (const Case& c : {Case{fifo, "LPT1 " + fifo + ": a FIFO with no program reading it\n"},
                        Case{"", "LPT1: no device (set UTILLPT1)\n"},
                        Case{missing, "LPT1 " + missing + ": no device (No such file or directory)\n"}}) {
    RunResult r = plot({"-p", "a"}, c.device);
    EXPECT_EQ(r.status, 256 - 48) << c.device;
    EXPECT_EQ(r.err, "Printer off line \n" + c.why) << c.device;
    EXPECT_EQ(r.out.find(ANNOUNCE), std::string::npos);
    EXPECT_TRUE(dir_.exists("a.plt"));
  }
}

TEST_F(PlotLpt, ADeviceWithoutStatusLinesIsSelected) {
  // /dev/null refuses the parallel-port status request like a USB printer.
  RunResult r = plot({"-p", "a"}, "/dev/null");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.find(ANNOUNCE), r.out.size() - ANNOUNCE.size());
}

}  // namespace
