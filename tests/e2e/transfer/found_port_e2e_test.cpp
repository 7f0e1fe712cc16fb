// A machine with one USB adapter and no port setting at all: the adapter is
// COM1, and the AUTO search finds the instrument on it. The machine is a
// device tree in a test folder whose dev/ttyUSB0 leads to the simulator.
// A UTILCOMn= line of the settings file names a port's device where the
// environment does not.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/transfer_session.h"

namespace {

constexpr std::size_t WHOLE_CURVE = 2076;

class FoundPort : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(mkdir(tree.file("dev").c_str(), 0755), 0);
    ASSERT_EQ(symlink(sim.far_end().c_str(), tree.file("dev/ttyUSB0").c_str()), 0);
  }
  // UTILCOM1 to UTILCOM4 unset, but for those that env sets.
  RunResult pull(const std::string& settings, const std::vector<std::pair<std::string, std::string>>& env = {}) {
    work.write("utilset.txt", settings);
    RunOptions options;
    options.cwd = work.path();
    options.env = {{"UTILSET", work.file("utilset.txt")}, {"Q57_TEST_DEVICE_ROOT", tree.path() + "/"}};
    options.env.insert(options.env.end(), env.begin(), env.end());
    for (const char* name : {"UTILCOM1", "UTILCOM2", "UTILCOM3", "UTILCOM4"}) {
      bool set = false;
      for (const auto& entry : env) set = set || entry.first == name;
      if (!set) options.unset.push_back(name);
    }
    return run_program({built_program("pullwave"), "CH1", "t"}, options);
  }
  std::string not_available(const char* port) {
    return pull_heading() + "Comm port specified in setup environment variable \"PULLWAVE\": " + port +
           " not available\n";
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
  EXPECT_EQ(run.out, not_available("COM2"));
  EXPECT_EQ(sim.received(), "") << "COM1 was not opened";
}

TEST_F(FoundPort, ASettingsLineNamesThePortsDevice) {
  ASSERT_EQ(unlink(tree.file("dev/ttyUSB0").c_str()), 0) << "nothing to find";
  RunResult run = pull("PULLWAVE=COM3,9600\r\nUTILCOM3=" + sim.far_end() + "\r\n");
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(work.read("t.wfm").size(), WHOLE_CURVE);
}

TEST_F(FoundPort, AnEmptySettingsLineMeansNoPortAndTheAdapterTakesTheNext) {
  EXPECT_EQ(pull("UTILCOM1=\r\nPULLWAVE=COM1,9600\r\n").out, not_available("COM1"));
  RunResult run = pull("UTILCOM1=\r\nPULLWAVE=COM2,9600\r\n");
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(work.read("t.wfm").size(), WHOLE_CURVE);
}

TEST_F(FoundPort, TheEnvironmentGoesBeforeTheSettingsLine) {
  RunResult run = pull("PULLWAVE=COM1,9600\r\nUTILCOM1=" + sim.far_end() + "\r\n", {{"UTILCOM1", ""}});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, not_available("COM1"));
  EXPECT_EQ(sim.received(), "");
}

TEST_F(FoundPort, AnAdapterThatASettingsLineNamesTakesNoOtherSlot) {
  // COM2 names the adapter by another path; COM1 finds nothing else.
  RunResult run = pull("PULLWAVE=COM1,9600\r\nUTILCOM2=" + sim.far_end() + "\r\n");
  EXPECT_EQ(run.out, not_available("COM1"));
  ASSERT_EQ(pull("PULLWAVE=COM2,9600\r\nUTILCOM2=" + sim.far_end() + "\r\n").status, 0);
}

TEST_F(FoundPort, AnEmptyVariableStillMeansNoPort) {
  work.write("utilset.txt", "PULLWAVE=COM1,9600\r\n");
  RunOptions options;
  options.cwd = work.path();
  options.env = {{"UTILSET", work.file("utilset.txt")}, {"Q57_TEST_DEVICE_ROOT", tree.path() + "/"}};
  options.unset = {"UTILCOM2", "UTILCOM3", "UTILCOM4"};  // UTILCOM1 stays empty
  RunResult run = run_program({built_program("pullwave"), "CH1", "t"}, options);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, not_available("COM1"));
}

}  // namespace
