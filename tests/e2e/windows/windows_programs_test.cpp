// The programs as a user on Windows runs them: text on the standard
// streams, names found without regard to case, and a plot sent to a file
// that stands for LPT1.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/windows/run_program_bytes.h"

namespace {

constexpr const char* CH1_EXAMPLE = "CURV CH1:01010D480200000480817FA000;";

std::string built(const std::string& name) { return std::string(Q57_BIN_DIR) + "/" + name; }

std::string source_file(const std::string& relative) {
  return read_file_bytes(std::string(Q57_SOURCE_DIR) + "/" + relative);
}

RunOptions in_dir(const TempDir& dir) {
  RunOptions options;
  options.cwd = dir.path();
  options.unset = {"UTILSET"};
  return options;
}

// Banner, version line, message and usage line end in CR LF, as every
// console program's text does on this system.
TEST(StandardStreams, AreTextWithCrLfLineEnds) {
  TempDir dir;
  RunResult run = run_program_bytes({built("gridwave")}, in_dir(dir));
  EXPECT_EQ(run.status, 226);
  EXPECT_EQ(run.out,
            "GRIDWAVE - Q57 Series waveform format converter\r\n"
            "Q57 Series waveform utilities  Ver. 2.0\r\n");
  EXPECT_EQ(run.err, "Missing input file\r\nUsage:  gridwave [-alhe] infile [outfile]\r\n");
}

TEST(InputSearch, FindsTheFileWithoutRegardToCase) {
  TempDir dir;
  dir.write("TRACE.WFM", source_file("tests/support/waveforms/ch1_four.wfm"));
  RunResult run = run_program({built("gridwave"), "trace"}, in_dir(dir));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(dir.read("trace.txt"), source_file("tests/support/golden/convert/ch1_four.txt"));
}

TEST(InputSearch, PassesOverHiddenAndSystemFiles) {
  TempDir dir;
  for (const char* name : {"shown.wfm", "hidden.wfm", "system.wfm"})
    dir.write(name, source_file("tests/support/waveforms/ch1_four.wfm"));
  ASSERT_TRUE(SetFileAttributesA(dir.file("hidden.wfm").c_str(), FILE_ATTRIBUTE_HIDDEN));
  ASSERT_TRUE(SetFileAttributesA(dir.file("system.wfm").c_str(), FILE_ATTRIBUTE_SYSTEM));
  RunResult run = run_program({built("gridwave"), "-a", "*.wfm"}, in_dir(dir));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(dir.exists("shown.txt"));
  EXPECT_FALSE(dir.exists("hidden.txt"));
  EXPECT_FALSE(dir.exists("system.txt"));
}

// A file as the printer port: it counts as selected, and gets the plot
// file's text with LF line ends, as a plotter reads it.
TEST(PlotterOutput, SendsThePlotToTheFileNamedForLpt1) {
  TempDir dir;
  dir.write("in.wfm", CH1_EXAMPLE);
  dir.write("utilset.txt", "PLOTTER=0,7,0,8,1\r\n");
  RunOptions options = in_dir(dir);
  options.env = {{"UTILLPT1", dir.file("plotter.out")}};
  RunResult run = run_program({built("plotwave"), "-p", "in"}, options);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_NE(run.out.find("Plotting...(ESC to abort)"), std::string::npos) << run.out;
  const std::string plot = source_file("tests/support/golden/plot/ch1.plt");
  EXPECT_EQ(dir.read("in.plt"), plot);
  EXPECT_EQ(dir.read("plotter.out"), crlf_as_lf(plot));
}

}  // namespace
