// Two runs on one port at once: the port is the first run's alone while it
// uses it, so the second finds it not available and ends at once, and the
// first fetches the whole curve.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <future>
#include <regex>

#include "tests/support/curve_check.h"
#include "tests/support/transfer_session.h"
#include "tests/support/wave_text.h"

namespace {

constexpr const char* FIXED_9600 = "PULLWAVE=COM1,9600\r\n";
constexpr const char* FIXED_PUSH_9600 = "PUSHWAVE=COM1,9600\r\n";
constexpr std::size_t WHOLE_CURVE = 2076;  // a 1024-sample curve message

TEST(PortInUse, SecondPullEndsAtOnceAndTheFirstFetchesTheWholeCurve) {
  SimProcess sim({"--paced"});
  TransferSession first(sim, FIXED_9600);
  TransferSession second(sim, FIXED_9600);
  auto first_run = std::async(std::launch::async, [&] { return first.run("pullwave", {"CH1", "t"}); });
  ASSERT_TRUE(sim.wait_received(std::string(HANDSHAKE) + "CURV? CH1;")) << "the first run holds the port";

  RunResult late = second.run("pullwave", {"CH1", "t"});
  EXPECT_EQ(late.status, 1);
  EXPECT_EQ(late.out,
            pull_heading() + "Comm port specified in setup environment variable \"PULLWAVE\": COM1 not available\n");
  EXPECT_FALSE(second.dir().exists("t.wfm")) << "a run that fetched nothing leaves no file";
  // The first run holds the port, and is named by its command and process.
  EXPECT_TRUE(std::regex_match(
      late.err, std::regex("COM1 " + sim.far_end() + ": in use by another program \\(pullwave, process [0-9]+\\)\n")))
      << late.err;

  RunResult pull = first_run.get();
  ASSERT_EQ(pull.status, 0) << pull.err;
  std::string wfm = first.dir().read("t.wfm");
  EXPECT_EQ(wfm.size(), WHOLE_CURVE);
  ParsedCurve curve;
  std::string why;
  EXPECT_TRUE(parse_curve_message(wfm, curve, why)) << why;
  EXPECT_EQ(sim.received(), std::string(HANDSHAKE) + "CURV? CH1;") << "the second run sent nothing";
}

TEST(PortInUse, PushOnAPortThatAPullHoldsIsRefused) {
  SimProcess sim({"--paced"});
  TransferSession puller(sim, FIXED_9600);
  TransferSession pusher(sim, FIXED_PUSH_9600);
  auto pull_run = std::async(std::launch::async, [&] { return puller.run("pullwave", {"CH1", "t"}); });
  ASSERT_TRUE(sim.wait_received(std::string(HANDSHAKE) + "CURV? CH1;"));
  pusher.dir().write("w.wfm", read_file_bytes(std::string(Q57_SOURCE_DIR) + "/examples/sine_ch1.wfm"));
  RunResult push = pusher.run("pushwave", {"REF1", "w"});
  EXPECT_EQ(push.status, 198);  // -58
  EXPECT_EQ(push.out, push_heading());
  EXPECT_EQ(push.err.rfind("Comm port not available; check setup entry PUSHWAVE: COM1\n", 0), 0u) << push.err;
  ASSERT_EQ(pull_run.get().status, 0);
  EXPECT_EQ(puller.dir().read("t.wfm").size(), WHOLE_CURVE);
  EXPECT_EQ(sim.received(), std::string(HANDSHAKE) + "CURV? CH1;") << "the push sent nothing";
}

// Exclusive use of the port is the run's alone and ends with it, however
// it ends: after a pull, a push and a run ended by a signal in the middle
// of its transfer, the next run by an ordinary user opens the port, up to
// the tenth. (Root opens a port in exclusive use all the same, so the runs
// are made as the user nobody.)
constexpr unsigned ORDINARY_USER = 65534;
constexpr int RUNS = 10;

// A pull by the ordinary user, started and left running once it holds the
// port (its query is out); -1 when it never gets that far.
pid_t start_pull_as_ordinary_user(TransferSession& session, const SimProcess& sim) {
  const std::string before = sim.received();
  RunOptions options;
  options.cwd = session.dir().path();
  options.env = {{"UTILCOM1", sim.far_end()}, {"UTILSET", session.dir().file("utilset.txt")}};
  options.user = ORDINARY_USER;
  session.dir().write("utilset.txt", FIXED_9600);
  const pid_t pid = start_program({built_program("pullwave"), "CH1", "k"}, options);
  if (pid <= 0) return -1;
  if (!sim.wait_received(before + HANDSHAKE + "CURV? CH1;")) {
    kill(pid, SIGKILL);
    wait_program(pid);
    return -1;
  }
  return pid;
}

TEST(ExclusiveUse, EndsWithEveryRunSoTheNextRunByAnOrdinaryUserOpensThePort) {
  if (geteuid() != 0) GTEST_SKIP() << "runs as another user, which only root can start";
  SimProcess sim({"--paced", "--samples", "32"});
  ASSERT_EQ(chmod(sim.far_end().c_str(), 0666), 0) << "the ordinary user opens the pseudo-terminal";
  for (int run = 1; run <= RUNS; ++run) {
    const bool push = run % 2 == 0;
    TransferSession session(sim, push ? FIXED_PUSH_9600 : FIXED_9600);
    ASSERT_EQ(chmod(session.dir().path().c_str(), 0777), 0);
    session.set_user(ORDINARY_USER);
    if (push) session.dir().write("w.wfm", ch1_wave({0x40, 0x50, 0x60, 0x50}));
    RunResult result = push ? session.run("pushwave", {"REF1", "w"}) : session.run("pullwave", {"CH1", "t"});
    ASSERT_EQ(result.status, 0) << "run " << run << ": " << result.out << result.err;
    if (run != RUNS / 2) continue;
    // This time a further run is ended by a signal in the middle of its pull.
    const pid_t killed = start_pull_as_ordinary_user(session, sim);
    ASSERT_GT(killed, 0);
    kill(killed, SIGTERM);
    EXPECT_EQ(wait_program(killed), 128 + SIGTERM);
  }
}

// A run killed outright (SIGKILL) cannot end the exclusive use it set; the
// simulator, which holds the pseudo-terminal, ends it as the run's side
// closes, so the next run by an ordinary user opens the port.
TEST(ExclusiveUse, EndsWithTheSimulatorsLineWhenARunIsKilled) {
  if (geteuid() != 0) GTEST_SKIP() << "runs as another user, which only root can start";
  SimProcess sim({"--paced", "--samples", "32", "--verbose"});
  ASSERT_EQ(chmod(sim.far_end().c_str(), 0666), 0) << "the ordinary user opens the pseudo-terminal";
  TransferSession session(sim, FIXED_9600);
  ASSERT_EQ(chmod(session.dir().path().c_str(), 0777), 0);
  session.set_user(ORDINARY_USER);
  const pid_t killed = start_pull_as_ordinary_user(session, sim);
  ASSERT_GT(killed, 0);
  kill(killed, SIGKILL);
  EXPECT_EQ(wait_program(killed), 128 + SIGKILL);
  ASSERT_TRUE(sim.wait_error_output("q57sim: far end closed")) << "the simulator saw the run's side close";
  RunResult again = session.run("pullwave", {"CH1", "t"});
  EXPECT_EQ(again.status, 0) << again.out << again.err;
}

}  // namespace
