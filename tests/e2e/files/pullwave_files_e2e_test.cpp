// pullwave's waveform file against the simulated instrument: a fetch that a
// signal ends leaves the previous capture and no new file, and a fetch that
// cannot be written is reported.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/sim_process.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

const std::string EARLIER_CAPTURE = "CURV CH1:01010D480200000480817FA000;";

std::vector<std::string> entries(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.path())) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

RunOptions session(const TempDir& dir, const SimProcess& sim, const char* settings) {
  dir.write("utilset.txt", settings);
  RunOptions opts;
  opts.cwd = dir.path();
  opts.env = {{"UTILCOM1", sim.far_end()}, {"UTILSET", dir.file("utilset.txt")}};
  return opts;
}

TEST(PullwaveFile, ASignalDuringTheFetchLeavesTheEarlierCapture) {
  // A 1024-sample reply at 300 baud takes over a minute.
  SimProcess sim({"--paced", "--baud", "300"});
  TempDir dir;
  RunOptions opts = session(dir, sim, "PULLWAVE=COM1,300\r\n");
  dir.write("trace.wfm", EARLIER_CAPTURE);
  pid_t pull = start_program({program_path("pullwave"), "CH1", "trace"}, opts);
  ASSERT_GT(pull, 0);
  ASSERT_TRUE(sim.wait_received("CURV? CH1;"));
  EXPECT_EQ(entries(dir).size(), 3u) << "the new file is there while the reply comes";
  kill(pull, SIGTERM);
  EXPECT_EQ(wait_program(pull), 128 + SIGTERM);
  EXPECT_EQ(entries(dir), (std::vector<std::string>{"trace.wfm", "utilset.txt"}));
  EXPECT_EQ(dir.read("trace.wfm"), EARLIER_CAPTURE);
}

// The trace's name turned to one of the run's files mid-fetch, then a
// signal: what the handler writes out goes only to the trace file the run
// appended to, never through the name to wherever it leads now.
struct SwappedTraceCase {
  const char* name;
  const char* link_to;  // the trace's name becomes a link to this
  int signal;
};
void PrintTo(const SwappedTraceCase& c, std::ostream* os) { *os << c.name; }

const std::vector<SwappedTraceCase> SWAPPED_TRACE_CASES = {
    {"ToTheOutputThenSigterm", "trace.wfm", SIGTERM},
    {"ToTheSettingsFileThenSigint", "utilset.txt", SIGINT},
};

class SwappedTrace : public testing::TestWithParam<SwappedTraceCase> {};

TEST_P(SwappedTrace, NeverReachesAFileOfTheRun) {
  const SwappedTraceCase& c = GetParam();
  SimProcess sim({"--paced", "--baud", "300"});
  TempDir dir;
  RunOptions opts = session(dir, sim, "PULLWAVE=COM1,300\r\n");
  const std::string settings = dir.read("utilset.txt");
  dir.write("trace.wfm", EARLIER_CAPTURE);
  opts.env.emplace_back("UTILTRACE", dir.file("t.log"));
  pid_t pull = start_program({program_path("pullwave"), "CH1", "trace"}, opts);
  ASSERT_GT(pull, 0);
  ASSERT_TRUE(sim.wait_received("CURV? CH1;"));
  fs::create_symlink(c.link_to, dir.file("t.new"));
  fs::rename(dir.file("t.new"), dir.file("t.log"));
  kill(pull, c.signal);
  EXPECT_EQ(wait_program(pull), 128 + c.signal);
  EXPECT_EQ(dir.read("trace.wfm"), EARLIER_CAPTURE);
  EXPECT_EQ(dir.read("utilset.txt"), settings);
}

INSTANTIATE_TEST_SUITE_P(PullwaveFile, SwappedTrace, testing::ValuesIn(SWAPPED_TRACE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PullwaveFile, AFetchThatCannotBeWrittenIsReported) {
  SimProcess sim;
  TempDir dir;
  RunOptions opts = session(dir, sim, "PULLWAVE=COM1,9600\r\n");
  RunResult pull = run_program({program_path("pullwave"), "CH1", "/dev/full"}, opts);
  EXPECT_EQ(pull.status, 244);
  EXPECT_EQ(pull.err, "Cannot write output file: /dev/full: No space left on device\n");
  EXPECT_TRUE(sim.wait_received("CURV? CH1;"));
  EXPECT_EQ(entries(dir), std::vector<std::string>{"utilset.txt"});
}

}  // namespace
