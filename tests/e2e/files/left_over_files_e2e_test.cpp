// New files left behind by a writer that was killed: named after the output
// and the writer's process id, and removed by the next run that writes that
// output once their writer is gone.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/golden_files.h"
#include "tests/support/run_program.h"
#include "tests/support/sim_process.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> entries(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.path())) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The id of a process that has ended and been waited for.
pid_t gone_process() {
  pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

struct LeftOverCase {
  const char* name;
  std::string left;  // "@gone" and "@live" stand for a gone and a running writer's id
  bool removed;
};
void PrintTo(const LeftOverCase& c, std::ostream* os) { *os << c.name; }

const std::vector<LeftOverCase> LEFT_OVER_CASES = {
    {"AWriterThatIsGone", ".out.txt.@gone.Ab12Cd", true},
    {"AWriterThatStillRuns", ".out.txt.@live.Ab12Cd", false},
    {"ANewFileOfAnotherOutput", ".other.txt.@gone.Ab12Cd", false},
    {"ANameWithoutAProcessId", ".out.txt.Ab12Cd", false},
    {"AnotherEnding", ".out.txt.@gone.Ab12Cd.keep", false},
};

class LeftOverFiles : public testing::TestWithParam<LeftOverCase> {};

TEST_P(LeftOverFiles, AreRemovedWhenTheirWriterIsGone) {
  const LeftOverCase& c = GetParam();
  std::string left = c.left;
  for (const auto& [mark, pid] : {std::pair<std::string, pid_t>{"@gone", gone_process()}, {"@live", getpid()}})
    if (auto at = left.find(mark); at != std::string::npos) left.replace(at, mark.size(), std::to_string(pid));
  TempDir dir;
  dir.write("in.wfm", test_waveform("ch1_four"));
  dir.write(left, "a part of a table");
  RunOptions opts;
  opts.cwd = dir.path();
  RunResult run = run_program({program_path("gridwave"), "in.wfm", "out"}, opts);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(dir.read("out.txt"), golden_text("ch1_four.txt"));
  EXPECT_EQ(dir.exists(left), !c.removed) << left;
}

INSTANTIATE_TEST_SUITE_P(NewFiles, LeftOverFiles, testing::ValuesIn(LEFT_OVER_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// SIGKILL cannot be caught: the new file stays, and the next fetch into the
// same file removes it.
TEST(LeftOverFiles, AKilledFetchIsClearedByTheNextOne) {
  SimProcess sim({"--paced", "--baud", "300"});
  TempDir dir;
  dir.write("utilset.txt", "PULLWAVE=COM1,300\r\n");
  RunOptions opts;
  opts.cwd = dir.path();
  opts.env = {{"UTILCOM1", sim.far_end()}, {"UTILSET", dir.file("utilset.txt")}};
  pid_t pull = start_program({program_path("pullwave"), "CH1", "c1"}, opts);
  ASSERT_GT(pull, 0);
  ASSERT_TRUE(sim.wait_received("CURV? CH1;"));
  kill(pull, SIGKILL);
  EXPECT_EQ(wait_program(pull), 128 + SIGKILL);
  const std::vector<std::string> left = entries(dir);
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left[0].rfind(".c1.wfm." + std::to_string(pull) + ".", 0), 0u) << left[0];

  SimProcess fast;
  opts.env = {{"UTILCOM1", fast.far_end()}, {"UTILSET", dir.file("utilset.txt")}};
  dir.write("utilset.txt", "PULLWAVE=COM1,9600\r\n");
  RunResult again = run_program({program_path("pullwave"), "CH1", "c1"}, opts);
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(entries(dir), (std::vector<std::string>{"c1.wfm", "utilset.txt"}));
}

}  // namespace
