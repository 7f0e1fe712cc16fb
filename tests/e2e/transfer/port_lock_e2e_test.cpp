// Two runs on one port at once: the port is the first run's alone while it
// uses it, so the second finds it not available and ends at once, and the
// first fetches the whole curve.
#include <gtest/gtest.h>

#include <future>

#include "tests/support/curve_check.h"
#include "tests/support/transfer_session.h"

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
  EXPECT_EQ(late.out, pull_heading() + "Comm port specified in setup environment variable \"PULLWAVE\": COM1 not available\n");
  EXPECT_FALSE(second.dir().exists("t.wfm")) << "a run that fetched nothing leaves no file";
  EXPECT_EQ(late.err, "COM1 " + sim.far_end() + ": in use by another program\n");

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

}  // namespace
