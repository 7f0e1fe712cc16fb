// pullwave and pushwave of the Windows build, run under Wine against q57sim.
// Wine opens the simulator's pseudo-terminal as a serial port when UTILCOM1
// names it as a Windows path on Wine's drive Z:, the host's root; the pty
// has no modem lines, so the programs meet DSR and CTS on, as on POSIX.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/wine/wine_programs.h"
#include "tests/support/curve_check.h"
#include "tests/support/run_program.h"
#include "tests/support/sim_process.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int SIM_SAMPLES = 1024;  // q57sim's live curves
constexpr const char* SETTINGS_NAME = "utilset.txt";
constexpr const char* SETTINGS_9600 = "PULLWAVE=COM1,9600\r\nPUSHWAVE=COM1,9600\r\n";
// A four-sample waveform of channel 1 as pullwave stores it.
constexpr const char* SHORT_WAVEFORM = "CURV CH1:01010D480200000480817FA000;";
// The handshake at one baud rate as the instrument receives it.
constexpr const char* HANDSHAKE = "\x11;;";
// The standard streams are text on Windows: CR LF line ends.
constexpr const char* PULL_HEADING =
    "PULLWAVE - Q57 Series waveform transfer utility\r\nQ57 Series waveform utilities  Ver. 2.0\r\n";
constexpr const char* PUSH_HEADING =
    "PUSHWAVE - Q57 Series waveform transfer utility\r\nQ57 Series waveform utilities  Ver. 2.0\r\n";

std::string curve_data(const std::string& wfm) {
  std::size_t colon = wfm.find(':');
  return colon == std::string::npos ? std::string() : wfm.substr(colon);
}

class WineTransfer : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(windows_bin_.empty()) << "Q57_WINDOWS_BIN_DIR names no folder of Windows programs";
    ASSERT_FALSE(wine_run_.empty()) << "Q57_WINE_RUN names no script that runs them";
  }

  // One program run in the test's directory, COM1 at the simulator, COM2
  // to COM4 absent.
  RunResult run(const SimProcess& sim, const std::string& program, const std::vector<std::string>& args,
                const char* settings) const {
    std::vector<std::string> argv = {wine_run_, windows_bin_ + "/" + program + ".exe"};
    argv.insert(argv.end(), args.begin(), args.end());
    RunOptions options;
    options.cwd = dir_.path();
    options.env = {{"UTILCOM1", wine_path(sim.far_end())}};
    if (settings) {
      dir_.write(SETTINGS_NAME, settings);
      options.env.emplace_back("UTILSET", wine_path(dir_.file(SETTINGS_NAME)));
    } else {
      options.unset = {"UTILSET"};
    }
    return run_program(argv, options);
  }

  const std::string windows_bin_ = windows_bin_dir();
  const std::string wine_run_ = wine_runner();
  TempDir dir_;
};

TEST_F(WineTransfer, PullFetchesChannel1) {
  SimProcess sim;
  RunResult pull = run(sim, "pullwave", {"CH1", "trace"}, SETTINGS_9600);
  ASSERT_EQ(pull.status, 0) << pull.err;
  EXPECT_EQ(pull.out, PULL_HEADING);
  EXPECT_EQ(pull.err, "");
  ASSERT_TRUE(sim.wait_received("CURV? CH1;"));
  EXPECT_EQ(sim.received(), std::string(HANDSHAKE) + "CURV? CH1;");

  // The reply as it came, in trace.wfm, with no line end.
  std::string wfm = dir_.read("trace.wfm");
  ParsedCurve curve;
  std::string why;
  ASSERT_TRUE(parse_curve_message(wfm, curve, why)) << why << ": " << wfm.substr(0, 80);
  EXPECT_EQ(curve.preamble, "CURV CH1");
  EXPECT_EQ(curve.count, SIM_SAMPLES);
  EXPECT_EQ(wfm.size(), 2076u);
}

// The instrument at 2400 baud, the second rate the search tries: the
// programs' line settings reach the pseudo-terminal, whose rate the
// simulator reads.
TEST_F(WineTransfer, PullFindsTheRate) {
  SimProcess sim({"--baud", "2400"});
  RunResult pull = run(sim, "pullwave", {"CH2", "trace"}, "PULLWAVE=COM1,AUTO\r\n");
  ASSERT_EQ(pull.status, 0) << pull.err;
  ASSERT_TRUE(sim.wait_received("CURV? CH2;"));
  EXPECT_EQ(sim.received(), std::string(HANDSHAKE) + HANDSHAKE + "CURV? CH2;");
  EXPECT_EQ(dir_.read("trace.wfm").substr(0, 9), "CURV CH2:");
}

// A short waveform keeps the store quick: the link paces every character.
TEST_F(WineTransfer, PushStoresAFileAndItComesBackTheSame) {
  SimProcess sim;
  dir_.write("short.wfm", SHORT_WAVEFORM);
  RunResult push = run(sim, "pushwave", {"REF1", "short"}, SETTINGS_9600);
  ASSERT_EQ(push.status, 0) << push.err;
  EXPECT_EQ(push.out, PUSH_HEADING);
  EXPECT_EQ(push.err, "");
  const std::string store = "CURV REF1" + curve_data(SHORT_WAVEFORM);
  ASSERT_TRUE(sim.wait_received(store));
  EXPECT_EQ(sim.received(), HANDSHAKE + store);

  RunResult back = run(sim, "pullwave", {"REF1", "back"}, SETTINGS_9600);
  ASSERT_EQ(back.status, 0) << back.err;
  EXPECT_EQ(dir_.read("back.wfm"), store);
}

// Fetched from channel 1, stored in a reference memory and fetched again:
// gridwave makes the same table of both.
TEST_F(WineTransfer, RoundTripThroughAReferenceMemory) {
  SimProcess sim;
  ASSERT_EQ(run(sim, "pullwave", {"CH1", "trace"}, SETTINGS_9600).status, 0);
  const std::string fetched = dir_.read("trace.wfm");
  ASSERT_EQ(fetched.substr(0, 9), "CURV CH1:");
  ASSERT_EQ(run(sim, "pushwave", {"REF3", "trace"}, SETTINGS_9600).status, 0);
  ASSERT_EQ(run(sim, "pullwave", {"REF3", "back"}, SETTINGS_9600).status, 0);
  EXPECT_EQ(dir_.read("back.wfm"), "CURV REF3" + curve_data(fetched));

  ASSERT_EQ(run(sim, "gridwave", {"trace"}, nullptr).status, 0);
  ASSERT_EQ(run(sim, "gridwave", {"back"}, nullptr).status, 0);
  EXPECT_EQ(dir_.read("back.txt"), dir_.read("trace.txt"));
}

}  // namespace
