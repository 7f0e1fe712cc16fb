// A machine with one USB adapter and no port setting at all: the adapter is
// COM1, and the AUTO search finds the instrument on it. The machine is a
// device tree in a test folder whose dev/ttyUSB0 leads to the simulator.
// A UTILCOMn= line of the settings file names a port's device where the
// environment does not. A device's name is taken whole however long (those
// under /dev/serial/by-id are 80 to 110 characters), up to the longest path
// the system opens; a longer one is refused by name, never cut.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>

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

  // A name as udev gives a CP2102N adapter under /dev/serial/by-id, 87
  // characters there, linked to the simulator; its path in the test's tree.
  std::string by_id_link() {
    const std::string by_id = "/dev/serial/by-id/usb-Silicon_Labs_CP2102N_USB_to_UART_Bridge_Controller_7a1-if00-port0";
    EXPECT_EQ(by_id.size(), 87u);
    EXPECT_EQ(mkdir(tree.file("dev/serial").c_str(), 0755), 0);
    EXPECT_EQ(mkdir(tree.file("dev/serial/by-id").c_str(), 0755), 0);
    const std::string path = tree.path() + by_id;
    EXPECT_EQ(symlink(sim.far_end().c_str(), path.c_str()), 0);
    return path;
  }
  // A name one character longer than the longest path the system opens.
  static std::string too_long_name() { return "/dev/" + std::string(PATH_MAX - 1 - 4, 'x'); }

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

TEST_F(FoundPort, ALongByIdNameIsTakenWhole) {
  ASSERT_EQ(unlink(tree.file("dev/ttyUSB0").c_str()), 0) << "nothing to find";
  const std::string device = by_id_link();
  struct Case {
    const char* what;
    std::string settings;
    std::vector<std::pair<std::string, std::string>> env;
  };
  const Case cases[] = {
      {"UTILCOM1", "PULLWAVE=COM1,9600\r\n", {{"UTILCOM1", device}}},
      {"UTILCOM1= line", "PULLWAVE=COM1,9600\r\nUTILCOM1=" + device + "\r\n", {}},
      {"UTILCOM4= line, AUTO", "UTILCOM4=" + device + "\r\nPULLWAVE=AUTO,AUTO\r\n", {}},
  };
  for (const Case& c : cases) {
    std::vector<std::pair<std::string, std::string>> env = c.env;
    env.emplace_back("UTILTRACE", work.file("trace.txt"));
    ASSERT_EQ(unlink(work.file("t.wfm").c_str()) == 0 || errno == ENOENT, true);
    RunResult run = pull(c.settings, env);
    ASSERT_EQ(run.status, 0) << c.what << run.out << run.err;
    EXPECT_EQ(work.read("t.wfm").size(), WHOLE_CURVE) << c.what;
    // The trace names the device it used, whole.
    EXPECT_NE(work.read("trace.txt").find(" port " + device + "\n"), std::string::npos) << c.what;
    ASSERT_EQ(unlink(work.file("trace.txt").c_str()), 0);
  }
}

TEST_F(FoundPort, ANameLongerThanTheSystemOpensIsRefusedByName) {
  const std::string name = too_long_name();
  ASSERT_EQ(name.size(), static_cast<std::size_t>(PATH_MAX));
  // What the line can show of it: its start, marked as not whole.
  const std::string shown = name.substr(0, PATH_MAX - 1 - 3) + "...";
  const std::string line = "COM1 " + shown + ": name longer than the longest path this system opens\n";
  RunResult by_variable = pull("PULLWAVE=COM1,9600\r\n", {{"UTILCOM1", name}});
  EXPECT_EQ(by_variable.status, 1);
  EXPECT_EQ(by_variable.out, not_available("COM1"));
  EXPECT_EQ(by_variable.err, line);
  RunResult by_line = pull("PULLWAVE=COM1,9600\r\nUTILCOM1=" + name + "\r\n");
  EXPECT_EQ(by_line.status, 1);
  EXPECT_EQ(by_line.out, not_available("COM1"));
  EXPECT_EQ(by_line.err, line);
  // Nothing cut to fit was opened, and the adapter found was not taken
  // for COM1 either.
  EXPECT_EQ(sim.received(), "");
}

}  // namespace
