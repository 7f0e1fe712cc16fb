// The driver over the five tools' flags and grammar, on the fake platform:
// a recording tool stands in for each real one, so what the driver decides
// (names, order, hooks, errors) is seen directly.
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "convert/gridwave/gridwave.h"
#include "convert/plotwave/plotwave.h"
#include "convert/tagwave/tagwave.h"
#include "driver/errors.h"
#include "driver/help.h"
#include "driver/tool.h"
#include "tests/support/fake/fake.h"
#include "tests/support/run_on_fake.h"
#include "transfer/pullwave/pullwave.h"
#include "transfer/pushwave/pushwave.h"

namespace {

std::vector<std::string> events;

std::string read_all(plat::TextFile* in) {
  std::string text;
  for (int c; (c = plat::text_getc(in)) != plat::TEXT_EOF;) text += static_cast<char>(c);
  return text;
}

void record_start() { events.push_back("start"); }
void record_begin(plat::TextFile* out, uint16_t options, const char* title) {
  events.push_back("begin " + std::string(out ? "out" : "none") + " opt=" + std::to_string(options) +
                   " title=" + title);
}
void record_process(const FileJob& job) {
  std::string content = job.in ? read_all(job.in) : "-";
  events.push_back("process " + content + " loc=" + job.location + " index=" + std::to_string(job.index));
  if (job.out) plat::text_write(job.out, content + ";");
}
void record_end(plat::TextFile*) { events.push_back("end"); }
void record_finish(plat::TextFile*, uint16_t options) { events.push_back("finish opt=" + std::to_string(options)); }

// The real tool's answers, with recording hooks in place of the ones it has
// (and of on_output_begin always, to see when each output begins).
ToolDescriptor recording(ToolDescriptor tool) {
  if (tool.on_start) tool.on_start = record_start;
  tool.on_output_begin = record_begin;
  tool.process_file = record_process;
  if (tool.on_output_before_commit) tool.on_output_before_commit = record_finish;
  if (tool.on_output_end) tool.on_output_end = record_end;
  return tool;
}

const ToolDescriptor GRID_LIKE = recording(GRIDWAVE_TOOL);
const ToolDescriptor PLOT_LIKE = recording(PLOTWAVE_TOOL);
const ToolDescriptor PULL_LIKE = recording(PULLWAVE_TOOL);
const ToolDescriptor PUSH_LIKE = recording(PUSHWAVE_TOOL);

std::string command_line(const std::vector<std::string>& args) {
  std::string line = "tool";
  for (const auto& a : args) line += " " + a;
  return line;
}

struct Outcome {
  int status;
  std::string out;  // after the banner and the version line
  std::string err;
};

Outcome run(const ToolDescriptor& tool, std::vector<std::string> args) {
  events.clear();
  args.insert(args.begin(), "tool");
  int status = run_on_fake(tool, args);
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

// Every tool's letters fit the driver; tables with the mistakes the check
// exists for do not.
static_assert(options_fit_driver(GRIDWAVE_TOOL) && options_fit_driver(TAGWAVE_TOOL) &&
              options_fit_driver(PLOTWAVE_TOOL) && options_fit_driver(PULLWAVE_TOOL) &&
              options_fit_driver(PUSHWAVE_TOOL));

constexpr ToolDescriptor with_options(ToolDescriptor tool, OptionTable options) {
  tool.options = options;
  return tool;
}
static_assert(!options_fit_driver(with_options(GRIDWAVE_TOOL,
                                               {{{'l', 0x0001}, {'h', 0x0001}}})));  // one bit, two letters
static_assert(!options_fit_driver(with_options(GRIDWAVE_TOOL, {{{'l', 0x0003}}})));  // two bits, one letter
static_assert(!options_fit_driver(with_options(GRIDWAVE_TOOL, {{{'z', OPT_INVALID}}})));
static_assert(!options_fit_driver(with_options(GRIDWAVE_TOOL,
                                               {{{'l', OPT_TITLE, OptionReader::driver}}})));  // no title argument
static_assert(!options_fit_driver(with_options(TAGWAVE_TOOL,
                                               {{{'l', OPT_CALL_OUTPUT_END, OptionReader::driver}}})));  // no end hook
static_assert(!options_fit_driver(with_options(PULLWAVE_TOOL,
                                               {{{'d', OPT_EACH_INPUT, OptionReader::driver}}})));  // no input files
// A driver bit is the driver's letter's, and the driver's letter has one.
static_assert(options_fit_driver(with_options(TAGWAVE_TOOL, {{{'a', OPT_EACH_INPUT, OptionReader::driver}}})));
static_assert(!options_fit_driver(with_options(TAGWAVE_TOOL, {{{'a', OPT_EACH_INPUT, OptionReader::tool}}})));
static_assert(!options_fit_driver(with_options(TAGWAVE_TOOL, {{{'l', 0x0001, OptionReader::driver}}})));
static_assert(!options_fit_driver(with_options(PUSHWAVE_TOOL,
                                               {{{'d', OPT_INVALID_WARNING}, {'m', OPT_INVALID_WARNING}}})));

constexpr ToolDescriptor with_forms(ToolDescriptor tool, std::initializer_list<OutputForm> forms) {
  tool.output_forms = OutputForms(forms.begin(), forms.size());
  return tool;
}
static_assert(!options_fit_driver(with_forms(GRIDWAVE_TOOL,
                                             {{.letter = 'z', .extension = ".csv"}})));  // no such letter
static_assert(!options_fit_driver(with_forms(GRIDWAVE_TOOL, {{.letter = 'c'}})));        // no extension
static_assert(!options_fit_driver(with_forms(GRIDWAVE_TOOL, {{.letter = 'c', .extension = ".csv", .refuses = "p"}})));
static_assert(!options_fit_driver(with_forms(GRIDWAVE_TOOL, {{.letter = 'c', .extension = ".csv", .refuses = "lp"}})));
// A form gathers two inputs or more, and only a converter's.
static_assert(options_fit_driver(with_forms(GRIDWAVE_TOOL, {{.letter = 's', .extension = ".sr", .gathers = 2}})));
static_assert(!options_fit_driver(with_forms(GRIDWAVE_TOOL, {{.letter = 's', .extension = ".sr", .gathers = 1}})));
static_assert(!options_fit_driver(with_forms(GRIDWAVE_TOOL, {{.letter = 's', .extension = ".sr", .gathers = -1}})));
static_assert(options_fit_driver(with_forms(PULLWAVE_TOOL, {{.letter = 'm', .extension = ".sr"}})));
static_assert(!options_fit_driver(with_forms(PULLWAVE_TOOL, {{.letter = 'm', .extension = ".sr", .gathers = 2}})));
// Two forms that could both be asked for at once; either refusing the other fits.
static_assert(!options_fit_driver(with_forms(GRIDWAVE_TOOL, {{.letter = 'c', .extension = ".csv"},
                                                             {.letter = 's', .extension = ".sr"}})));
static_assert(options_fit_driver(with_forms(GRIDWAVE_TOOL, {{.letter = 'c', .extension = ".csv", .refuses = "s"},
                                                            {.letter = 's', .extension = ".sr"}})));

// The other forms of an output: by their letters or by the output's
// extension, named with their extensions, and refused with the letters they
// do not go with.
TEST_F(Driver, OtherOutputForms) {
  struct Case {
    const ToolDescriptor* tool;
    std::vector<std::string> args;
    int status;
    std::vector<std::string> outputs;  // files that must exist afterwards
    std::string begin;                 // the first on_output_begin, or the error
  };
  const std::string plot_usage = "  Usage:  plotwave [-asgtpx] infile [infile...] [outfile]\n";
  const std::string grid_usage = "Usage:  gridwave [-alhe] infile [outfile]\n";
  const std::vector<Case> cases = {
      {&GRID_LIKE, {"-c", "x"}, 0, {"x.csv"}, "begin out opt=8 title="},
      {&GRID_LIKE, {"x", "out.csv"}, 0, {"out.csv"}, "begin out opt=8 title="},
      {&GRID_LIKE, {"x", "Out.CSV"}, 0, {"Out.CSV"}, "begin out opt=8 title="},
      {&GRID_LIKE, {"-c", "x", "out.dat"}, 0, {"out.dat"}, "begin out opt=8 title="},
      {&GRID_LIKE, {"-c", "x", "out"}, 0, {"out.csv"}, "begin out opt=8 title="},
      {&GRID_LIKE, {"-ac", "*.wfm", "tables/"}, 0, {"tables/x.csv", "tables/y.csv"}, "begin out opt=136 title="},
      {&GRID_LIKE, {"x", "out.csv.txt"}, 0, {"out.csv.txt"}, "begin out opt=0 title="},
      {&GRID_LIKE, {"x", "csv"}, 0, {"csv.txt"}, "begin out opt=0 title="},
      {&GRID_LIKE, {"-s", "x"}, 0, {"x.sr"}, "begin out opt=16 title="},
      {&GRID_LIKE, {"x", "out.sr"}, 0, {"out.sr"}, "begin out opt=16 title="},
      {&GRID_LIKE, {"x", "Out.SR"}, 0, {"Out.SR"}, "begin out opt=16 title="},
      {&GRID_LIKE, {"-s", "x", "out"}, 0, {"out.sr"}, "begin out opt=16 title="},
      {&GRID_LIKE, {"-s", "x", "out.dat"}, 0, {"out.dat"}, "begin out opt=16 title="},
      {&GRID_LIKE, {"-as", "*.wfm", "sessions/"}, 0, {"sessions/x.sr", "sessions/y.sr"}, "begin out opt=144 title="},
      {&GRID_LIKE, {"x", "out.sr.txt"}, 0, {"out.sr.txt"}, "begin out opt=0 title="},
      {&GRID_LIKE, {"-sc", "x"}, 222, {}, "Invalid option: -sc\n" + grid_usage},
      {&GRID_LIKE, {"-sl", "x"}, 222, {}, "Invalid option: -sl\n" + grid_usage},
      {&GRID_LIKE, {"-hs", "x"}, 222, {}, "Invalid option: -hs\n" + grid_usage},
      {&GRID_LIKE, {"-se", "x"}, 222, {}, "Invalid option: -se\n" + grid_usage},
      {&GRID_LIKE, {"-c", "x", "out.sr"}, 222, {}, "Invalid option: -c\n" + grid_usage},
      {&GRID_LIKE, {"-e", "x", "out.SR"}, 222, {}, "Invalid option: -e\n" + grid_usage},
      {&GRID_LIKE, {"-s", "x", "out.csv"}, 222, {}, "Invalid option: -s\n" + grid_usage},
      {&GRID_LIKE, {"-a", "*.wfm", "out.sr"}, 0, {"x.sr", "y.sr"}, "begin out opt=144 title="},
      {&PLOT_LIKE, {"-v", "x"}, 0, {"x.svg"}, "begin out opt=1 title="},
      {&PLOT_LIKE, {"x", "y", "pic.svg"}, 0, {"pic.svg"}, "begin out opt=1 title="},
      {&PLOT_LIKE, {"-pv", "x"}, 222, {}, "Invalid option: -pv\n" + plot_usage},
      {&PLOT_LIKE, {"-p", "x", "pic.SVG"}, 222, {}, "Invalid option: -p\n" + plot_usage},
  };
  for (const auto& c : cases) {
    SetUp();
    files({"x.wfm", "y.wfm"});
    Outcome o = run(*c.tool, c.args);
    EXPECT_EQ(o.status, c.status) << command_line(c.args) << " " << o.err;
    if (c.status != 0) {
      EXPECT_EQ(o.err, c.begin) << command_line(c.args);
      EXPECT_TRUE(events.empty()) << command_line(c.args);
      continue;
    }
    ASSERT_FALSE(events.empty()) << command_line(c.args);
    EXPECT_EQ(events[events[0] == "start" ? 1 : 0], c.begin) << command_line(c.args);
    for (const auto& f : c.outputs) EXPECT_TRUE(fake::file_exists(f)) << command_line(c.args) << ": " << f;
  }
}

TEST_F(Driver, EveryOutputIsFinishedBeforeItEndsAndCloses) {
  ToolDescriptor tool = PLOT_LIKE;
  tool.on_output_before_commit = record_finish;
  files({"a.wfm", "b.wfm"});
  run(tool, {"-ap", "*.wfm"});
  EXPECT_EQ(events, (std::vector<std::string>{
                        "start", "begin out opt=384 title=", "process a.wfm loc= index=0", "finish opt=384", "end",
                        "begin out opt=384 title=", "process b.wfm loc= index=0", "finish opt=384", "end"}));
  SetUp();
  files({"a.wfm", "b.wfm"});
  run(tool, {"a", "b", "out"});
  EXPECT_EQ(events, (std::vector<std::string>{"start", "begin out opt=0 title=", "process a.wfm loc= index=0",
                                              "process b.wfm loc= index=1", "finish opt=0"}));
}

TEST_F(Driver, AProgramReturnsTheStatusItEndedWith) {
  files({"x.wfm"});
  struct Case {
    std::vector<std::string> args;
    int status;
  };
  for (const Case& c : {Case{{"x"}, 0}, Case{{"-q", "x"}, 222}, Case{{}, 226}}) {
    std::vector<std::string> storage = {"gridwave"};
    storage.insert(storage.end(), c.args.begin(), c.args.end());
    std::vector<char*> argv;
    for (auto& arg : storage) argv.push_back(arg.data());
    argv.push_back(nullptr);
    EXPECT_EQ(run_tool_program(GRID_LIKE, static_cast<int>(storage.size()), argv.data()), c.status)
        << command_line(c.args);
  }
}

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
      // Only a session gathers several inputs: not a table, not a CSV, not
      // -a, and not a session asked for with a form it refuses.
      {&GRID_LIKE, {"x.wfm", "y.wfm", "out.txt"}, 224, "Too many parameters\n" + grid_usage, ""},
      {&GRID_LIKE, {"-c", "x.wfm", "y.wfm", "out"}, 224, "Too many parameters\n" + grid_usage, ""},
      {&GRID_LIKE, {"-as", "x.wfm", "y.wfm", "out/"}, 224, "Too many parameters\n" + grid_usage, ""},
      {&GRID_LIKE, {"-c", "x.wfm", "y.wfm", "out.sr"}, 224, "Too many parameters\n" + grid_usage, ""},
      {&GRID_LIKE, {"-sc", "x.wfm", "y.wfm", "out"}, 224, "Too many parameters\n" + grid_usage, ""},
      {&GRID_LIKE, {"-sh", "x.wfm", "out"}, 222, "Invalid option: -sh\n" + grid_usage, ""},
      {&GRID_LIKE,
       {"-s", "x", "x", "x", "x", "x", "x", "x", "x", "x", "x", "x", "out"},
       224,
       "Too many parameters\n" + grid_usage,
       ""},
      {&GRID_LIKE, {"nothing"}, 239, "Cannot open input file: nothing.wfm: No such file or directory\n", ""},
      {&GRID_LIKE, {"nothing.dat"}, 239, "Cannot open input file: nothing.dat: No such file or directory\n", ""},
      {&GRID_LIKE, {"-"}, 239, "Cannot open input file: -.wfm: No such file or directory\n", ""},
      {&GRID_LIKE, {"*.wfm"}, 246, "Cannot open output file: *.txt: a file name cannot hold * or ?\n", ""},
      {&PLOT_LIKE, {"-t", "title"}, 226, "Missing input file\n" + plot_usage, ""},
      {&PLOT_LIKE, {"a", "b", "c", "d", "e", "f", "x.wfm", "out"}, 224, "Too many parameters\n" + plot_usage, ""},
      {&PULL_LIKE, {"CH3", "x"}, 221, "Invalid waveform location: CH3\n", pull_usage},
      {&PULL_LIKE, {"-d"}, 226, "Missing input file\n", pull_usage},
      {&PULL_LIKE, {"-D", "CH1", "x"}, 222, "Invalid option: -D\n", pull_usage},
      {&PUSH_LIKE, {"CH1", "x"}, 221, "Invalid waveform location: CH1\n", push_usage},
      {&PUSH_LIKE, {"REF1", "x.wfm", "y.wfm"}, 224, "Too many parameters\n", push_usage},
      {&PUSH_LIKE, {"REF2"}, 239, "Cannot open input file: REF2.wfm: No such file or directory\n", ""},
  };
  for (const auto& c : cases) {
    SetUp();
    files({"x.wfm", "y.wfm"});
    Outcome o = run(*c.tool, c.args);
    std::string line = command_line(c.args);
    EXPECT_EQ(o.status, c.status) << line;
    EXPECT_EQ(o.err, c.err) << line;
    EXPECT_EQ(o.out, c.out) << line;
    EXPECT_TRUE(events.empty()) << line << ": no hook runs before the command line has passed";
  }
}

TEST_F(Driver, StandardOutputPrecedesTheErrorStream) {
  Outcome o = run(PULL_LIKE, {"CH9"});
  EXPECT_EQ(fake::streams_text(), "PULLWAVE - Q57 Series waveform transfer utility\n" + std::string(VERSION_LINE) +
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
      {{"x"}, {"x.wfm"}, {"x.txt"}, {"begin out opt=0 title=", "process x.wfm loc= index=0", "finish opt=0"}},
      {{"data/x.wfm", "out"},
       {"data/x.wfm"},
       {"out.txt"},
       {"begin out opt=0 title=", "process data/x.wfm loc= index=0", "finish opt=0"}},
      // An output named .csv asks for the comma-separated form.
      {{"data/x.wfm", "out.csv"},
       {"data/x.wfm"},
       {"out.csv"},
       {"begin out opt=8 title=", "process data/x.wfm loc= index=0", "finish opt=8"}},
      {{"data/x"},
       {"data/x.wfm"},
       {"x.txt"},
       {"begin out opt=0 title=", "process data/x.wfm loc= index=0", "finish opt=0"}},
      // Without -a only the first match is converted.
      {{"*.wfm", "one"},
       {"a.wfm", "b.wfm"},
       {"one.txt"},
       {"begin out opt=0 title=", "process a.wfm loc= index=0", "finish opt=0"}},
      {{"-a", "*.wfm"},
       {"a.wfm", "b.wfm"},
       {"a.txt", "b.txt"},
       {"begin out opt=128 title=", "process a.wfm loc= index=0", "finish opt=128",
        "begin out opt=128 title=", "process b.wfm loc= index=0", "finish opt=128"}},
      {{"-a", "*.wfm", "tables/"},
       {"a.wfm", "b.wfm"},
       {"tables/a.txt", "tables/b.txt"},
       {"begin out opt=128 title=", "process a.wfm loc= index=0", "finish opt=128",
        "begin out opt=128 title=", "process b.wfm loc= index=0", "finish opt=128"}},
      {{"-a", "*.wfm", "tables"},
       {"a.wfm"},
       {"a.txt"},
       {"begin out opt=128 title=", "process a.wfm loc= index=0", "finish opt=128"}},
      {{"-a", "*.wfm", "out.txt"},
       {"a.wfm"},
       {"a.txt"},
       {"begin out opt=128 title=", "process a.wfm loc= index=0", "finish opt=128"}},
      // Several inputs into one session, asked for by -s or by the output's
      // name: each input argument's first match, in the order of the
      // arguments, and the session finished after the last.
      {{"-s", "b.wfm", "a.wfm", "both"},
       {"a.wfm", "b.wfm"},
       {"both.sr"},
       {"begin out opt=16 title=", "process b.wfm loc= index=0", "process a.wfm loc= index=1", "finish opt=16"}},
      {{"b.wfm", "a.wfm", "both.SR"},
       {"a.wfm", "b.wfm"},
       {"both.SR"},
       {"begin out opt=16 title=", "process b.wfm loc= index=0", "process a.wfm loc= index=1", "finish opt=16"}},
      {{"-s", "*.wfm", "c*", "both"},
       {"a.wfm", "b.wfm", "c1.wfm", "c2.wfm"},
       {"both.sr"},
       {"begin out opt=16 title=", "process a.wfm loc= index=0", "process c1.wfm loc= index=1", "finish opt=16"}},
      // Two file arguments: the second is the output, as ever.
      {{"-s", "a.wfm", "b"},
       {"a.wfm", "b.wfm"},
       {"b.sr"},
       {"begin out opt=16 title=", "process a.wfm loc= index=0", "finish opt=16"}},
      // Input and output the same file, by another spelling: passed over.
      {{"x.txt", "./x.txt"}, {"x.txt"}, {}, {}},
  };
  for (const auto& c : cases) {
    SetUp();
    for (const auto& f : c.existing) fake::set_file(f, f);
    Outcome o = run(GRID_LIKE, c.args);
    EXPECT_EQ(o.status, 0) << command_line(c.args) << " " << o.err;
    EXPECT_EQ(events, c.log) << command_line(c.args);
    for (const auto& f : c.outputs) EXPECT_TRUE(fake::file_exists(f)) << f;
  }
  // The file converted onto itself is left untouched.
  EXPECT_EQ(fake::file("x.txt"), "x.txt");
}

TEST_F(Driver, OnePerInputModeStopsAtTenFiles) {
  for (int i = 0; i < 12; ++i) {
    // Appended, not prepended to a temporary: GCC 12 takes a prepend for an
    // overlapping copy when it optimises.
    std::string name = "w";
    name += std::to_string(i) + ".wfm";
    fake::set_file(name, "w");
  }
  Outcome o = run(GRID_LIKE, {"-a", "w*"});  // no extension and no match: completed to w*.wfm
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(events.size(), 30u);  // begin, process and finish of each
  EXPECT_TRUE(fake::file_exists("w9.txt"));
  EXPECT_FALSE(fake::file_exists("w10.txt"));
  EXPECT_EQ(o.err, "2 more matching files left out: -a converts 10 at most\n");

  // Exactly ten say nothing; past the limit, the matches of later arguments
  // are counted too.
  auto ten_files = [] {
    fake::reset();
    for (int i = 0; i < 10; ++i) fake::set_file("w" + std::to_string(i) + ".wfm", "w");
    fake::set_file("x.wfm", "x");
  };
  ten_files();
  EXPECT_EQ(run(GRID_LIKE, {"-a", "w*"}).err, "");
  ten_files();
  EXPECT_EQ(run(PLOT_LIKE, {"-a", "w*", "x", "out"}).err, "1 more matching files left out: -a converts 10 at most\n");
}

// Without -a: one plot of ten, the eleventh match named in the count; a
// converter of one input per run takes the first match alone, as it should.
TEST_F(Driver, AMatchPastTheLimitOfOnePlotIsCounted) {
  struct Case {
    const ToolDescriptor* tool;
    std::vector<std::string> args;
    int processed;
    const char* err;
  };
  const std::vector<Case> cases = {
      {&PLOT_LIKE, {"w*", "out"}, 10, "1 more matching files left out: plotwave takes 10 at most\n"},
      {&PLOT_LIKE, {"w*", "x", "out"}, 10, "2 more matching files left out: plotwave takes 10 at most\n"},
      {&PLOT_LIKE, {"w1*", "x", "out"}, 3, ""},  // w1, w10 and x
      {&GRID_LIKE, {"w*", "out"}, 1, ""},
  };
  for (const Case& c : cases) {
    SetUp();
    for (int i = 0; i < 11; ++i) fake::set_file("w" + std::to_string(i) + ".wfm", "w");
    fake::set_file("x.wfm", "x");
    Outcome o = run(*c.tool, c.args);
    EXPECT_EQ(o.status, 0) << command_line(c.args);
    EXPECT_EQ(o.err, c.err) << command_line(c.args);
    EXPECT_EQ(
        std::count_if(events.begin(), events.end(), [](const std::string& e) { return e.rfind("process", 0) == 0; }),
        c.processed)
        << command_line(c.args);
  }
}

TEST_F(Driver, PlotwaveGathersInputsIntoOneOutput) {
  files({"a.wfm", "b.wfm", "c.wfm"});
  Outcome o = run(PLOT_LIKE, {"-p", "a", "b", "c", "out"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(events, (std::vector<std::string>{"start", "begin out opt=256 title=", "process a.wfm loc= index=0",
                                              "process b.wfm loc= index=1", "process c.wfm loc= index=2",
                                              "finish opt=256", "end"}));
  EXPECT_EQ(fake::file("out.plt"), "a.wfm;b.wfm;c.wfm;");
}

TEST_F(Driver, PlotwaveTitleAndOutputNames) {
  files({"a.wfm", "b.wfm"});
  run(PLOT_LIKE, {"a", "b"});
  EXPECT_EQ(events, (std::vector<std::string>{"start", "begin out opt=0 title=", "process a.wfm loc= index=0",
                                              "finish opt=0"}));
  EXPECT_TRUE(fake::file_exists("b.plt"));

  SetUp();
  files({"a.wfm"});
  std::string long_title(90, 'T');
  run(PLOT_LIKE, {"-t", long_title, "a"});
  EXPECT_EQ(events[1], "begin out opt=32 title=" + std::string(79, 'T'));
  EXPECT_TRUE(fake::file_exists("a.plt"));

  // Control characters are dropped, and the 79 characters are counted
  // after that.
  SetUp();
  files({"a.wfm"});
  std::string title = "\x03";
  title += std::string(40, 'a') + "\r\n\x7f" + std::string(40, 'b');
  run(PLOT_LIKE, {"-t", title, "a"});
  EXPECT_EQ(events[1], "begin out opt=32 title=" + std::string(40, 'a') + std::string(39, 'b'));
}

TEST_F(Driver, PlotwaveEachInputWithEndHook) {
  files({"a.wfm", "b.wfm"});
  run(PLOT_LIKE, {"-ap", "a", "b"});  // b is the output argument, which -a does not use
  EXPECT_EQ(events, (std::vector<std::string>{"start", "begin out opt=384 title=", "process a.wfm loc= index=0",
                                              "finish opt=384", "end"}));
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
    EXPECT_EQ(o.status, 0) << command_line(c.args) << o.err;
    ASSERT_EQ(events.size(), 2u) << command_line(c.args);
    EXPECT_EQ(events[1], c.event) << command_line(c.args);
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
  EXPECT_EQ(o.err, "Cannot open input file: " + long_name + ": path longer than 79 characters\n");

  SetUp();
  files({"x.wfm"});
  std::string long_out = std::string(76, 'o');  // 76 + ".txt" is 80
  o = run(GRID_LIKE, {"x", long_out});
  EXPECT_EQ(o.status, 246);
  EXPECT_EQ(o.err, "Cannot open output file: " + long_out + ": path longer than 79 characters\n");
}

TEST_F(Driver, OutputThatCannotBeCreated) {
  files({"x.wfm"});
  fake::refuse_open("locked.txt");
  Outcome o = run(GRID_LIKE, {"x", "locked"});
  EXPECT_EQ(o.status, 246);
  EXPECT_EQ(o.err, "Cannot open output file: locked.txt: Permission denied\n");
}

TEST(FatalError, CodesOutsideTheTablePrintNothing) {
  for (int code : {-1, -14, -41, -61, -100}) {
    fake::reset();
    try {
      fatal_error(static_cast<int16_t>(code), "detail");
    } catch (const plat::ProcessEnd& e) {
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
      {-12, "Cannot write output file: D\n"},
      {-31, "Missing output file\nUsage:  gridwave [-alhe] infile [outfile]\n"},
      {-40, "Illegal command: D\nUsage:  gridwave [-alhe] infile [outfile]\n"},
      {-43, "Not enough parameters in setup file entry D\n"},
      {-47, "Parallel port timeout; check conneciton D\n"},
      {-50, "Connection to instrument lost\n"},
      {-55, "Incomplete reply from instrument\n"},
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
      run_tool(GRIDWAVE_TOOL, 2, argv);
    } catch (const plat::ProcessEnd&) {
    }
    fake::reset();
    int status = -1;
    try {
      fatal_error(c.code, c.code == 0 ? "" : "D");
    } catch (const plat::ProcessEnd& e) {
      status = e.status;
    }
    EXPECT_EQ(status, c.code & 0xFF) << c.code;
    EXPECT_EQ(fake::err_text(), c.err) << c.code;
  }
}

}  // namespace
