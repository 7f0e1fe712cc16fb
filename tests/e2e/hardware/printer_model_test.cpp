// The printer-port model on its own, driven by a probe program as the
// drivers' sources have it: lp fails a write to a faulted printer (error
// line active) after its 10 s sleep unless LPABORT is set, and refuses a
// busy one with EAGAIN; usblp takes a write at once and holds the next
// until the printer has taken the first; both let one open in at a time.
// The drivers' waits run at a hundredth of their time here, and the log
// says whether a sleep ran its course.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/hardware/hardware_model.h"
#include "tests/support/run_program.h"

namespace {

constexpr const char* FAST_DRIVER = "time-scale 100";
constexpr int LOG_WAIT_MS = 20000;

RunResult probe(const HardwareModel& model, const std::string& device, const std::vector<std::string>& actions) {
  std::vector<std::string> argv = {Q57_HW_MODEL_LP_PROBE, device};
  argv.insert(argv.end(), actions.begin(), actions.end());
  RunOptions options;
  options.env = model.env();
  options.time_limit_s = 30;
  return run_program(argv, options);
}

std::vector<std::string> whats(const std::vector<ModelEvent>& log, const std::vector<std::string>& kinds) {
  std::vector<std::string> found;
  for (const ModelEvent& e : log)
    for (const std::string& kind : kinds)
      if (e.what == kind) found.push_back(e.what);
  return found;
}

struct LpWriteCase {
  const char* name;
  const char* state;
  bool abort;
  const char* answer;  // the probe's line for the write
  std::vector<std::string> sleeps;
};

class LpWrite : public testing::TestWithParam<LpWriteCase> {};

TEST_P(LpWrite, FailsAsLpCheckStatusSays) {
  const LpWriteCase& c = GetParam();
  TempDir dir;
  HardwareModel model(dir);
  model.lpt(dir.file("lp0"), "lpt", {FAST_DRIVER, std::string("status ") + c.state});
  dir.write("lp0", "");
  std::vector<std::string> actions;
  if (c.abort) actions = {"abort", "1"};
  actions.push_back("write");
  RunResult run = probe(model, dir.file("lp0"), actions);
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(run.out, std::string(c.abort ? "abort 0\n" : "") + c.answer + "\n");
  EXPECT_EQ(whats(model.log("lpt"), {"sleep", "slept", "interrupted"}), c.sleeps);
  EXPECT_EQ(dir.read("lp0"), std::string(c.answer) == "write 1" ? "x" : "");
}

// ENOSPC is 28, EIO 5, EAGAIN 11. Off line with the error line inactive is
// no fault to lp_check_status: the printer is merely not ready.
INSTANTIATE_TEST_SUITE_P(
    States, LpWrite,
    testing::Values(LpWriteCase{"PaperOut", "paper-out", false, "error write 28", {"sleep", "slept"}},
                    LpWriteCase{"PaperOutWithAbort", "paper-out", true, "error write 28", {}},
                    LpWriteCase{"Error", "error", false, "error write 5", {"sleep", "slept"}},
                    LpWriteCase{"ErrorWithAbort", "error", true, "error write 5", {}},
                    LpWriteCase{"OffLine", "off-line", false, "error write 11", {}},
                    LpWriteCase{"Busy", "busy", false, "error write 11", {}},
                    LpWriteCase{"Ready", "ready", false, "write 1", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The status byte: lp's is the port's status register as the script's lines
// give it; usblp's holds only paper empty, select and not error. LPABORT is
// taken by both, LPGETFLAGS by lp alone (ENOTTY, 25, from usblp), and a
// driver that refuses LPABORT answers EINVAL (22).
struct RequestCase {
  const char* name;
  std::vector<std::string> statements;
  const char* answers;
};

class PrinterRequests : public testing::TestWithParam<RequestCase> {};

TEST_P(PrinterRequests, AnswerAsTheDriverDoes) {
  const RequestCase& c = GetParam();
  TempDir dir;
  HardwareModel model(dir);
  model.lpt(dir.file("lp0"), "lpt", c.statements);
  dir.write("lp0", "");
  RunResult run = probe(model, dir.file("lp0"), {"status", "flags", "abort", "1", "flags"});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(run.out, c.answers);
}

INSTANTIATE_TEST_SUITE_P(
    Drivers, PrinterRequests,
    testing::Values(RequestCase{"Lp", {"status paper-out"}, "status 70\nflags 5\nabort 0\nflags 45\n"},
                    RequestCase{"Usblp",
                                {"driver usblp", "status paper-out"},
                                "status 30\nerror flags 25\nabort 0\nerror flags 25\n"},
                    RequestCase{"UsblpReady", {"driver usblp"}, "status 18\nerror flags 25\nabort 0\nerror flags 25\n"},
                    RequestCase{"AbortRefused", {"abort-refused"}, "status d8\nflags 5\nerror abort 22\nflags 5\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// usblp takes the first byte into a transfer and returns at once; while the
// printer is out of paper the transfer stays, the next write is refused at
// once and poll does not say writable; once paper is back the printer
// takes it.
TEST(UsblpWrite, ReturnsAtOnceAndHoldsTheNextUntilThePrinterTookIt) {
  TempDir dir;
  HardwareModel model(dir);
  model.lpt(dir.file("lp0"), "lpt", {"driver usblp", "at offered 1 status paper-out for 300"});
  dir.write("lp0", "");
  RunResult run = probe(model, dir.file("lp0"), {"write", "write", "poll", "status", "wait", "400", "poll", "write"});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(run.out, "write 1\nerror write 11\npoll none\nstatus 30\npoll out\nwrite 1\n");
  EXPECT_EQ(dir.read("lp0"), "xx");
  const std::vector<ModelEvent> log = model.log("lpt");
  EXPECT_EQ(whats(log, {"submit", "refuse", "accept", "complete"}),
            (std::vector<std::string>{"submit", "refuse", "accept", "complete", "submit", "accept", "complete"}));
  EXPECT_EQ(log.back().what, "close");
  EXPECT_EQ(log.back().arg, "dropped 0");
}

// A transfer still in flight at the close is cancelled, its bytes lost.
TEST(UsblpWrite, ATransferInFlightAtTheCloseIsLost) {
  TempDir dir;
  HardwareModel model(dir);
  model.lpt(dir.file("lp0"), "lpt", {"driver usblp", "status paper-out"});
  dir.write("lp0", "");
  RunResult run = probe(model, dir.file("lp0"), {"write"});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(dir.read("lp0"), "");
  const std::vector<ModelEvent> log = model.log("lpt");
  EXPECT_EQ(log.back().what, "close");
  EXPECT_EQ(log.back().arg, "dropped 1");
}

// Waits until the log holds more than `seen` events of that kind.
bool wait_for_event(const HardwareModel& model, const std::string& what, std::size_t seen) {
  for (int waited = 0; waited < LOG_WAIT_MS; waited += 10) {
    if (events_of(model.log("lpt"), what).size() > seen) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// One open at a time, from the same program or another (EBUSY, 16), until
// the one that has it open closes it or ends.
class PrinterBusyBit : public testing::TestWithParam<const char*> {};

TEST_P(PrinterBusyBit, RefusesASecondOpenUntilTheFirstEnds) {
  TempDir dir;
  HardwareModel model(dir);
  model.lpt(dir.file("lp0"), "lpt", {std::string("driver ") + GetParam()});
  dir.write("lp0", "");
  RunResult same = probe(model, dir.file("lp0"), {"open"});
  ASSERT_EQ(same.status, 0) << same.out << same.err;
  EXPECT_EQ(same.out, "error open 16\n") << "a second open in the same program";

  RunOptions options;
  options.env = model.env();
  const std::size_t opened = events_of(model.log("lpt"), "open").size();
  const pid_t holder = start_program({Q57_HW_MODEL_LP_PROBE, dir.file("lp0"), "hold"}, options);
  ASSERT_GT(holder, 0);
  ASSERT_TRUE(wait_for_event(model, "open", opened)) << "the holder never opened the printer";
  RunResult other = probe(model, dir.file("lp0"), {});
  kill(holder, SIGTERM);
  wait_program(holder);
  EXPECT_EQ(other.status, 1);
  EXPECT_EQ(other.out, "error open 16\n") << "while another program holds it";
  RunResult after = probe(model, dir.file("lp0"), {"open"});
  EXPECT_EQ(after.status, 0) << after.out << after.err;
  EXPECT_EQ(after.out, "error open 16\n") << "the holder's end released it, the probe holds it now";
  EXPECT_EQ(events_of(model.log("lpt"), "busy").size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(Drivers, PrinterBusyBit, testing::Values("lp", "usblp"));

}  // namespace
