// --help and --version as a user types them, and the command lines next to
// them that must keep meaning what they always did.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "driver/help.h"
#include "tests/support/golden_files.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

struct Program {
  const char* name;
  const char* banner;  // the first line of every run; "" for q57sim, which has none
  const char* usage;
  const char* manual;
};

constexpr std::array<Program, 7> PROGRAMS = {{
    {"gridwave", "GRIDWAVE - Q57 Series waveform format converter\n", "Usage:  gridwave [-alhe] infile [outfile]\n",
     "gridwave(1)"},
    {"tagwave", "TAGWAVE - Q57 Series waveform format converter\n", "Usage: tagwave [-a] infile [outfile]\n",
     "tagwave(1)"},
    {"plotwave", "PLOTWAVE - Q57 Series waveform format converter\n",
     "  Usage:  plotwave [-asgtpx] infile [infile...] [outfile]\n", "plotwave(1)"},
    {"pullwave", "PULLWAVE - Q57 Series waveform transfer utility\n", "Usage: pullwave [-dm] wfm_location outfile\n",
     "pullwave(1)"},
    {"pushwave", "PUSHWAVE - Q57 Series waveform transfer utility\n", "Usage: pushwave [-dm] REF1-4 infile\n",
     "pushwave(1)"},
    {"setup", "SETUP - Q57 Series utility software setup\n", "Usage: setup\n", "setup(1)"},
    {"q57sim", "", "Usage: q57sim [options]\n", "q57sim(1)"},
}};

// Each run in a directory of its own, so that nothing the program might
// write lands anywhere else.
RunResult run_in_fresh_dir(const std::vector<std::string>& argv) {
  TempDir dir;
  RunOptions options;
  options.cwd = dir.path();
  return run_program(argv, options);
}

class EveryProgram : public testing::TestWithParam<Program> {};

TEST_P(EveryProgram, HelpGoesToTheStandardOutputAndEndsWithZero) {
  const Program& p = GetParam();
  RunResult run = run_in_fresh_dir({p.name, "--help"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_NE(run.out.find(p.usage), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("See " + std::string(p.manual)), std::string::npos) << run.out;
}

// The help begins as every run of the program begins: banner, version line,
// then the usage line. q57sim has no banner and begins with its usage line.
TEST_P(EveryProgram, HelpBeginsAsEveryRunBegins) {
  const Program& p = GetParam();
  RunResult run = run_in_fresh_dir({p.name, "--help"});
  const std::string head = *p.banner ? std::string(p.banner) + std::string(VERSION_LINE) + p.usage : p.usage;
  EXPECT_EQ(run.out.substr(0, head.size()), head);
}

TEST_P(EveryProgram, VersionIsTheVersionLineAlone) {
  const Program& p = GetParam();
  RunResult run = run_in_fresh_dir({p.name, "--version"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, VERSION_LINE);
}

INSTANTIATE_TEST_SUITE_P(Programs, EveryProgram, testing::ValuesIn(PROGRAMS),
                         [](const auto& info) { return std::string(info.param.name); });

// The five tools: --help or --version with any other argument is the
// option group it always was, and holds letters the tool does not know.
struct ToolProgram {
  const char* name;
  const char* banner;
  const char* usage;
  bool usage_on_error_stream;
};

constexpr std::array<ToolProgram, 5> TOOLS = {{
    {"gridwave", PROGRAMS[0].banner, PROGRAMS[0].usage, true},
    {"tagwave", PROGRAMS[1].banner, PROGRAMS[1].usage, true},
    {"plotwave", PROGRAMS[2].banner, PROGRAMS[2].usage, true},
    {"pullwave", PROGRAMS[3].banner, PROGRAMS[3].usage, false},
    {"pushwave", PROGRAMS[4].banner, PROGRAMS[4].usage, false},
}};

constexpr int INVALID_OPTION_STATUS = 256 - 34;

class EveryTool : public testing::TestWithParam<ToolProgram> {};

TEST_P(EveryTool, HelpOrVersionWithAnotherArgumentIsAnInvalidOption) {
  const ToolProgram& t = GetParam();
  for (const char* option : {"--help", "--version"}) {
    RunResult run = run_in_fresh_dir({t.name, option, "x"});
    EXPECT_EQ(run.status, INVALID_OPTION_STATUS) << option;
    const std::string message = "Invalid option: " + std::string(option) + "\n";
    const std::string start = std::string(t.banner) + std::string(VERSION_LINE);
    if (t.usage_on_error_stream) {
      EXPECT_EQ(run.out, start) << option;
      EXPECT_EQ(run.err, message + t.usage) << option;
    } else {
      EXPECT_EQ(run.out, start + t.usage) << option;
      EXPECT_EQ(run.err, message) << option;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Tools, EveryTool, testing::ValuesIn(TOOLS),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GridwaveOptions, DashHIsStillRowsOnly) {
  TempDir dir;
  dir.write("x.wfm", test_waveform("ch1_four"));
  RunOptions options;
  options.cwd = dir.path();
  RunResult run = run_program({"gridwave", "-h", "x"}, options);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, PROGRAMS[0].banner + std::string(VERSION_LINE));
  EXPECT_EQ(dir.read("x.txt"), golden_text("ch1_four_h.txt"));
}

TEST(GridwaveOptions, DashQuestionMarkIsStillAnInvalidOption) {
  TempDir dir;
  dir.write("x.wfm", test_waveform("ch1_four"));
  RunOptions options;
  options.cwd = dir.path();
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"gridwave", "-?"}, std::vector<std::string>{"gridwave", "-?", "x"}}) {
    RunResult run = run_program(args, options);
    EXPECT_EQ(run.status, INVALID_OPTION_STATUS);
    EXPECT_EQ(run.err, "Invalid option: -?\n" + std::string(PROGRAMS[0].usage));
  }
  EXPECT_FALSE(dir.exists("x.txt"));
}

// setup takes no arguments and ignores them: --help with another one starts
// the questions as any other command line does (and, with no keyboard on
// its input, ends at the first question with its only status, 1).
// Without a terminal the program proper says it needs one, as it does
// without arguments.
TEST(SetupArguments, HelpWithAnotherArgumentStartsTheQuestions) {
  RunResult run = run_in_fresh_dir({"setup", "--help", "x"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "setup needs a terminal: its standard input is not one\n");
  EXPECT_EQ(run.out.find("See setup(1)"), std::string::npos);
}

// q57sim takes --help anywhere, as it always did; --version only alone.
TEST(SimArguments, VersionAmongOtherOptionsIsUnknown) {
  RunResult run = run_in_fresh_dir({"q57sim", "--baud", "300", "--version"});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("unknown option: --version"), std::string::npos) << run.err;
  EXPECT_EQ(run.out, "");
}

TEST(SimArguments, HelpAmongOtherOptionsIsStillTheHelp) {
  RunResult run = run_in_fresh_dir({"q57sim", "--baud", "300", "--help"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out.rfind(PROGRAMS[6].usage, 0), 0u);
}

}  // namespace
