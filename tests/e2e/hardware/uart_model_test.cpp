// The UART model on its own, driven by a probe program: characters leave
// at the line rate that the termios settings give and never sooner, the
// output queue and the transmitter say what is still to go, the modem
// lines are the script's and the program's, and an unplugged adapter fails
// every call with EIO.
#include <gtest/gtest.h>
#include <sys/ioctl.h>

#include <iostream>
#include <sstream>
#include <string>

#include "tests/e2e/hardware/hardware_model.h"
#include "tests/support/far_end.h"
#include "tests/support/run_program.h"

namespace {

RunResult probe(const HardwareModel& model, const FarEnd& far, const std::string& baud, const std::string& text,
                const std::string& clear_lines = "") {
  std::vector<std::string> argv = {Q57_HW_MODEL_PROBE, far.device(), baud, text};
  if (!clear_lines.empty()) argv.push_back(clear_lines);
  RunOptions options;
  options.env = model.env();
  return run_program(argv, options);
}

struct PaceCase {
  const char* baud;
  long long char_us;  // 10 bits a character
  const char* text;
};

class UartPace : public testing::TestWithParam<PaceCase> {};

TEST_P(UartPace, EachCharacterLeavesOneCharacterTimeAfterTheOneBefore) {
  const PaceCase& c = GetParam();
  TempDir dir;
  FarEnd far;
  HardwareModel model(dir);
  model.uart(far.device(), "uart");
  RunResult run = probe(model, far, c.baud, c.text);
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(far.received(), c.text);
  const std::vector<ModelEvent> log = model.log("uart");
  const std::vector<ModelEvent> sent = events_of(log, "tx");
  ASSERT_EQ(bytes_of(log, "tx"), c.text);
  const std::vector<ModelEvent> written = events_of(log, "write");
  ASSERT_FALSE(written.empty());
  // Never sooner than the line allows: the first a character time after
  // it was written, each further one a character time after the one
  // before. (Later is the machine's load, and not asserted.)
  EXPECT_GE(sent.front().us - written.front().us, c.char_us);
  for (std::size_t i = 1; i < sent.size(); ++i)
    EXPECT_GE(sent[i].us - sent[i - 1].us, c.char_us - 1) << "character " << i;
  // Each "tx" says how long after its time the character reached the
  // far end: never before it.
  long long latest = 0;
  for (const ModelEvent& e : sent) {
    const long long late = std::stoll(e.arg.substr(e.arg.find("late ") + 5));
    EXPECT_GE(late, 0);
    latest = std::max(latest, late);
  }
  std::cout << "[ pace     ] " << c.baud << " baud: " << c.char_us << " us a character, "
            << (sent.back().us - sent.front().us) / static_cast<long long>(sent.size() - 1)
            << " us apart; at the far end at most " << latest << " us after its time\n";
  EXPECT_TRUE(log.back().what == "close" || log.back().what == "exit") << log.back().what;
  EXPECT_EQ(log.back().arg, "dropped 0");
}

INSTANTIATE_TEST_SUITE_P(Rates, UartPace,
                         testing::Values(PaceCase{"300", 33334, "ABCD"}, PaceCase{"1200", 8334, "HELLO WORLD"},
                                         PaceCase{"9600", 1042, "The quick brown fox jumps over the lazy dog"}),
                         [](const auto& info) { return std::string("At") + info.param.baud; });

TEST(UartModel, TheQueueAndTheTransmitterCountDownToEmpty) {
  TempDir dir;
  FarEnd far;
  HardwareModel model(dir);
  model.uart(far.device(), "uart");
  RunResult run = probe(model, far, "2400", "12345");
  ASSERT_EQ(run.status, 0) << run.err;
  // The probe's "queue" lines: TIOCOUTQ counts those behind the character
  // on the line, TEMT comes once the last has gone.
  std::istringstream lines(run.out);
  std::vector<std::pair<int, int>> states;
  for (std::string word; lines >> word;) {
    if (word != "queue") continue;
    long long at = 0;
    int queued = 0, empty = 0;
    lines >> at >> queued >> empty;
    states.emplace_back(queued, empty);
  }
  const std::vector<std::pair<int, int>> expected = {{4, 0}, {3, 0}, {2, 0}, {1, 0}, {0, 0}, {0, 1}};
  EXPECT_EQ(states, expected) << run.out;
}

TEST(UartModel, ModemLinesAreTheScriptsInputsAndTheProgramsOutputs) {
  TempDir dir;
  FarEnd far;
  HardwareModel model(dir);
  model.uart(far.device(), "uart", {"lines dsr ri"});
  RunResult run = probe(model, far, "9600", "x", "2");  // the probe drops DTR
  ASSERT_EQ(run.status, 0) << run.err;
  const int expected = TIOCM_DSR | TIOCM_RI | TIOCM_RTS;
  std::ostringstream hex;
  hex << std::hex << expected;
  EXPECT_NE(run.out.find("lines " + hex.str() + "\n"), std::string::npos) << run.out;
  const std::vector<ModelEvent> dtr = events_of(model.log("uart"), "dtr");
  ASSERT_EQ(dtr.size(), 1u);
  EXPECT_EQ(dtr[0].arg, "0");
}

TEST(UartModel, AnUnpluggedAdapterFailsWithEioAndTakesNothingMore) {
  TempDir dir;
  FarEnd far;
  HardwareModel model(dir);
  model.uart(far.device(), "uart", {"at sent 2 unplug"});
  RunResult run = probe(model, far, "9600", "ABCDEF");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("error TIOCOUTQ 5\n"), std::string::npos) << run.out;  // EIO
  EXPECT_EQ(far.received(), "AB");
}

}  // namespace
