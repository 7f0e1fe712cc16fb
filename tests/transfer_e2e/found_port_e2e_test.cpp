// A machine with one USB adapter and no port setting at all: the adapter is
// COM1, and the AUTO search finds the instrument on it. The machine is a
// device tree in a test folder whose dev/ttyUSB0 leads to the simulator.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/transfer_e2e/transfer_session.h"

namespace {

constexpr std::size_t WHOLE_CURVE = 2076;

class FoundPort : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(mkdir(tree.file("dev").c_str(), 0755), 0);
    ASSERT_EQ(symlink(sim.far_end().c_str(), tree.file("dev/ttyUSB0").c_str()), 0);
  }
  RunResult pull(const char* settings) {
    work.write("utilset.txt", settings);
    RunOptions options;
    options.cwd = work.path();
    options.env = {{"UTILSET", work.file("utilset.txt")}, {"Q57_TEST_DEVICE_ROOT", tree.path() + "/"}};
    options.unset = {"UTILCOM1", "UTILCOM2", "UTILCOM3", "UTILCOM4"};
    return run_program({built_program("pullwave"), "CH1", "t"}, options);
  }

  SimProcess sim;
  TempDir tree, work;
};

TEST_F(FoundPort, AdapterIsCom1WithoutAnySetting) {
  RunResult run = pull("PULLWAVE=COM1,9600\r\n");
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(work.read("t.wfm").size(), WHOLE_CURVE);
}

TEST_F(FoundPort, AutoSearchFindsTheInstrumentOnTheAdapter) {
  RunResult run = pull("PULLWAVE=AUTO,AUTO\r\n");
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(work.read("t.wfm").size(), WHOLE_CURVE);
}

TEST_F(FoundPort, TheAdapterIsNoOtherPort) {
  RunResult run = pull("PULLWAVE=COM2,9600\r\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, pull_heading() + "Comm port specified in setup environment variable \"PULLWAVE\": COM2 not available\n");
  EXPECT_EQ(sim.received(), "") << "COM1 was not opened";
}

TEST_F(FoundPort, AnEmptyVariableStillMeansNoPort) {
  work.write("utilset.txt", "PULLWAVE=COM1,9600\r\n");
  RunOptions options;
  options.cwd = work.path();
  options.env = {{"UTILSET", work.file("utilset.txt")}, {"Q57_TEST_DEVICE_ROOT", tree.path() + "/"}};
  options.unset = {"UTILCOM2", "UTILCOM3", "UTILCOM4"};  // UTILCOM1 stays empty
  RunResult run = run_program({built_program("pullwave"), "CH1", "t"}, options);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, pull_heading() + "Comm port specified in setup environment variable \"PULLWAVE\": COM1 not available\n");
}

}  // namespace
