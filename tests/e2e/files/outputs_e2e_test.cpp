// What the built programs do to the files of a fresh directory: an output
// is whole or not there, a failed write is reported and keeps the old file,
// an input is never written by another name, a converter never overwrites
// a waveform file, and plotwave -p never prints into a file of its run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/fifo_reader.h"
#include "tests/support/golden_files.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// How an entry of the directory is given, before a run and after it:
//   "@wave:NAME"    the test waveform NAME       "@golden:NAME" a golden text
//   "@example:NAME" a file of examples/          "@plot"        a whole plot file
//   "->TARGET"      a symbolic link               "=>NAME"      a hard link to NAME
// and anything else the bytes themselves.
using Entries = std::map<std::string, std::string>;

constexpr const char* WHOLE_PLOT = "@plot";
constexpr const char* PLOT_END = "SP 0;\r\n";  // the last command of every plot
constexpr const char* DIR_MARK = "@dir";       // the directory's own path, in an argument

std::string bytes_of(const std::string& content) {
  auto after = [&](const char* head) { return content.substr(std::strlen(head)); };
  if (content.rfind("@wave:", 0) == 0) return test_waveform(after("@wave:"));
  if (content.rfind("@golden:", 0) == 0) return golden_text(after("@golden:"));
  if (content.rfind("@example:", 0) == 0)
    return read_file_bytes(std::string(Q57_SOURCE_DIR) + "/examples/" + after("@example:"));
  return content;
}

void make_entries(const TempDir& dir, const Entries& entries) {
  // Links last, so that what they name is there.
  for (int pass = 0; pass < 2; ++pass) {
    for (const auto& [name, content] : entries) {
      bool is_link = content.rfind("->", 0) == 0 || content.rfind("=>", 0) == 0;
      if (is_link != (pass == 1)) continue;
      fs::create_directories(fs::path(dir.file(name)).parent_path());
      if (content.rfind("->", 0) == 0)
        fs::create_symlink(content.substr(2), dir.file(name));
      else if (content.rfind("=>", 0) == 0)
        fs::create_hard_link(dir.file(content.substr(2)), dir.file(name));
      else
        dir.write(name, bytes_of(content));
    }
  }
}

// Every entry under the directory, hidden ones included: links as "->",
// files as their bytes (a whole plot as WHOLE_PLOT).
Entries listing(const TempDir& dir) {
  Entries found;
  for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
    std::string name = entry.path().lexically_relative(dir.path()).string();
    if (entry.is_symlink()) {
      found[name] = "->" + fs::read_symlink(entry.path()).string();
    } else if (entry.is_regular_file()) {
      std::string bytes = read_file_bytes(entry.path().string());
      bool plot = bytes.size() > std::strlen(PLOT_END) && bytes.rfind("IP;", 0) == 0 &&
                  bytes.substr(bytes.size() - std::strlen(PLOT_END)) == PLOT_END;
      found[name] = plot ? WHOLE_PLOT : bytes;
    }
  }
  return found;
}

Entries expected_listing(const Entries& content) {
  Entries expected;
  for (const auto& [name, what] : content) {
    if (what.rfind("->", 0) == 0 || what == WHOLE_PLOT)
      expected[name] = what;
    else if (what.rfind("=>", 0) == 0)
      expected[name] = bytes_of(content.at(what.substr(2)));
    else
      expected[name] = bytes_of(what);
  }
  return expected;
}

std::string command_line(const std::vector<std::string>& args) {
  std::string line;
  for (const auto& a : args) line += (line.empty() ? "" : " ") + a;
  return line;
}

RunResult run_in(const TempDir& dir, std::vector<std::string> args,
                 const std::vector<std::pair<std::string, std::string>>& env = {}) {
  for (auto& a : args)
    if (a.rfind(DIR_MARK, 0) == 0) a = dir.path() + a.substr(std::strlen(DIR_MARK));
  // A program of this tree, or a command of the system (the shell).
  if (args[0].find('/') == std::string::npos) args[0] = program_path(args[0]);
  RunOptions opts;
  opts.cwd = dir.path();
  opts.env = env;
  // A run's own UTILSET, else none.
  bool sets_utilset = false;
  for (const auto& [name, value] : env) sets_utilset = sets_utilset || name == "UTILSET";
  if (!sets_utilset) opts.unset = {"UTILSET"};
  return run_program(args, opts);
}

// The shell runs the rest of the line under a file-size limit of one block.
const std::vector<std::string> UNDER_ONE_BLOCK = {"/bin/sh", "-c", "ulimit -f 1 && exec \"$0\" \"$@\""};

std::vector<std::string> under_one_block(const std::string& program, std::vector<std::string> args) {
  std::vector<std::string> line = UNDER_ONE_BLOCK;
  line.push_back(program_path(program));
  line.insert(line.end(), args.begin(), args.end());
  return line;
}

// Runs that differ only in their data.
struct FileCase {
  const char* name;
  Entries before;
  std::vector<std::string> args;  // the program first
  std::vector<std::pair<std::string, std::string>> env;
  int status;
  std::string err;
  Entries after;  // the whole directory
};
void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

const std::string QUOTE_HINT = " (a waveform file; quote a pattern: ";
const char* BAD_WAVE = "CURV CH1:01010D48020000048081a";
const char* PLOTTER_ON_LPT1 = "PLOTTER=0,7,0,8,1\r\n";

const std::vector<FileCase> FILE_CASES = {
    {"ATableOfAWaveform",
     {{"in.wfm", "@wave:ch1_four"}},
     {"gridwave", "in.wfm", "out"},
     {},
     0,
     "",
     {{"in.wfm", "@wave:ch1_four"}, {"out.txt", "@golden:ch1_four.txt"}}},
    {"AFailedRunKeepsTheOldTable",
     {{"bad.wfm", BAD_WAVE}, {"bad.txt", "old table"}},
     {"gridwave", "bad"},
     {},
     243,
     "Invalid character in input: a\nInput file: bad.wfm\n",
     {{"bad.wfm", BAD_WAVE}, {"bad.txt", "old table"}}},
    // Same file means the same file.
    {"ASymbolicLinkToTheInput",
     {{"a.wfm", "@wave:ch1_four"}, {"a.txt", "->a.wfm"}},
     {"gridwave", "a.wfm", "a.txt"},
     {},
     0,
     "",
     {{"a.wfm", "@wave:ch1_four"}, {"a.txt", "->a.wfm"}}},
    {"AHardLinkToTheInput",
     {{"b.wfm", "@wave:ch1_four"}, {"b.txt", "=>b.wfm"}},
     {"gridwave", "b.wfm", "b.txt"},
     {},
     0,
     "",
     {{"b.wfm", "@wave:ch1_four"}, {"b.txt", "=>b.wfm"}}},
    {"TheInputByItsAbsolutePath",
     {{"w.txt", "@wave:ch1_four"}},
     {"gridwave", "w.txt", "@dir/w.txt"},
     {},
     0,
     "",
     {{"w.txt", "@wave:ch1_four"}}},
    {"TheInputThroughAParentDirectory",
     {{"sub/w.txt", "@wave:ch1_four"}},
     {"tagwave", "sub/w.txt", "sub/../sub/w.txt"},
     {},
     0,
     "",
     {{"sub/w.txt", "@wave:ch1_four"}}},
    {"NamesThatDifferInCaseAreTwoFiles",
     {{"W.txt", "@wave:ch1_four"}},
     {"gridwave", "W.txt", "w.txt"},
     {},
     0,
     "",
     {{"W.txt", "@wave:ch1_four"}, {"w.txt", "@golden:ch1_four.txt"}}},
    {"ThroughALinkTheTargetIsReplaced",
     {{"in.wfm", "@wave:ch1_four"}, {"tables/t.txt", "old table"}, {"out.txt", "->tables/t.txt"}},
     {"gridwave", "in.wfm", "out.txt"},
     {},
     0,
     "",
     {{"in.wfm", "@wave:ch1_four"}, {"tables/t.txt", "@golden:ch1_four.txt"}, {"out.txt", "->tables/t.txt"}}},
    // A converter never writes a waveform file.
    {"TheLastMatchOfAnExpandedPattern",
     {{"d.wfm", "@wave:ch1_four"}, {"e.wfm", "@wave:ch2_five"}},
     {"gridwave", "d.wfm", "e.wfm"},
     {},
     246,
     "Cannot open output file: e.wfm" + QUOTE_HINT + "gridwave -a '*.wfm')\n",
     {{"d.wfm", "@wave:ch1_four"}, {"e.wfm", "@wave:ch2_five"}}},
    {"AWaveformOutputByAnotherSpelling",
     {{"c.wfm", "@wave:ch1_four"}},
     {"tagwave", "c.wfm", "./c.wfm"},
     {},
     246,
     "Cannot open output file: ./c.wfm" + QUOTE_HINT + "tagwave -a '*.wfm')\n",
     {{"c.wfm", "@wave:ch1_four"}}},
    // Every write is checked.
    {"AFullDevice",
     {{"in.wfm", "@wave:ch1_four"}},
     {"gridwave", "in.wfm", "/dev/full"},
     {},
     244,
     "Cannot write output file: /dev/full: No space left on device\n",
     {{"in.wfm", "@wave:ch1_four"}}},
    {"TheFileSizeLimit",
     {{"sine.wfm", "@example:sine_ch1.wfm"}, {"out.txt", "old table"}},
     under_one_block("gridwave", {"sine.wfm", "out"}),
     {},
     244,
     "Cannot write output file: out.txt: File too large\n",
     {{"sine.wfm", "@example:sine_ch1.wfm"}, {"out.txt", "old table"}}},
    {"TheFileSizeLimitOnANewFile",
     {{"sine.wfm", "@example:sine_ch1.wfm"}},
     under_one_block("tagwave", {"sine"}),
     {},
     244,
     "Cannot write output file: sine.adf: File too large\n",
     {{"sine.wfm", "@example:sine_ch1.wfm"}}},
    // pullwave: a failed fetch keeps the previous capture.
    {"AFetchWithoutAnInstrument",
     {{"trace.wfm", "@example:sine_ch1.wfm"}},
     {"pullwave", "CH1", "trace"},
     {},
     205,
     "Can't find instrument\n"
     "COM1: no device (set UTILCOM1, or a UTILCOM1= line in the settings file)\n"
     "COM2: no device (set UTILCOM2, or a UTILCOM2= line in the settings file)\n"
     "COM3: no device (set UTILCOM3, or a UTILCOM3= line in the settings file)\n"
     "COM4: no device (set UTILCOM4, or a UTILCOM4= line in the settings file)\n",
     {{"trace.wfm", "@example:sine_ch1.wfm"}}},
    // plotwave -p into a file of its own run.
    {"APrinterFileThatIsTheInput",
     {{"a.wfm", "@wave:ch1_four"}, {"utilset.txt", PLOTTER_ON_LPT1}},
     {"plotwave", "-p", "a"},
     {{"UTILLPT1", "a.wfm"}},
     246,
     "Cannot open output file: a.wfm: one of the files of this run\n",
     {{"a.wfm", "@wave:ch1_four"}, {"utilset.txt", PLOTTER_ON_LPT1}, {"a.plt", WHOLE_PLOT}}},
    {"APrinterFileThatIsThePlot",
     {{"a.wfm", "@wave:ch1_four"}, {"utilset.txt", PLOTTER_ON_LPT1}},
     {"plotwave", "-p", "a"},
     {{"UTILLPT1", "@dir/a.plt"}},
     246,
     "Cannot open output file: @dir/a.plt: one of the files of this run\n",
     {{"a.wfm", "@wave:ch1_four"}, {"utilset.txt", PLOTTER_ON_LPT1}, {"a.plt", WHOLE_PLOT}}},
    {"APrinterFileOfItsOwn",
     {{"a.wfm", "@wave:ch1_four"}, {"utilset.txt", PLOTTER_ON_LPT1}},
     {"plotwave", "-p", "a"},
     {{"UTILLPT1", "spool.out"}},
     0,
     "",
     {{"a.wfm", "@wave:ch1_four"}, {"utilset.txt", PLOTTER_ON_LPT1}, {"a.plt", WHOLE_PLOT}, {"spool.out", "@any"}}},
};

// An input passed over because it is the output is still an input: no
// other input's output is written over it, whatever its name.
const std::string INPUT_REFUSED = ": one of the input files of this run\n";
const std::vector<FileCase> INPUT_AS_OUTPUT_CASES = {
    {"AnInputNotNamedAsAWaveform",
     {{"trace.dat", "@example:sine_ch1.wfm"}, {"other.wfm", "@example:square_ch2.wfm"}},
     {"plotwave", "trace.dat", "other", "trace.dat"},
     {},
     246,
     "Cannot open output file: trace.dat" + INPUT_REFUSED,
     {{"trace.dat", "@example:sine_ch1.wfm"}, {"other.wfm", "@example:square_ch2.wfm"}}},
    {"AnInputThroughASymbolicLink",
     {{"trace.dat", "@example:sine_ch1.wfm"}, {"other.wfm", "@example:square_ch2.wfm"}, {"alias.plt", "->trace.dat"}},
     {"plotwave", "other", "trace.dat", "alias.plt"},
     {},
     246,
     "Cannot open output file: alias.plt" + INPUT_REFUSED,
     {{"trace.dat", "@example:sine_ch1.wfm"}, {"other.wfm", "@example:square_ch2.wfm"}, {"alias.plt", "->trace.dat"}}},
    {"AnInputThroughAHardLink",
     {{"a.wfm", "@wave:ch1_four"}, {"b.wfm", "@wave:ch2_five"}, {"t.plt", "=>a.wfm"}},
     {"plotwave", "a", "b", "t.plt"},
     {},
     246,
     "Cannot open output file: t.plt" + INPUT_REFUSED,
     {{"a.wfm", "@wave:ch1_four"}, {"b.wfm", "@wave:ch2_five"}, {"t.plt", "=>a.wfm"}}},
    // One output per input: an input's table is never written over
    // another input.
    {"OneOutputPerInputOverAnother",
     {{"a.wfm", "@wave:ch1_four"}, {"a.txt", "@wave:ch2_five"}},
     {"gridwave", "-a", "a*"},
     {},
     246,
     "Cannot open output file: a.txt" + INPUT_REFUSED,
     {{"a.wfm", "@wave:ch1_four"}, {"a.txt", "@wave:ch2_five"}}},
    // The only input and the output one file: passed over, nothing written.
    {"TheOnlyInputIsStillPassedOver",
     {{"x.txt", "@wave:ch1_four"}},
     {"gridwave", "x.txt", "x.txt"},
     {},
     0,
     "",
     {{"x.txt", "@wave:ch1_four"}}},
    // A printer port's file is never the settings file.
    {"APrinterFileThatIsTheSettingsFile",
     {{"a.wfm", "@wave:ch1_four"}, {"utilset.txt", PLOTTER_ON_LPT1}},
     {"plotwave", "-p", "a"},
     {{"UTILLPT1", "utilset.txt"}},
     246,
     "Cannot open output file: utilset.txt: one of the files of this run\n",
     {{"a.wfm", "@wave:ch1_four"}, {"utilset.txt", PLOTTER_ON_LPT1}, {"a.plt", WHOLE_PLOT}}},
};

// The shell runs program with args, its standard output redirected as
// redirection says.
std::vector<std::string> with_standard_output(const std::string& program, const std::string& args,
                                              const std::string& redirection) {
  return {"/bin/sh", "-c", "exec \"$0\" " + args + " " + redirection, program_path(program)};
}

// The standard output that the shell opened on an input is that input: it
// is refused as any other name of it is, before anything is written. The
// banner goes to the error stream, as the standard output carries the data.
const std::string VERSION = "Q57 Series waveform utilities  Ver. 2.0\n";
const std::string GRIDWAVE_BANNER = "GRIDWAVE - Q57 Series waveform format converter\n" + VERSION;
const std::string TAGWAVE_BANNER = "TAGWAVE - Q57 Series waveform format converter\n" + VERSION;
const std::string STANDARD_OUTPUT_REFUSED = GRIDWAVE_BANNER + "Cannot open output file: -" + INPUT_REFUSED;
const std::vector<FileCase> STANDARD_OUTPUT_CASES = {
    {"OpenedForReadingAndWriting",
     {{"s.wfm", "@example:sine_ch1.wfm"}},
     with_standard_output("gridwave", "-c s -", "1<>s.wfm"),
     {},
     246,
     STANDARD_OUTPUT_REFUSED,
     {{"s.wfm", "@example:sine_ch1.wfm"}}},
    {"OpenedForAppending",
     {{"s2.wfm", "@example:sine_ch1.wfm"}},
     with_standard_output("gridwave", "-c s2 -", ">>s2.wfm"),
     {},
     246,
     STANDARD_OUTPUT_REFUSED,
     {{"s2.wfm", "@example:sine_ch1.wfm"}}},
    {"ByItsDeviceName",
     {{"s3.wfm", "@example:sine_ch1.wfm"}},
     with_standard_output("tagwave", "s3 /dev/stdout", ">>s3.wfm"),
     {},
     246,
     TAGWAVE_BANNER + "Cannot open output file: /dev/stdout" + INPUT_REFUSED,
     {{"s3.wfm", "@example:sine_ch1.wfm"}}},
};

// The settings file that plotwave and pullwave read is never their output,
// whether it is there yet or not: it is read on at the plot's end, and by
// the next run.
const std::string SETTINGS_REFUSED = ": the settings file of this run\n";
const char* PENS = "PLOTPENS=1,2,3\r\n";
const std::vector<FileCase> SETTINGS_AS_OUTPUT_CASES = {
    {"APlot",
     {{"a.wfm", "@wave:ch1_four"}, {"utilset.txt", PENS}},
     {"plotwave", "a", "utilset.txt"},
     {},
     246,
     "Cannot open output file: utilset.txt" + SETTINGS_REFUSED,
     {{"a.wfm", "@wave:ch1_four"}, {"utilset.txt", PENS}}},
    {"ACurve",
     {{"utilset.txt", PENS}},
     {"pullwave", "CH1", "utilset.txt"},
     {},
     246,
     "Cannot open output file: utilset.txt" + SETTINGS_REFUSED,
     {{"utilset.txt", PENS}}},
    {"ASettingsFileNotThereYet",
     {{"a.wfm", "@wave:ch1_four"}},
     {"plotwave", "a", "set.txt"},
     {{"UTILSET", "@dir/set.txt"}},
     246,
     "Cannot open output file: set.txt" + SETTINGS_REFUSED,
     {{"a.wfm", "@wave:ch1_four"}}},
};

class FilesOfARun : public testing::TestWithParam<FileCase> {
 protected:
  void SetUp() override { mask_ = umask(022); }
  void TearDown() override { umask(mask_); }

 private:
  mode_t mask_ = 0;
};

std::string with_dir(const TempDir& dir, std::string text) {
  for (std::size_t at; (at = text.find(DIR_MARK)) != std::string::npos;)
    text.replace(at, std::strlen(DIR_MARK), dir.path());
  return text;
}

TEST_P(FilesOfARun, LeaveTheDirectoryAsTheyShould) {
  const FileCase& c = GetParam();
  TempDir dir;
  make_entries(dir, c.before);
  std::vector<std::pair<std::string, std::string>> env;
  for (const auto& [name, value] : c.env) env.emplace_back(name, with_dir(dir, value));
  RunResult run = run_in(dir, c.args, env);
  EXPECT_EQ(run.status, c.status) << command_line(c.args) << "\n" << run.err;
  EXPECT_EQ(run.err, with_dir(dir, c.err));
  Entries expected = expected_listing(c.after);
  Entries found = listing(dir);
  // A file a device wrote, whatever it holds.
  for (auto& [name, what] : expected)
    if (what == "@any" && found.count(name)) what = found[name];
  EXPECT_EQ(found, expected);
}

INSTANTIATE_TEST_SUITE_P(Outputs, FilesOfARun, testing::ValuesIn(FILE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(InputsAsOutputs, FilesOfARun, testing::ValuesIn(INPUT_AS_OUTPUT_CASES),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(SettingsFileAsOutput, FilesOfARun, testing::ValuesIn(SETTINGS_AS_OUTPUT_CASES),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(StandardOutputAsAnInput, FilesOfARun, testing::ValuesIn(STANDARD_OUTPUT_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// With -a, two inputs that differ only in their extension name one table:
// the second is refused for the output it would write over, which the
// pattern now matches but which is no input, and the first's table stays.
TEST(OneOutputPerInput, TwoInputsOfOneNameKeepTheFirstTable) {
  TempDir dir;
  make_entries(dir, {{"x.wfm", "@wave:ch1_four"}, {"x.bak", "@wave:ch2_five"}});
  RunResult run = run_in(dir, {"gridwave", "-a", "x.*"}, {});
  EXPECT_EQ(run.status, 246);
  // The directory lists the two in an order of its own.
  const bool wfm_first = run.err.find("from x.wfm") != std::string::npos;
  EXPECT_EQ(run.err, std::string("Cannot open output file: x.txt: already written from ") +
                         (wfm_first ? "x.wfm" : "x.bak") + " in this run\n");
  EXPECT_EQ(listing(dir), expected_listing({{"x.wfm", "@wave:ch1_four"},
                                            {"x.bak", "@wave:ch2_five"},
                                            {"x.txt", wfm_first ? "@golden:ch1_four.txt" : "@golden:ch2_five.txt"}}));
}

// A new output gets 0666 less the umask; a replaced one keeps its mode.
TEST(OutputMode, NewAndReplaced) {
  TempDir dir;
  dir.write("in.wfm", test_waveform("ch1_four"));
  dir.write("kept.txt", "old table");
  ASSERT_EQ(chmod(dir.file("kept.txt").c_str(), 0604), 0);
  mode_t mask = umask(027);
  RunResult made = run_in(dir, {"gridwave", "in.wfm", "made"});
  RunResult kept = run_in(dir, {"gridwave", "in.wfm", "kept"});
  umask(mask);
  ASSERT_EQ(made.status, 0) << made.err;
  ASSERT_EQ(kept.status, 0) << kept.err;
  struct stat st;
  ASSERT_EQ(stat(dir.file("made.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u) << "0666 less the umask 027";
  ASSERT_EQ(stat(dir.file("kept.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0604u) << "the mode it had";
  EXPECT_EQ(dir.read("kept.txt"), golden_text("ch1_four.txt"));
}

// A FIFO is written where it is, as it is named: no extension, no new file.
TEST(DeviceOutput, AFifoReceivesTheTable) {
  TempDir dir;
  dir.write("in.wfm", test_waveform("ch1_four"));
  FifoReader reader(dir.file("pipe"));
  ASSERT_TRUE(reader.ok());
  RunResult run = run_in(dir, {"gridwave", "in.wfm", "pipe"});
  std::string received = reader.stop();
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(received, golden_text("ch1_four.txt"));
  EXPECT_FALSE(dir.exists("pipe.txt"));
  auto entries = fs::directory_iterator(dir.path());
  EXPECT_EQ(std::distance(begin(entries), end(entries)), 2) << "the input and the FIFO alone";
}

TEST(DeviceOutput, NullTakesNoExtension) {
  if (fs::exists("/dev/null.txt")) GTEST_SKIP() << "/dev/null.txt is there already";
  TempDir dir;
  dir.write("in.wfm", test_waveform("ch1_four"));
  RunResult run = run_in(dir, {"gridwave", "in.wfm", "/dev/null"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_FALSE(fs::exists("/dev/null.txt"));
  std::error_code ignored;
  fs::remove("/dev/null.txt", ignored);  // what a program that adds the extension would leave
}

// A directory of files under /dev/ (/dev/shm) holds files like any other:
// an old file is replaced whole, not written over from its start, and a new
// name is made.
struct DevFileCase {
  const char* name;
  std::vector<std::string> args;  // the program first; "@shm" the directory under /dev/
  std::string old;                // the file there before, "" for none
  int status;
  std::string after;  // the output's bytes after the run
};
void PrintTo(const DevFileCase& c, std::ostream* os) { *os << c.name; }

constexpr const char* SHM_MARK = "@shm";
const std::string OLD_100K(100000, 'x');

const std::vector<DevFileCase> DEV_FILE_CASES = {
    {"ATableOverALongerFile", {"gridwave", "-c", "in", "@shm/t.csv"}, OLD_100K, 0, "@golden:ch1_four.csv"},
    {"ATableUnderANewName", {"gridwave", "-c", "in", "@shm/t.csv"}, "", 0, "@golden:ch1_four.csv"},
    {"AnAdifTextOverALongerFile", {"tagwave", "in", "@shm/t.adf"}, OLD_100K, 0, "@golden:ch1_four.adf"},
};

class DevFiles : public testing::TestWithParam<DevFileCase> {};

TEST_P(DevFiles, AreReplacedWhole) {
  const DevFileCase& c = GetParam();
  std::string shm = "/dev/shm/q57-test-XXXXXX";
  if (!fs::is_directory("/dev/shm") || mkdtemp(shm.data()) == nullptr)
    GTEST_SKIP() << "no directory can be made under /dev/shm here";
  struct Remove {
    std::string path;
    ~Remove() { fs::remove_all(path); }
  } remove{shm};
  TempDir dir;
  dir.write("in.wfm", test_waveform("ch1_four"));
  std::vector<std::string> args = c.args;
  for (auto& a : args)
    if (a.rfind(SHM_MARK, 0) == 0) a = shm + a.substr(std::strlen(SHM_MARK));
  const std::string output = args.back();
  if (!c.old.empty()) write_file_bytes(output, c.old);
  RunResult run = run_in(dir, args);
  EXPECT_EQ(run.status, c.status) << run.err;
  EXPECT_EQ(read_file_bytes(output), bytes_of(c.after));
  auto entries = fs::directory_iterator(shm);
  EXPECT_EQ(std::distance(begin(entries), end(entries)), 1) << "the output alone";
}

INSTANTIATE_TEST_SUITE_P(UnderDev, DevFiles, testing::ValuesIn(DEV_FILE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// A disk that fills up half way: a small tmpfs, which only root may mount.
TEST(FullDisk, TheOldFileStaysAndNoNewOneIsLeft) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
  TempDir dir;
  fs::create_directory(dir.file("small"));
  if (mount("tmpfs", dir.file("small").c_str(), "tmpfs", 0, "size=16k") != 0)
    GTEST_SKIP() << "no tmpfs can be mounted here: " << std::strerror(errno);
  struct Unmount {
    std::string path;
    ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
  } unmount{dir.file("small")};
  dir.write("a.wfm", read_file_bytes(std::string(Q57_SOURCE_DIR) + "/examples/sine_ch1.wfm"));  // a 36 kB table

  RunResult run = run_in(dir, {"gridwave", "a.wfm", "small/t.txt"});
  EXPECT_EQ(run.status, 244);
  EXPECT_EQ(run.err, "Cannot write output file: small/t.txt: No space left on device\n");
  EXPECT_FALSE(dir.exists("small/t.txt"));

  dir.write("small/t.txt", "old table");
  run = run_in(dir, {"gridwave", "a.wfm", "small/t.txt"});
  EXPECT_EQ(run.status, 244);
  EXPECT_EQ(dir.read("small/t.txt"), "old table");
  auto entries = fs::directory_iterator(dir.file("small"));
  EXPECT_EQ(std::distance(begin(entries), end(entries)), 1) << "nothing beside the old table";
}

// A plotter port that can never take another byte: a write that fails for
// good is an error with the port and the reason, never a wait without end
// (a run of the old kind is ended by the time limit, status 142).
enum class DeadPlotter { full_device, full_disk, reader_quits };
struct DeadPlotterCase {
  const char* name;
  DeadPlotter kind;
  std::string reason;
};
void PrintTo(const DeadPlotterCase& c, std::ostream* os) { *os << c.name; }

const std::vector<DeadPlotterCase> DEAD_PLOTTER_CASES = {
    {"AFullDevice", DeadPlotter::full_device, "No space left on device"},
    {"AFileOnAFullDisk", DeadPlotter::full_disk, "No space left on device"},
    {"AFifoWhoseReaderQuits", DeadPlotter::reader_quits, "the program reading the FIFO has gone"},
};

constexpr unsigned PLOT_TIME_LIMIT_S = 30;
// Two pages: the writer is told it may write while a page is free, so a
// pipe it has filled holds more than one page.
constexpr int PLOTTER_PIPE = 8192;
constexpr int PAGE = 4096;
constexpr int QUITTER_TRIES = 60000;  // 1 ms apart: a run that never fills the pipe ends first

class DeadPlotters : public testing::TestWithParam<DeadPlotterCase> {};

TEST_P(DeadPlotters, EndTheRunWithTheReason) {
  const DeadPlotterCase& c = GetParam();
  TempDir dir;
  dir.write("sine.wfm", read_file_bytes(std::string(Q57_SOURCE_DIR) + "/examples/sine_ch1.wfm"));  // a 14 kB plot
  dir.write("utilset.txt", PLOTTER_ON_LPT1);
  std::string device = "/dev/full";
  struct Unmount {
    std::string path;
    ~Unmount() {
      if (!path.empty()) umount2(path.c_str(), MNT_DETACH);
    }
  } unmount;
  int reader = -1;
  if (c.kind == DeadPlotter::full_disk) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
    fs::create_directory(dir.file("small"));
    if (mount("tmpfs", dir.file("small").c_str(), "tmpfs", 0, "size=4k") != 0)
      GTEST_SKIP() << "no tmpfs can be mounted here: " << std::strerror(errno);
    unmount.path = dir.file("small");
    device = dir.file("small/spool");
  } else if (c.kind == DeadPlotter::reader_quits) {
    device = dir.file("pipe");
    ASSERT_EQ(mkfifo(device.c_str(), 0600), 0);
    reader = open(device.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    ASSERT_GE(fcntl(reader, F_SETPIPE_SZ, PLOTTER_PIPE), 0);
  }
  // The reader quits once the plotter has filled its pipe, with the plot
  // not yet all sent.
  std::thread quitter;
  if (reader >= 0) {
    quitter = std::thread([reader] {
      int waiting = 0;
      for (int tries = 0; waiting <= PAGE && tries < QUITTER_TRIES; ++tries) {
        if (ioctl(reader, FIONREAD, &waiting) != 0) break;
        if (waiting <= PAGE) usleep(1000);
      }
      close(reader);
    });
  }
  RunOptions opts;
  opts.cwd = dir.path();
  opts.env = {{"UTILLPT1", device}, {"UTILSET", dir.file("utilset.txt")}};
  opts.time_limit_s = PLOT_TIME_LIMIT_S;
  RunResult run = run_program({program_path("plotwave"), "-p", "sine"}, opts);
  if (quitter.joinable()) quitter.join();
  EXPECT_EQ(run.status, 210);
  EXPECT_EQ(run.err, "Parallel port error; check connection \nLPT1 " + device + ": " + c.reason + "\n");
  EXPECT_TRUE(dir.exists("sine.plt"));
}

INSTANTIATE_TEST_SUITE_P(PlotterPorts, DeadPlotters, testing::ValuesIn(DEAD_PLOTTER_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// Started with its standard output closed, a converter whose output is "-"
// says so and writes nothing: the program's first open took the standard
// output's number, and that file is an input.
TEST(StandardOutput, ClosedIsSaidSo) {
  TempDir dir;
  dir.write("in.wfm", test_waveform("ch1_four"));
  RunOptions opts;
  opts.cwd = dir.path();
  RunResult run = run_program({"/bin/sh", "-c", "exec \"$0\" -c in.wfm - >&-", program_path("gridwave")}, opts);
  EXPECT_EQ(run.status, 246);
  EXPECT_NE(run.err.find("Cannot open output file: -: the standard output is closed\n"), std::string::npos) << run.err;
  EXPECT_EQ(dir.read("in.wfm"), test_waveform("ch1_four"));
}

}  // namespace
