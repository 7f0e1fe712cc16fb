// pushwave against the simulated instrument: the exact bytes of a store, the
// round trip through a reference memory, XOFF in the middle of a command,
// warnings and the settings that stop a run.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/support/transfer_session.h"

namespace {

constexpr const char* SETTINGS_9600 = "PULLWAVE=COM1,9600\r\nPUSHWAVE=COM1,9600\r\n";
// A four-sample waveform of channel 1 as pullwave stores it.
constexpr const char* SHORT_WAVEFORM = "CURV CH1:01010D480200000480817FA000;";

TEST(PushwaveRun, StoresAFetchedWaveformAndItComesBackTheSame) {
  SimProcess sim;
  TransferSession session(sim, SETTINGS_9600);
  ASSERT_EQ(session.run("pullwave", {"CH1", "trace"}).status, 0);
  const std::string fetched = session.dir().read("trace.wfm");
  ASSERT_EQ(fetched.substr(0, 9), "CURV CH1:");
  const std::string sent_by_pull = sim.received();

  RunResult push = session.run("pushwave", {"REF2", "trace"});
  ASSERT_EQ(push.status, 0) << push.err;
  EXPECT_EQ(push.out, push_heading());
  EXPECT_EQ(push.err, "");
  // The file's preamble replaced by CURV REF2: the longest command, 2077
  // characters, which still fits.
  const std::string store = "CURV REF2" + curve_data(fetched);
  EXPECT_EQ(store.size(), 2077u);
  ASSERT_TRUE(sim.wait_received(store));
  EXPECT_EQ(sim.received(), sent_by_pull + HANDSHAKE + store);

  RunResult back = session.run("pullwave", {"REF2", "back"});
  ASSERT_EQ(back.status, 0) << back.err;
  EXPECT_EQ(session.dir().read("back.wfm"), store);

  // Acquired on channel 1, so the memory's table is the channel's own.
  ASSERT_EQ(session.run("gridwave", {"trace"}).status, 0);
  ASSERT_EQ(session.run("gridwave", {"back"}).status, 0);
  EXPECT_EQ(session.dir().read("back.txt"), session.dir().read("trace.txt"));
}

TEST(PushwaveRun, HoldsBackAtXoffAndFinishesAfterXon) {
  constexpr int XOFF_AFTER = 20;
  SimProcess sim({"--xoff-after", "20", "--xoff-ms", "1500", "--verbose"});
  TransferSession session(sim, SETTINGS_9600);
  session.dir().write("short.wfm", SHORT_WAVEFORM);
  const std::string store = "CURV REF1" + curve_data(SHORT_WAVEFORM);

  RunResult push;
  std::thread run([&] { push = session.run("pushwave", {"REF1", "short"}); });
  // Between XOFF and XON the program sends nothing more than what was
  // already on its way when the XOFF came.
  const bool xoff_sent = sim.wait_error_output("sent XOFF");
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const std::size_t at_xoff = sim.received().size();
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  const std::size_t later = sim.received().size();
  const bool still_held = sim.error_output().find("sent XON") == std::string::npos;
  run.join();

  ASSERT_TRUE(xoff_sent) << sim.error_output();
  ASSERT_TRUE(still_held) << "the XON came before the hold could be looked at";
  EXPECT_EQ(later, at_xoff);
  const std::size_t handshake = std::string(HANDSHAKE).size();
  EXPECT_GE(at_xoff, handshake + XOFF_AFTER);
  EXPECT_LE(at_xoff, handshake + XOFF_AFTER + 2);
  EXPECT_LT(at_xoff, handshake + store.size());

  EXPECT_EQ(push.status, 0) << push.err;
  EXPECT_EQ(push.out, push_heading());
  ASSERT_TRUE(sim.wait_received(store));
  EXPECT_EQ(sim.received(), HANDSHAKE + store);
  ASSERT_EQ(session.run("pullwave", {"REF1", "back"}).status, 0);
  EXPECT_EQ(session.dir().read("back.wfm"), store);
}

// Lower-case letters in the READY reply: the store goes ahead at a fixed
// port; -d tells of them with pushwave's own wording.
struct WarningCase {
  const char* name;
  const char* option;  // "" for none
  std::string out;     // after the banner and the version line
};
void PrintTo(const WarningCase& c, std::ostream* os) { *os << c.name; }

const std::vector<WarningCase> WARNING_CASES = {
    {"WithD", "-d", PUSH_WARNING},
    {"WithoutD", "", ""},
};

class PushwaveWarning : public testing::TestWithParam<WarningCase> {};

TEST_P(PushwaveWarning, InvalidCharactersInTheReply) {
  const WarningCase& c = GetParam();
  SimProcess sim({"--lowercase-ready"});
  TransferSession session(sim, SETTINGS_9600);
  session.dir().write("short.wfm", SHORT_WAVEFORM);
  std::vector<std::string> args;
  if (*c.option) args.push_back(c.option);
  args.insert(args.end(), {"REF4", "short.wfm"});
  RunResult push = session.run("pushwave", args);
  EXPECT_EQ(push.status, 0) << push.err;
  EXPECT_EQ(push.out, push_heading() + c.out);
  EXPECT_EQ(push.err, "");
  const std::string store = "CURV REF4" + curve_data(SHORT_WAVEFORM);
  ASSERT_TRUE(sim.wait_received(store));
  EXPECT_EQ(sim.received(), HANDSHAKE + store);
}

INSTANTIATE_TEST_SUITE_P(Warning, PushwaveWarning, testing::ValuesIn(WARNING_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

struct FailureCase {
  const char* name;
  std::vector<std::string> sim_options;
  const char* settings;
  const char* file;  // short.wfm
  int status;
  const char* err;
  std::string sent;  // every byte the instrument received
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

const std::string SHORT_STORE = "CURV REF1" + curve_data(SHORT_WAVEFORM);

const std::vector<FailureCase> FAILURE_CASES = {
    {"PortNotPresent",
     {},
     "PUSHWAVE=COM3,9600\r\n",
     SHORT_WAVEFORM,
     198,
     "Comm port not available; check setup entry PUSHWAVE: COM3\n"
     "COM3: no device (set UTILCOM3, or a UTILCOM3= line in the settings file)\n",
     ""},
    {"BaudNotInTable",
     {},
     "PUSHWAVE=COM1,4800\r\n",
     SHORT_WAVEFORM,
     199,
     "Missing or illegal plotter setup; Run setup utility. PUSHWAVE: baud rate 4800 is not AUTO, 300, 1200, 2400 or "
     "9600\n",
     ""},
    // The file is looked at only once the instrument has answered.
    {"NotAWaveform", {}, SETTINGS_9600, "CURV:0101;", 237, "Input file not waveform data\n", HANDSHAKE},
    // The instrument leaves the line while the store comes in: without the
    // loss the store would end normally, with status 0.
    {"InstrumentVanishesDuringTheStore",
     {"--vanish-receiving", "20"},
     SETTINGS_9600,
     SHORT_WAVEFORM,
     206,
     "Connection to instrument lost\n",
     HANDSHAKE + SHORT_STORE.substr(0, 20)},
};

class PushwaveFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(PushwaveFailure, EndsWithItsStatus) {
  const FailureCase& c = GetParam();
  SimProcess sim(c.sim_options);
  TransferSession session(sim, c.settings);
  session.dir().write("short.wfm", c.file);
  RunResult push = session.run("pushwave", {"REF1", "short"});
  EXPECT_EQ(push.status, c.status);
  EXPECT_EQ(push.out, push_heading());
  EXPECT_EQ(push.err, c.err);
  if (!c.sent.empty()) {
    EXPECT_TRUE(sim.wait_received(c.sent));
  }
  EXPECT_EQ(sim.received(), c.sent);
}

INSTANTIATE_TEST_SUITE_P(Failures, PushwaveFailure, testing::ValuesIn(FAILURE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
