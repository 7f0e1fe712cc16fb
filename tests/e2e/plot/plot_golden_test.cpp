// plotwave as a user runs it: plot files and pictures compared byte for byte
// with the golden files, and one plot per input with -a.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wave_text.h"

namespace {

// The program built in this tree.
const std::string PLOTWAVE = std::string(Q57_BIN_DIR) + "/plotwave";

// The four-sample channel 1 example waveform.
const std::string CH1_EXAMPLE = "CURV CH1:01010D480200000480817FA000;";
// XY, X 0.2V, Y 5V; seven values, the last without a partner.
const std::string XY_EXAMPLE = xy_wave(0x05, 0x09, {27, 0, 127, 125, 227, 250, 99});

// Run in the directory, with the settings file there.
RunOptions in_dir(const TempDir& dir) {
  RunOptions opts;
  opts.cwd = dir.path();
  opts.unset = {"UTILSET"};
  return opts;
}

std::string golden(const std::string& name) {
  return read_file_bytes(std::string(Q57_SOURCE_DIR) + "/tests/support/golden/plot/" + name);
}

struct GoldenCase {
  std::vector<std::string> args;
  std::string settings;  // the settings file
  std::string input;     // written as in.wfm
  std::string output;    // the plot file the run writes
  std::string golden;
};

TEST(PlotGolden, PlotFilesByteForByte) {
  const std::vector<GoldenCase> cases = {
      {{"in"}, "", CH1_EXAMPLE, "in.plt", "ch1.plt"},
      {{"-s", "in"}, "", CH1_EXAMPLE, "in.plt", "ch1_s.plt"},
      {{"-x", "in", "out"}, "", CH1_EXAMPLE, "out.plt", "ch1_x.plt"},
      {{"-g", "in.wfm", "g.plt"}, "", CH1_EXAMPLE, "g.plt", "ch1_g.plt"},
      {{"-gx", "in"}, "", CH1_EXAMPLE, "in.plt", "ch1_x.plt"},
      {{"-xg", "in"}, "", CH1_EXAMPLE, "in.plt", "ch1_x.plt"},
      {{"-t", "XY", "in", "xy"}, "PLOTPENS=3,4,5\r\n", XY_EXAMPLE, "xy.plt", "xy.plt"},
      // Control characters in a title are dropped: an ETX would end the label
      // and send the rest to the plotter as commands.
      {{"-t", "X\x03\x1b\tY\r\n", "in", "xy"}, "PLOTPENS=3,4,5\r\n", XY_EXAMPLE, "xy.plt", "xy.plt"},
      {{"-v", "in"}, "", CH1_EXAMPLE, "in.svg", "ch1.svg"},
      {{"in", "pic.svg"}, "", CH1_EXAMPLE, "pic.svg", "ch1.svg"},
      {{"in", "Pic.SVG"}, "", CH1_EXAMPLE, "Pic.SVG", "ch1.svg"},
      {{"-v", "in", "pic"}, "", CH1_EXAMPLE, "pic.svg", "ch1.svg"},
      {{"-tv", "XY", "in", "xy"}, "PLOTPENS=3,4,5\r\n", XY_EXAMPLE, "xy.svg", "xy.svg"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    dir.write("in.wfm", c.input);
    dir.write("utilset.txt", c.settings);
    std::vector<std::string> argv = {PLOTWAVE};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    RunResult r = run_program(argv, in_dir(dir));
    ASSERT_EQ(r.status, 0) << c.golden << ": " << r.err;
    EXPECT_EQ(r.out.rfind("PLOTWAVE - Q57 Series waveform format converter\n", 0), 0u) << r.out;
    EXPECT_EQ(dir.read(c.output), golden(c.golden)) << c.golden;
  }
}

TEST(PlotGolden, EachInputIsAPlotOfItsOwnWithA) {
  TempDir dir;
  for (const char* name : {"a.wfm", "b.wfm", "c.wfm"}) dir.write(name, CH1_EXAMPLE);
  RunResult r = run_program({PLOTWAVE, "-a", "?.wfm"}, in_dir(dir));
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* name : {"a.plt", "b.plt", "c.plt"}) EXPECT_EQ(dir.read(name), golden("ch1.plt")) << name;

  r = run_program({PLOTWAVE, "-av", "?.wfm"}, in_dir(dir));
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* name : {"a.svg", "b.svg", "c.svg"}) EXPECT_EQ(dir.read(name), golden("ch1.svg")) << name;
}

}  // namespace
