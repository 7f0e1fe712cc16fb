#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/golden_cases.h"
#include "tests/support/golden_files.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

// The programs built in this tree. (run_program's own lookup of a bare name
// is compiled without the build's bin directory.)
std::string built(const std::string& name) { return std::string(Q57_BIN_DIR) + "/" + name; }

RunOptions in_dir(const TempDir& dir) {
  RunOptions options;
  options.cwd = dir.path();
  return options;
}

std::string extension_of(const std::string& tool) { return tool == "gridwave" ? ".txt" : ".adf"; }

class GoldenFile : public testing::TestWithParam<GoldenCase> {};

// The programs as a user runs them: real files, CR LF on disk.
TEST_P(GoldenFile, IsWhatTheProgramWrites) {
  const GoldenCase& c = GetParam();
  TempDir dir;
  dir.write("in.wfm", test_waveform(c.waveform));
  std::vector<std::string> args = {built(c.tool)};
  if (*c.options) args.push_back(c.options);
  args.push_back("in.wfm");
  args.push_back("out" + golden_extension(c));
  RunResult run = run_program(args, in_dir(dir));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  bool each_input = std::string(c.options).find('a') != std::string::npos;
  std::string output = (each_input ? "in" : "out") + golden_extension(c);
  ASSERT_TRUE(dir.exists(output));
  EXPECT_EQ(dir.read(output), golden_text(c.golden));
}

INSTANTIATE_TEST_SUITE_P(Converters, GoldenFile, testing::ValuesIn(GOLDEN_CASES),
                         [](const auto& info) { return golden_case_name(info.param); });

// -a over a quoted pattern: every match gets a complete text of its own.
struct AllMatches {
  const char* tool;
  const char* output_argument;  // "" for none
  const char* output_directory;
};

constexpr std::array<AllMatches, 4> ALL_MATCHES = {{
    {"gridwave", "", ""},
    {"gridwave", "tables/", "tables/"},
    {"tagwave", "", ""},
    {"tagwave", "texts/", "texts/"},
}};

class AllOption : public testing::TestWithParam<AllMatches> {};

TEST_P(AllOption, ConvertsEveryMatchIntoAFileOfItsOwn) {
  const AllMatches& m = GetParam();
  const std::array<const char*, 3> waveforms = {"ch1_four", "xy_six", "ref3_from_ch1"};
  TempDir dir;
  std::string directory = m.output_directory;
  if (!directory.empty()) std::filesystem::create_directory(dir.file(directory));
  for (const char* w : waveforms) dir.write(std::string(w) + ".wfm", test_waveform(w));
  std::vector<std::string> args = {built(m.tool), "-a", "*.wfm"};
  if (*m.output_argument) args.push_back(m.output_argument);
  RunResult run = run_program(args, in_dir(dir));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  for (const char* w : waveforms) {
    std::string name = directory + w + extension_of(m.tool);
    ASSERT_TRUE(dir.exists(name)) << name;
    EXPECT_EQ(dir.read(name), golden_text(w + extension_of(m.tool))) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Converters, AllOption, testing::ValuesIn(ALL_MATCHES), [](const auto& info) {
  return std::string(info.param.tool) + (*info.param.output_argument ? "_into_directory" : "_here");
});

int entry_count(const TempDir& dir) {
  auto entries = std::filesystem::directory_iterator(dir.path());
  return static_cast<int>(std::distance(begin(entries), end(entries)));
}

// A run that fails creates no output, and leaves one that was there as it was.
TEST(ConverterFailure, LeavesNoOutputAndAnOldOneAsItWas) {
  TempDir dir;
  dir.write("bad.wfm", "CURV CH1:01010D48020000048081a");
  RunResult run = run_program({built("gridwave"), "bad"}, in_dir(dir));
  EXPECT_EQ(run.status, 243);
  EXPECT_EQ(run.err, "Invalid character in input: a\nInput file: bad.wfm\n");
  EXPECT_EQ(run.out.rfind("GRIDWAVE - Q57 Series waveform format converter\n", 0), 0u);
  EXPECT_FALSE(dir.exists("bad.txt"));
  EXPECT_EQ(entry_count(dir), 1) << "nothing beside the input";

  dir.write("bad.txt", "the table of an earlier run");
  run = run_program({built("gridwave"), "bad"}, in_dir(dir));
  EXPECT_EQ(run.status, 243);
  EXPECT_EQ(dir.read("bad.txt"), "the table of an earlier run");
  EXPECT_EQ(entry_count(dir), 2);
}

// A file that cannot be opened is named with the system's reason.
TEST(ConverterFailure, SaysWhyAFileCannotBeOpened) {
  TempDir dir;
  dir.write("x.wfm", "CURV CH1:01010D480200000480817FA000;");
  const std::string long_name(76, 'n');  // with ".wfm", 80 characters
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  const std::vector<Case> cases = {
      {{"nothing"}, 239, "Cannot open input file: nothing.wfm: No such file or directory\n"},
      {{"q*"}, 239, "Cannot open input file: q*.wfm: no file matches\n"},
      {{long_name}, 239, "Cannot open input file: " + long_name + ": path longer than 79 characters\n"},
      {{"x", "missing/out.txt"}, 246, "Cannot open output file: missing/out.txt: No such file or directory\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {built("gridwave")};
    args.insert(args.end(), c.args.begin(), c.args.end());
    RunResult run = run_program(args, in_dir(dir));
    EXPECT_EQ(run.status, c.status) << c.args[0];
    EXPECT_EQ(run.err, c.err) << c.args[0];
  }
}

// A message about what an input holds is followed by the file's name, so
// that among the matches of -a the user knows which file it was; the
// message itself stands as it always did.
struct ContentFailure {
  std::string content;
  int status;
  std::string message;
};

TEST(ConverterFailure, NamesTheFileWhoseContentItIsAbout) {
  const std::vector<ContentFailure> cases = {
      {"", 241, "Premature end of input\n"},
      {"CURV CH1:01010D4802000004", 241, "Premature end of input\n"},
      {"plain text without a colon, longer than any preamble may be\n", 245, "Error in input - Preamble never ends\n"},
      {"CURV CH1:01010D48020000048081a", 243, "Invalid character in input: a\n"},
      {"CURV CH9:01010D480200000480817FA000;", 235, "Can't determine orig. acquisition channel\n"},
      {"CURV CH1:01010D480200FFFF", 237, "Input file not waveform data\n"},
  };
  for (const char* tool : {"gridwave", "tagwave", "plotwave"}) {
    for (const ContentFailure& c : cases) {
      TempDir dir;
      std::filesystem::create_directory(dir.file("in"));
      dir.write("in/good.wfm", test_waveform("ch1_four"));
      dir.write("in/zbad.wfm", c.content);
      RunResult run = run_program({built(tool), "-a", "in/*.wfm"}, in_dir(dir));
      EXPECT_EQ(run.status, c.status) << tool << " " << c.message;
      // The preamble's message has no line end of its own: the name starts a line.
      EXPECT_EQ(run.err, c.message + "Input file: in/zbad.wfm\n") << tool;
    }
  }
}

// Only * and ? are wildcards: brackets in a file name are the name's own.
TEST(InputSearch, BracketsInANameAreOrdinaryCharacters) {
  TempDir dir;
  dir.write("run[1].wfm", test_waveform("ch1_four"));
  dir.write("run1.wfm", test_waveform("ch2_five"));
  const std::vector<std::vector<std::string>> lines = {{"run[1].wfm"}, {"run[1]"}, {"-a", "run[1]*"}};
  for (const auto& line : lines) {
    std::vector<std::string> args = {built("gridwave")};
    args.insert(args.end(), line.begin(), line.end());
    RunResult run = run_program(args, in_dir(dir));
    EXPECT_EQ(run.status, 0) << line.back();
    EXPECT_EQ(run.err, "") << line.back();
    ASSERT_TRUE(dir.exists("run[1].txt")) << line.back();
    EXPECT_EQ(dir.read("run[1].txt"), golden_text("ch1_four.txt")) << line.back();
    std::filesystem::remove(dir.file("run[1].txt"));
  }
  EXPECT_FALSE(dir.exists("run1.txt"));
}

// The sample files in examples/ are what the generator writes.
constexpr std::array<const char*, 4> EXAMPLES = {"sine_ch1.wfm", "square_ch2.wfm", "ref1_from_ch1.wfm",
                                                 "lissajous_xy.wfm"};

std::string example_file(const std::string& name) {
  return read_file_bytes(std::string(Q57_SOURCE_DIR) + "/examples/" + name);
}

TEST(Examples, AreWhatTheGeneratorWrites) {
  TempDir dir;
  RunResult run = run_program({Q57_MAKE_EXAMPLES, dir.path()});
  ASSERT_EQ(run.status, 0) << run.err;
  for (const char* name : EXAMPLES) EXPECT_EQ(dir.read(name), example_file(name)) << name;
}

int line_count(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

TEST(Examples, ConvertToCompleteTables) {
  TempDir dir;
  for (const char* name : EXAMPLES) dir.write(name, example_file(name));
  ASSERT_EQ(run_program({built("gridwave"), "-a", "*.wfm"}, in_dir(dir)).status, 0);
  ASSERT_EQ(run_program({built("tagwave"), "-a", "*.wfm"}, in_dir(dir)).status, 0);
  // Header lines, then a row per sample; the figure's 256 pairs, then the end marker.
  EXPECT_EQ(line_count(dir.read("sine_ch1.txt")), 12 + 1024);
  EXPECT_EQ(line_count(dir.read("square_ch2.txt")), 12 + 512);
  EXPECT_EQ(line_count(dir.read("ref1_from_ch1.txt")), 12 + 512);
  EXPECT_EQ(line_count(dir.read("lissajous_xy.txt")), 15 + 256);
  EXPECT_EQ(dir.read("ref1_from_ch1.txt").rfind("Channel:\tCH1\t\r\n", 0), 0u);
  std::string figure = dir.read("lissajous_xy.adf");
  EXPECT_NE(figure.find("\t\tSIZE 512\r\n"), std::string::npos);
  EXPECT_EQ(figure.substr(figure.size() - 5), ", )))");
}

}  // namespace
