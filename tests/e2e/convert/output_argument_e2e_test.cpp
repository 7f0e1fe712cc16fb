// What the converters make of their output argument: "-" and the names of
// the standard output write the data there alone (the banner goes to the
// error stream), a name under /dev/ gets no extension and is never created,
// a directory gets a file named after the input; and plotwave says when a
// plot leaves matches out.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/fifo_reader.h"
#include "tests/support/golden_files.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

std::string built(const std::string& name) { return std::string(Q57_BIN_DIR) + "/" + name; }

RunResult run_in(const TempDir& dir, std::vector<std::string> args) {
  RunOptions options;
  options.cwd = dir.path();
  args[0] = built(args[0]);
  return run_program(args, options);
}

std::string banner_of(const std::string& tool) {
  std::string upper;
  for (char c : tool) upper += static_cast<char>(c - 'a' + 'A');
  return upper + " - Q57 Series waveform format converter\nQ57 Series waveform utilities  Ver. 2.0\n";
}

struct StandardOutputCase {
  std::vector<std::string> args;  // the tool, its options and the input; the output argument is added
  std::string as_file;            // the same run's output named as a file
};

const std::vector<StandardOutputCase> STANDARD_OUTPUT_CASES = {
    {{"gridwave", "-c", "ch1_four"}, "out.csv"},   {{"gridwave", "ch1_four"}, "out.txt"},
    {{"gridwave", "-che", "ch1_four"}, "out.csv"}, {{"tagwave", "ch1_four"}, "out.adf"},
    {{"plotwave", "ch1_four"}, "out.plt"},         {{"plotwave", "-v", "ch1_four", "xy_six"}, "out.svg"},
};

TEST(StandardOutput, HoldsTheDataAloneAndTheBannerGoesToTheErrorStream) {
  for (const char* output : {"-", "/dev/stdout"}) {
    for (const StandardOutputCase& c : STANDARD_OUTPUT_CASES) {
      TempDir dir;
      dir.write("ch1_four.wfm", test_waveform("ch1_four"));
      dir.write("xy_six.wfm", test_waveform("xy_six"));
      std::vector<std::string> to_file = c.args;
      to_file.push_back(c.as_file);
      RunResult file_run = run_in(dir, to_file);
      ASSERT_EQ(file_run.status, 0) << file_run.err;
      EXPECT_EQ(file_run.out, banner_of(c.args[0])) << "a file output leaves the banner where it was";
      const std::string data = dir.read(c.as_file);
      std::filesystem::remove(dir.file(c.as_file));

      std::vector<std::string> to_out = c.args;
      to_out.push_back(output);
      RunResult run = run_in(dir, to_out);
      EXPECT_EQ(run.status, 0) << output << " " << run.err;
      EXPECT_EQ(run.out, data) << output << " " << c.as_file;
      EXPECT_EQ(run.err, banner_of(c.args[0])) << output;
      EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2) << "no file beside the inputs";
    }
  }
}

TEST(StandardOutput, IsNoPlaceForAPlotSentToThePlotter) {
  TempDir dir;
  dir.write("ch1_four.wfm", test_waveform("ch1_four"));
  RunResult run = run_in(dir, {"plotwave", "-p", "ch1_four", "-"});
  EXPECT_EQ(run.status, 246);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, banner_of("plotwave") +
                         "Cannot open output file: -: the plotter is sent the plot from its file; name one\n");
}

// An output that keeps nothing to read back is no place for it either: the
// plotter would be sent nothing while the run says it plotted.
TEST(StandardOutput, NorADeviceOrAFifo) {
  TempDir dir;
  dir.write("ch1_four.wfm", test_waveform("ch1_four"));
  FifoReader reader(dir.file("pipe"));
  ASSERT_TRUE(reader.ok());
  dir.write("utilset.txt", "PLOTTER=0,7,0,8,1\r\n");
  for (const std::string output : {"/dev/null", "pipe"}) {
    RunOptions options;
    options.cwd = dir.path();
    options.env = {{"UTILLPT1", dir.file("spool")}, {"UTILSET", dir.file("utilset.txt")}};
    RunResult run = run_program({built("plotwave"), "-p", "ch1_four", output}, options);
    EXPECT_EQ(run.status, 246) << output;
    EXPECT_EQ(run.err,
              "Cannot open output file: " + output + ": the plotter is sent the plot from its file; name one\n");
    EXPECT_FALSE(dir.exists("spool")) << "nothing sent to the plotter";
  }
  EXPECT_EQ(reader.stop(), "") << "nothing written into the FIFO";
}

// "-" as the one file argument is an input, as it always was: the table is
// -.txt.
TEST(StandardOutput, IsNotTheOneFileArgument) {
  TempDir dir;
  dir.write("-.wfm", test_waveform("ch1_four"));
  RunResult run = run_in(dir, {"gridwave", "-"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, banner_of("gridwave"));
  EXPECT_EQ(dir.read("-.txt"), golden_text("ch1_four.txt"));
}

TEST(DeviceDirectory, NamesGetNoExtensionAndAreNeverCreated) {
  TempDir dir;
  dir.write("ch1_four.wfm", test_waveform("ch1_four"));
  RunResult run = run_in(dir, {"gridwave", "ch1_four", "/dev/null"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_FALSE(std::filesystem::exists("/dev/null.txt"));

  const std::string missing = "/dev/q57-no-such-device-" + std::to_string(::getpid());
  run = run_in(dir, {"gridwave", "-c", "ch1_four", missing});
  EXPECT_EQ(run.status, 246);
  EXPECT_EQ(run.err, "Cannot open output file: " + missing + ": No such file or directory\n");
  EXPECT_FALSE(std::filesystem::exists(missing));
  EXPECT_FALSE(std::filesystem::exists(missing + ".csv"));
}

struct DirectoryCase {
  std::vector<std::string> args;  // run in a directory holding tables/ and folder.txt/
  std::string output;             // the file written
};

const std::vector<DirectoryCase> DIRECTORY_CASES = {
    {{"gridwave", "-c", "ch1_four", "tables/"}, "tables/ch1_four.csv"},
    {{"gridwave", "ch1_four", "tables"}, "tables/ch1_four.txt"},
    {{"gridwave", "ch1_four.wfm", "folder.txt"}, "folder.txt/ch1_four.txt"},
    {{"tagwave", "ch1_four", "./tables/"}, "./tables/ch1_four.adf"},
    {{"plotwave", "ch1_four", "xy_six", "tables"}, "tables/ch1_four.plt"},
    {{"plotwave", "-v", "ch1_four", "tables/"}, "tables/ch1_four.svg"},
};

TEST(DirectoryOutput, GetsAFileNamedAfterTheInput) {
  for (const DirectoryCase& c : DIRECTORY_CASES) {
    TempDir dir;
    dir.write("ch1_four.wfm", test_waveform("ch1_four"));
    dir.write("xy_six.wfm", test_waveform("xy_six"));
    std::filesystem::create_directory(dir.file("tables"));
    std::filesystem::create_directory(dir.file("folder.txt"));
    RunResult run = run_in(dir, c.args);
    EXPECT_EQ(run.status, 0) << c.output << " " << run.err;
    EXPECT_TRUE(dir.exists(c.output)) << c.output;
    std::size_t written = 0;
    for (const char* sub : {"tables", "folder.txt"})
      written += static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir.file(sub)), {}));
    EXPECT_EQ(written, 1u) << c.output << ": one file, and no hidden one";
  }
  TempDir dir;
  dir.write("ch1_four.wfm", test_waveform("ch1_four"));
  RunResult run = run_in(dir, {"gridwave", "ch1_four", "missing/"});
  EXPECT_EQ(run.status, 246);
  EXPECT_EQ(run.err, "Cannot open output file: missing/ch1_four.txt: No such file or directory\n");
}

// On POSIX a backslash is a character of a name, never a separator: the
// name is the file's, in the current directory.
TEST(Backslash, IsAnOrdinaryCharacterOfAName) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("sub"));
  dir.write("sub\\x.wfm", test_waveform("ch1_four"));
  dir.write("sub/y.wfm", test_waveform("xy_six"));
  RunResult run = run_in(dir, {"gridwave", "sub\\x"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(dir.read("sub\\x.txt"), golden_text("ch1_four.txt"));
  run = run_in(dir, {"gridwave", "sub\\x", "out\\"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(dir.exists("out\\.txt"));
  // -a places its outputs in the output argument's directory: this one has none.
  run = run_in(dir, {"gridwave", "-a", "sub/*.wfm", "sub\\"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(dir.read("y.txt"), golden_text("xy_six.txt"));
  EXPECT_FALSE(dir.exists("sub\\y.txt"));
}

// Ten waveforms fill one plot; the eleventh match is named in a count, as
// with -a.
TEST(PlotLimit, AMatchLeftOutIsCounted) {
  TempDir dir;
  for (int i = 0; i < 11; ++i) dir.write("w" + std::to_string(i) + ".wfm", test_waveform("ch1_four"));
  RunResult run = run_in(dir, {"plotwave", "w*.wfm", "eleven.svg"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "1 more matching files left out: plotwave takes 10 at most\n");
  EXPECT_TRUE(dir.exists("eleven.svg"));
  run = run_in(dir, {"plotwave", "-a", "w*.wfm"});
  EXPECT_EQ(run.err, "1 more matching files left out: -a converts 10 at most\n");
  std::filesystem::remove(dir.file("w10.wfm"));
  run = run_in(dir, {"plotwave", "w*.wfm", "ten.svg"});
  EXPECT_EQ(run.err, "");
}

}  // namespace
