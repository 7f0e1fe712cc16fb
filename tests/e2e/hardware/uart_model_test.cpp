// The UART model on its own, driven by a probe program: characters leave
// at the line rate that the termios settings give and never sooner, the
// output queue and the transmitter say what is still to go, the modem
// lines are the script's and the program's, an unplugged adapter fails
// every call with EIO, and a line error reaches the program as its
// terminal's input modes say.
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <termios.h>

#include <chrono>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include "tests/e2e/hardware/hardware_model.h"
#include "tests/support/far_end.h"
#include "tests/support/run_program.h"

namespace {

RunResult probe(const HardwareModel& model, const FarEnd& far, const std::string& baud, const std::string& text,
                const std::string& clear_lines = "", const std::string& input_modes = "") {
  std::vector<std::string> argv = {Q57_HW_MODEL_PROBE, far.device(), baud, text};
  if (!clear_lines.empty()) argv.push_back(clear_lines);
  if (!input_modes.empty()) argv.push_back(input_modes);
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

// Every TIOCOUTQ and TIOCSERGETLSR answer in a UART's log, each checked
// against the queue at that moment: the log puts it after the writes and
// the sends that came before it. TIOCOUTQ counts those behind the
// character on the line, TEMT comes once the last has gone. How many
// answers, and which counts they caught, is the scheduling's. Gives the
// TIOCOUTQ answers in order.
std::vector<int> check_queue_answers(const std::vector<ModelEvent>& log) {
  std::vector<int> answers;
  long long written = 0, sent = 0;
  for (const ModelEvent& e : log) {
    if (e.what == "write") ++written;
    if (e.what == "tx") ++sent;
    const long long waiting = written - sent;
    if (e.what == "outq") {
      const int queued = std::stoi(e.arg);
      EXPECT_EQ(queued, waiting > 0 ? waiting - 1 : 0) << "TIOCOUTQ with " << waiting << " not yet sent";
      answers.push_back(queued);
    }
    if (e.what == "temt") {
      EXPECT_EQ(e.arg, waiting == 0 ? "1" : "0") << "TIOCSERGETLSR with " << waiting << " not yet sent";
    }
  }
  return answers;
}

TEST(UartModel, TheQueueAndTheTransmitterCountDownToEmpty) {
  TempDir dir;
  FarEnd far;
  HardwareModel model(dir);
  model.uart(far.device(), "uart");
  RunResult run = probe(model, far, "2400", "12345");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(far.received(), "12345");
  const std::vector<ModelEvent> log = model.log("uart");
  ASSERT_EQ(bytes_of(log, "tx"), "12345");
  const std::vector<int> answers = check_queue_answers(log);
  // The probe asks from just after its write until the queue and the
  // transmitter are empty: never more than the four behind the first, and
  // the count only goes down.
  ASSERT_FALSE(answers.empty());
  EXPECT_LE(answers.front(), 4);
  for (std::size_t i = 1; i < answers.size(); ++i) EXPECT_LE(answers[i], answers[i - 1]) << "answer " << i;
  // The probe's own "queue" lines, whenever either answer changed: the
  // same countdown, as far as its polls caught it (a late poll misses a
  // count; a character may leave between the two calls of one poll).
  std::istringstream lines(run.out);
  std::vector<std::pair<int, int>> states;
  for (std::string word; lines >> word;) {
    if (word != "queue") continue;
    long long at = 0;
    int queued = 0, empty = 0;
    lines >> at >> queued >> empty;
    states.emplace_back(queued, empty);
  }
  ASSERT_FALSE(states.empty()) << run.out;
  EXPECT_LE(states.front().first, 4) << run.out;
  for (std::size_t i = 1; i < states.size(); ++i) EXPECT_LE(states[i].first, states[i - 1].first) << run.out;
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
  // The adapter goes while the probe polls the queue and the transmitter,
  // two calls a poll: whichever of them comes first after it fails with
  // EIO, and the probe stops there.
  const bool queue_failed = run.out.find("error TIOCOUTQ 5\n") != std::string::npos;
  const bool transmitter_failed = run.out.find("error TIOCSERGETLSR 5\n") != std::string::npos;
  EXPECT_TRUE(queue_failed != transmitter_failed) << run.out;  // EIO, once
  EXPECT_EQ(far.received(), "AB");
  // Nothing leaves after the unplug, and no call is answered after it.
  const std::vector<ModelEvent> log = model.log("uart");
  EXPECT_EQ(bytes_of(log, "tx"), "AB");
  std::size_t unplug = log.size();
  for (std::size_t i = 0; i < log.size() && unplug == log.size(); ++i)
    if (log[i].what == "unplug") unplug = i;
  ASSERT_LT(unplug, log.size());
  for (std::size_t i = unplug + 1; i < log.size(); ++i)
    EXPECT_TRUE(log[i].what != "tx" && log[i].what != "outq" && log[i].what != "temt") << log[i].what;
  check_queue_answers(log);
}

// A line error as the program's terminal delivers it by its input modes
// (n_tty.c: n_tty_receive_parity_error, n_tty_receive_break) behind a
// UART's driver (8250_port.c: a framing error flagged only with INPCK, a
// break only with IGNBRK, BRKINT or PARMRK; the one dropped with IGNPAR,
// the other with IGNBRK). The far end answers the probe's character once
// the error is due on what comes next; its 'A' carries the error, a break
// standing in for it.
struct DeliveryCase {
  const char* name;
  const char* event;
  tcflag_t modes;
  std::string answer;
  std::string read;
};
void PrintTo(const DeliveryCase& c, std::ostream* os) { *os << c.name; }

class LineErrorDelivery : public testing::TestWithParam<DeliveryCase> {};

TEST_P(LineErrorDelivery, AsTheTerminalsModesSay) {
  constexpr int WAIT_MS = 10000;
  const DeliveryCase& c = GetParam();
  TempDir dir;
  FarEnd far;
  HardwareModel model(dir);
  model.uart(far.device(), "uart", {c.event});
  std::thread answer([&] {
    for (int waited = 0; waited < WAIT_MS && events_of(model.log("uart"), "error").empty(); waited += 5)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    far.send(c.answer);
  });
  std::ostringstream modes;
  modes << std::hex << c.modes;
  RunResult run = probe(model, far, "9600", "x", "0", modes.str());
  answer.join();
  ASSERT_EQ(run.status, 0) << run.out;
  const std::size_t read = run.out.find("read ");
  ASSERT_NE(read, std::string::npos) << run.out;
  EXPECT_EQ(run.out.substr(read + 5), c.read + "\n");
}

const std::string NUL(1, '\0');

INSTANTIATE_TEST_SUITE_P(
    Modes, LineErrorDelivery,
    testing::Values(DeliveryCase{"FramingMarked", "at sent 1 framing", INPCK | PARMRK, "AB", "\xFF" + NUL + "AB"},
                    // The terminal doubles the 0xFF that came as data; the one with the
                    // error follows its mark undoubled.
                    DeliveryCase{"FramingOnFFMarked", "at sent 1 framing", INPCK | PARMRK, "\xFF\xFF",
                                 "\xFF" + NUL + "\xFF\xFF\xFF"},
                    DeliveryCase{"FramingAsNul", "at sent 1 framing", INPCK, "AB", NUL + "B"},
                    DeliveryCase{"FramingIgnored", "at sent 1 framing", INPCK | IGNPAR, "AB", "B"},
                    DeliveryCase{"FramingUnchecked", "at sent 1 framing", PARMRK, "AB", "AB"},
                    DeliveryCase{"BreakMarked", "at sent 1 break", PARMRK, "AB", "\xFF" + NUL + NUL + "B"},
                    DeliveryCase{"BreakAsNul", "at sent 1 break", 0, "AB", NUL + "B"},
                    DeliveryCase{"BreakIgnored", "at sent 1 break", IGNBRK, "AB", "B"},
                    DeliveryCase{"BreakSignalled", "at sent 1 break", BRKINT, "AB", "B"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
