// The driver over the five tools' flags and grammar, on the fake platform:
// a recording tool stands in for each real one, so what the driver decides
// (names, order, hooks, errors) is seen directly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/errors.h"
#include "common/tool.h"
#include "common/version.h"
#include "platform/fake/fake.h"

namespace {

std::vector<std::string> events;

std::string read_all(plat::TextFile* in) {
  std::string text;
  for (int c; (c = plat::text_getc(in)) != plat::TEXT_EOF;) text += static_cast<char>(c);
  return text;
}

void record_start() { events.push_back("start"); }
void record_begin(plat::TextFile* out, uint16_t options, const char* title) {
  events.push_back("begin " + std::string(out ? "out" : "none") + " opt=" + std::to_string(options) + " title=" + title);
}
void record_process(WaveSettings&, WaveRecord& record, plat::TextFile* in, plat::TextFile* out, uint16_t,
                    const char* location, int index) {
  EXPECT_NE(record.preamble, nullptr);
  EXPECT_NE(record.samples, nullptr);
  std::string content = in ? read_all(in) : "-";
  events.push_back("process " + content + " loc=" + location + " index=" + std::to_string(index));
  if (out) plat::text_write(out, content + ";");
}
void record_end(plat::TextFile*) { events.push_back("end"); }

constexpr ToolDescriptor GRID_LIKE = {
    "GRIDWAVE - Q57 Series waveform format converter\n", "Usage:  gridwave [-alhe] infile [outfile]\n",
    UsageStream::error, TOOL_WRITES_OUTPUT | TOOL_READS_INPUT, 1, 1, ".txt",
    {{{'a', 0x80}, {'e', 0x04}, {'h', 0x02}, {'l', 0x01}}},
    nullptr, nullptr, nullptr, record_begin, record_process, nullptr};

constexpr ToolDescriptor PLOT_LIKE = {
    "PLOTWAVE - Q57 Series waveform format converter\n", "  Usage:  plotwave [-asgtpx] infile [infile...] [outfile]\n",
    UsageStream::error, 0x100B, 6, 10, ".plt",
    {{{'a', 0x80}, {'g', 0x10}, {'p', 0x100}, {'s', 0x08}, {'t', 0x20}, {'x', 0x200}}},
    record_start, nullptr, nullptr, record_begin, record_process, record_end};

constexpr ToolDescriptor PULL_LIKE = {
    "PULLWAVE - Q57 Series waveform transfer utility\n", "Usage: pullwave [-dm] wfm_location outfile\n",
    UsageStream::output, 0x0011, 1, 1, ".wfm", {{{'d', 0x400}, {'m', 0x40}}},
    nullptr, nullptr, nullptr, record_begin, record_process, nullptr};

constexpr ToolDescriptor PUSH_LIKE = {
    "PUSHWAVE - Q57 Series waveform transfer utility\n", "Usage: pushwave [-dm] REF1-4 infile\n",
    UsageStream::output, 0x0028, 1, 1, "", {{{'d', 0x400}, {'m', 0x40}}},
    nullptr, nullptr, nullptr, record_begin, record_process, nullptr};

struct Outcome {
  int status;
  std::string out;  // after the banner and the version line
  std::string err;
};

Outcome run(const ToolDescriptor& tool, std::vector<std::string> args) {
  events.clear();
  std::vector<std::string> storage = {"tool"};
  storage.insert(storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& s : storage) argv.push_back(s.data());
  argv.push_back(nullptr);
  int status = -1;
  try {
    run_tool(tool, static_cast<int>(storage.size()), argv.data());
  } catch (const fake::Exit& e) {
    status = e.status;
  }
  std::string head = std::string(tool.banner) + std::string(VERSION_LINE);
  std::string out = fake::out_text();
  EXPECT_EQ(out.substr(0, head.size()), head) << "banner and version line come first";
  return {status, out.substr(std::min(head.size(), out.size())), fake::err_text()};
}

class Driver : public ::testing::Test {
 protected:
  void SetUp() override { fake::reset(); }
  static void files(std::initializer_list<const char*> names) {
    for (const char* n : names) fake::set_file(n, n);
  }
};

TEST_F(Driver, VersionLineEndsInVersion) {
  ASSERT_GE(VERSION_LINE.size(), 9u);
  EXPECT_EQ(VERSION_LINE.substr(VERSION_LINE.size() - 9), "Ver. 2.0\n");
}

struct ErrorCase {
  const ToolDescriptor* tool;
  std::vector<std::string> args;
  int status;
  std::string err;
  std::string out;
};

TEST_F(Driver, CommandLineErrorsInTheOrderOfTheStartSteps) {
  const std::string grid_usage = "Usage:  gridwave [-alhe] infile [outfile]\n";
  const std::string plot_usage = "  Usage:  plotwave [-asgtpx] infile [infile...] [outfile]\n";
  const std::string pull_usage = "Usage: pullwave [-dm] wfm_location outfile\n";
  const std::string push_usage = "Usage: pushwave [-dm] REF1-4 infile\n";
  const std::vector<ErrorCase> cases = {
      {&GRID_LIKE, {}, 226, "Missing input file\n" + grid_usage, ""},
      {&GRID_LIKE, {"-q", "x"}, 222, "Invalid option: -q\n" + grid_usage, ""},
      {&GRID_LIKE, {"-qa", "x"}, 222, "Invalid option: -qa\n" + grid_usage, ""},
      {&GRID_LIKE, {"-aq", "x"}, 222, "Invalid option: -aq\n" + grid_usage, ""},
      {&GRID_LIKE, {"-A", "x"}, 222, "Invalid option: -A\n" + grid_usage, ""},
      {&GRID_LIKE, {"-q"}, 222, "Invalid option: -q\n" + grid_usage, ""},  // options before the count
      {&GRID_LIKE, {"-a"}, 226, "Missing input file\n" + grid_usage, ""},
      {&GRID_LIKE, {"x.wfm", "y.wfm", "out"}, 224, "Too many parameters\n" + grid_usage, ""},
      {&GRID_LIKE, {"nothing"}, 239, "Cannot open input file: nothing.wfm\n", ""},
      {&GRID_LIKE, {"nothing.dat"}, 239, "Cannot open input file: nothing.dat\n", ""},
      {&GRID_LIKE, {"-"}, 239, "Cannot open input file: -.wfm\n", ""},
      {&GRID_LIKE, {"*.wfm"}, 246, "Cannot open output file: *.txt\n", ""},
      {&PLOT_LIKE, {"-t", "title"}, 226, "Missing input file\n" + plot_usage, ""},
      {&PLOT_LIKE, {"a", "b", "c", "d", "e", "f", "x.wfm", "out"}, 224, "Too many parameters\n" + plot_usage, ""},
      {&PULL_LIKE, {"CH3", "x"}, 221, "Invalid waveform location: CH3\n", pull_usage},
      {&PULL_LIKE, {"-d"}, 226, "Missing input file\n", pull_usage},
      {&PULL_LIKE, {"-D", "CH1", "x"}, 222, "Invalid option: -D\n", pull_usage},
      {&PUSH_LIKE, {"CH1", "x"}, 221, "Invalid waveform location: CH1\n", push_usage},
      {&PUSH_LIKE, {"REF1", "x.wfm", "y.wfm"}, 224, "Too many parameters\n", push_usage},
      {&PUSH_LIKE, {"REF2"}, 239, "Cannot open input file: REF2.wfm\n", ""},
  };
  for (const auto& c : cases) {
    SetUp();
    files({"x.wfm", "y.wfm"});
    Outcome o = run(*c.tool, c.args);
    std::string line = c.args.empty() ? "" : c.args[0];
    EXPECT_EQ(o.status, c.status) << line;
    EXPECT_EQ(o.err, c.err) << line;
    EXPECT_EQ(o.out, c.out) << line;
    EXPECT_TRUE(events.empty() || events == std::vector<std::string>{}) << line;
  }
}

TEST_F(Driver, StandardOutputPrecedesTheErrorStream) {
  Outcome o = run(PULL_LIKE, {"CH9"});
  EXPECT_EQ(fake::streams_text(),
            "PULLWAVE - Q57 Series waveform transfer utility\n" + std::string(VERSION_LINE) +
                "Invalid waveform location: CH9\nUsage: pullwave [-dm] wfm_location outfile\n");
}

struct NamingCase {
  std::vector<std::string> args;
  std::vector<std::string> existing;
  std::vector<std::string> outputs;  // files that must exist afterwards
  std::vector<std::string> log;
};

TEST_F(Driver, OutputNamingOfTheConverters) {
  const std::vector<NamingCase> cases = {
      {{"x"}, {"x.wfm"}, {"x.txt"}, {"begin out opt=0 title=", "process x.wfm loc= index=0"}},
      {{"data/x.wfm", "out"}, {"data/x.wfm"}, {"out.txt"}, {"begin out opt=0 title=", "process data/x.wfm loc= index=0"}},
      {{"data/x.wfm", "out.csv"}, {"data/x.wfm"}, {"out.csv"}, {"begin out opt=0 title=", "process data/x.wfm loc= index=0"}},
      {{"data/x"}, {"data/x.wfm"}, {"x.txt"}, {"begin out opt=0 title=", "process data/x.wfm loc= index=0"}},
      // Without -a only the first match is converted.
      {{"*.wfm", "one"}, {"a.wfm", "b.wfm"}, {"one.txt"}, {"begin out opt=0 title=", "process a.wfm loc= index=0"}},
      {{"-a", "*.wfm"}, {"a.wfm", "b.wfm"}, {"a.txt", "b.txt"},
       {"begin out opt=128 title=", "process a.wfm loc= index=0", "begin out opt=128 title=", "process b.wfm loc= index=0"}},
      {{"-a", "*.wfm", "tables/"}, {"a.wfm", "b.wfm"}, {"tables/a.txt", "tables/b.txt"},
       {"begin out opt=128 title=", "process a.wfm loc= index=0", "begin out opt=128 title=", "process b.wfm loc= index=0"}},
      {{"-a", "*.wfm", "tables"}, {"a.wfm"}, {"a.txt"}, {"begin out opt=128 title=", "process a.wfm loc= index=0"}},
      {{"-a", "*.wfm", "out.txt"}, {"a.wfm"}, {"a.txt"}, {"begin out opt=128 title=", "process a.wfm loc= index=0"}},
      // Input and output the same file, without regard to case: passed over.
      {{"x.txt", "X.TXT"}, {"x.txt"}, {}, {}},
  };
  for (const auto& c : cases) {
    SetUp();
    for (const auto& f : c.existing) fake::set_file(f, f);
    Outcome o = run(GRID_LIKE, c.args);
    EXPECT_EQ(o.status, 0) << c.args[0] << " " << o.err;
    EXPECT_EQ(events, c.log) << c.args[0];
    for (const auto& f : c.outputs) EXPECT_TRUE(fake::file_exists(f)) << f;
  }
  // The file converted onto itself is left untouched.
  EXPECT_EQ(fake::file("x.txt"), "x.txt");
}

TEST_F(Driver, OnePerInputModeStopsAtTenFiles) {
  for (int i = 0; i < 12; ++i) fake::set_file("w" + std::to_string(i) + ".wfm", "w");
  Outcome o = run(GRID_LIKE, {"-a", "w*"});  // no extension and no match: completed to w*.wfm
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(events.size(), 20u);
  EXPECT_TRUE(fake::file_exists("w9.txt"));
  EXPECT_FALSE(fake::file_exists("w10.txt"));
}

TEST_F(Driver, PlotwaveGathersInputsIntoOneOutput) {
  files({"a.wfm", "b.wfm", "c.wfm"});
  Outcome o = run(PLOT_LIKE, {"-p", "a", "b", "c", "out"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(events, (std::vector<std::string>{"start", "begin out opt=256 title=", "process a.wfm loc= index=0",
                                               "process b.wfm loc= index=1", "process c.wfm loc= index=2", "end"}));
  EXPECT_EQ(fake::file("out.plt"), "a.wfm;b.wfm;c.wfm;");
}

TEST_F(Driver, PlotwaveTitleAndOutputNames) {
  files({"a.wfm", "b.wfm"});
  run(PLOT_LIKE, {"a", "b"});
  EXPECT_EQ(events, (std::vector<std::string>{"start", "begin out opt=0 title=", "process a.wfm loc= index=0"}));
  EXPECT_TRUE(fake::file_exists("b.plt"));

  SetUp();
  files({"a.wfm"});
  std::string long_title(90, 'T');
  run(PLOT_LIKE, {"-t", long_title, "a"});
  EXPECT_EQ(events[1], "begin out opt=32 title=" + std::string(79, 'T'));
  EXPECT_TRUE(fake::file_exists("a.plt"));
}

TEST_F(Driver, PlotwaveEachInputWithEndHook) {
  files({"a.wfm", "b.wfm"});
  run(PLOT_LIKE, {"-ap", "a", "b"});  // b is the output argument, which -a does not use
  EXPECT_EQ(events, (std::vector<std::string>{"start", "begin out opt=384 title=", "process a.wfm loc= index=0", "end"}));
}

TEST_F(Driver, TransferToolsLocationsAndFiles) {
  struct Case {
    const ToolDescriptor* tool;
    std::vector<std::string> args;
    std::string event;
    std::string output;  // created file, or empty
  };
  const std::vector<Case> cases = {
      {&PULL_LIKE, {"CH1"}, "process - loc=CH1 index=0", "CH1.wfm"},
      {&PULL_LIKE, {"ch1", "trace"}, "process - loc=CH1 index=0", "trace.wfm"},
      {&PULL_LIKE, {"ref3xyz", "t.dat"}, "process - loc=REF3 index=0", "t.dat"},
      {&PULL_LIKE, {"-d", "CH1", "a", "b"}, "process - loc=CH1 index=0", "b.wfm"},
      {&PUSH_LIKE, {"REF2"}, "process REF2.wfm loc=REF2 index=0", ""},
      {&PUSH_LIKE, {"-m", "ref4", "x"}, "process x.wfm loc=REF4 index=0", ""},
      {&PUSH_LIKE, {"REF1", "*.wfm"}, "process x.wfm loc=REF1 index=0", ""},
  };
  for (const auto& c : cases) {
    SetUp();
    files({"x.wfm", "y.wfm", "REF2.wfm"});
    Outcome o = run(*c.tool, c.args);
    EXPECT_EQ(o.status, 0) << c.args[0] << o.err;
    ASSERT_EQ(events.size(), 2u) << c.args[0];
    EXPECT_EQ(events[1], c.event);
    if (!c.output.empty()) {
      EXPECT_TRUE(fake::file_exists(c.output)) << c.output;
    }
    EXPECT_EQ(fake::open_file_count(), 0);
  }
}

TEST_F(Driver, OverlongPathsAreRefusedNotCut) {
  std::string long_name(80, 'n');
  Outcome o = run(GRID_LIKE, {long_name});
  EXPECT_EQ(o.status, 239);
  EXPECT_EQ(o.err, "Cannot open input file: " + long_name + "\n");

  SetUp();
  files({"x.wfm"});
  std::string long_out = std::string(76, 'o');  // 76 + ".txt" is 80
  o = run(GRID_LIKE, {"x", long_out});
  EXPECT_EQ(o.status, 246);
  EXPECT_EQ(o.err, "Cannot open output file: " + long_out + "\n");
}

TEST_F(Driver, OutputThatCannotBeCreated) {
  files({"x.wfm"});
  fake::refuse_open("locked.txt");
  Outcome o = run(GRID_LIKE, {"x", "locked"});
  EXPECT_EQ(o.status, 246);
  EXPECT_EQ(o.err, "Cannot open output file: locked.txt\n");
}

TEST(FatalError, CodesOutsideTheTablePrintNothing) {
  fake::reset();
  std::vector<char*> argv;
  for (int code : {-1, -12, -55, -61, -100}) {
    fake::reset();
    try {
      fatal_error(static_cast<int16_t>(code), "detail");
    } catch (const fake::Exit& e) {
      EXPECT_EQ(e.status, (code & 0xFF));
    }
    EXPECT_EQ(fake::streams_text(), "");
  }
}

TEST(FatalError, MessagesAndStatuses) {
  struct Case {
    int16_t code;
    std::string err;
  };
  const std::vector<Case> cases = {
      {0, "\n"},
      {-11, "Error in input - Preamble never ends"},
      {-31, "Missing output file\nUsage:  gridwave [-alhe] infile [outfile]\n"},
      {-40, "Illegal command: D\nUsage:  gridwave [-alhe] infile [outfile]\n"},
      {-43, "Not enough parameters in setup file entry D\n"},
      {-47, "Parallel port timeout; check conneciton D\n"},
      {-56, "Scope error: D\n"},
      {-57, "Missing or illegal plotter setup; Run setup utility. D\n"},
      {-58, "Comm port not available; check setup entry D\n"},
      {-59, "Missing or illegal printer setup; Run setup utility. D\n"},
      {-60, "Graphics error: D\n"},
  };
  for (const auto& c : cases) {
    fake::reset();
    // Binds the tool, as every program does before anything can fail.
    try {
      std::string a0 = "gridwave", a1 = "-q";
      char* argv[] = {a0.data(), a1.data(), nullptr};
      run_tool(GRID_LIKE, 2, argv);
    } catch (const fake::Exit&) {
    }
    fake::reset();
    int status = -1;
    try {
      fatal_error(c.code, c.code == 0 ? "" : "D");
    } catch (const fake::Exit& e) {
      status = e.status;
    }
    EXPECT_EQ(status, c.code & 0xFF) << c.code;
    EXPECT_EQ(fake::err_text(), c.err) << c.code;
  }
}

}  // namespace
