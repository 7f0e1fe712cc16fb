// A settings file that is a directory, a FIFO or a device is a file that
// cannot be opened, for every program that reads it, at once: no reader
// waits for a writer or reads without end.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/pty_session.h"
#include "tests/support/run_program.h"
#include "tests/support/sim_process.h"
#include "tests/support/temp_dir.h"

namespace {

// Bounds a program that waits or reads for ever; not a measurement.
const std::vector<std::string> WITHIN_A_MINUTE = {"/usr/bin/timeout", "60"};

const std::string CH1_WAVE = "CURV CH1:01010D480200000480817FA000;";
const std::string ESC = "\x1b";

// A case of a table: a name and what it stands for.
template <typename What>
struct Named {
  const char* name;
  What what;
};
template <typename What>
void PrintTo(const Named<What>& c, std::ostream* os) {
  *os << c.name;
}

enum class Kind { directory, fifo, endless_device };
struct KindCase {
  const char* name;
  Kind what;
  const char* save_refused_for;  // the reason setup gives for not saving into it
};
void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }

constexpr KindCase KINDS[] = {
    {"Directory", Kind::directory, "a directory, not a file"},
    {"Fifo", Kind::fifo, "a FIFO, not a file"},
    {"EndlessDevice", Kind::endless_device, "a character device, not a file"},
};

// Where UTILSET points.
std::string settings_of_kind(const TempDir& dir, Kind kind) {
  switch (kind) {
    case Kind::directory:
      std::filesystem::create_directory(dir.file("settings"));
      return dir.file("settings");
    case Kind::fifo:
      mkfifo(dir.file("settings").c_str(), 0600);
      return dir.file("settings");
    case Kind::endless_device:
      return "/dev/zero";
  }
  return "";
}

// Each reader: what it does when the settings cannot be read.
enum class Reader { plotwave, pullwave, pushwave, setup };
using ReaderCase = Named<Reader>;

constexpr ReaderCase READERS[] = {
    {"plotwave", Reader::plotwave},
    {"pullwave", Reader::pullwave},
    {"pushwave", Reader::pushwave},
    {"setup", Reader::setup},
};

RunResult run_bounded(const TempDir& dir, const std::string& settings, std::vector<std::string> args,
                      const std::string& com1 = "") {
  std::vector<std::string> argv = WITHIN_A_MINUTE;
  argv.push_back(program_path(args[0]));
  argv.insert(argv.end(), args.begin() + 1, args.end());
  RunOptions opts;
  opts.cwd = dir.path();
  opts.env = {{"UTILSET", settings}, {"UTILCOM1", com1}};
  return run_program(argv, opts);
}

class UnreadableSettings : public testing::TestWithParam<std::tuple<KindCase, ReaderCase>> {};

TEST_P(UnreadableSettings, AreNoSettingsAtAll) {
  const auto& [kind, reader] = GetParam();
  TempDir dir;
  const std::string settings = settings_of_kind(dir, kind.what);
  dir.write("a.wfm", CH1_WAVE);
  switch (reader.what) {
    case Reader::plotwave: {
      // No pens: every pen 1, and no plotter entry for -p.
      RunResult plot = run_bounded(dir, settings, {"plotwave", "-p", "a"});
      EXPECT_EQ(plot.status, 256 - 57);
      EXPECT_EQ(plot.err, "Missing or illegal plotter setup; Run setup utility. \n");
      EXPECT_TRUE(dir.exists("a.plt"));
      break;
    }
    case Reader::pullwave:
    case Reader::pushwave: {
      // No entry: the port and the rate are searched, and the instrument found.
      SimProcess sim;
      const bool pull = reader.what == Reader::pullwave;
      RunResult transfer = run_bounded(
          dir, settings,
          pull ? std::vector<std::string>{"pullwave", "CH1", "t"} : std::vector<std::string>{"pushwave", "REF1", "a"},
          sim.far_end());
      EXPECT_EQ(transfer.status, 0) << transfer.err;
      EXPECT_TRUE(sim.wait_received(pull ? "CURV? CH1;" : "CURV REF1:"));
      if (pull) {
        EXPECT_EQ(dir.read("t.wfm").substr(0, 9), "CURV CH1:");
      }
      break;
    }
    case Reader::setup: {
      // Defaults offered at once; the save is refused for what the name
      // is, before a lock file is made beside it.
      PtySession session(program_path("setup"), dir.path(), {{"UTILSET", settings}});
      session.type("4\r\r\r" + ESC);
      EXPECT_EQ(session.wait_exit(), 1);
      EXPECT_NE(session.screen().find("Saving your selections...\nCan't open file: " + settings + "\n" + settings +
                                      ": " + kind.save_refused_for + "\n"),
                std::string::npos)
          << session.screen();
      std::vector<std::string> names;
      for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        names.push_back(entry.path().filename().string());
      std::sort(names.begin(), names.end());
      const std::vector<std::string> made = kind.what == Kind::endless_device
                                                ? std::vector<std::string>{"a.wfm"}
                                                : std::vector<std::string>{"a.wfm", "settings"};
      EXPECT_EQ(names, made);
      break;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Settings, UnreadableSettings,
                         testing::Combine(testing::ValuesIn(KINDS), testing::ValuesIn(READERS)), [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

}  // namespace
