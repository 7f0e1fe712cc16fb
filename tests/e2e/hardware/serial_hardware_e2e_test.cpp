// pullwave, pushwave and the serial plotter of plotwave, run as built, over
// the UART model in front of the simulator's pseudo-terminal: modem lines
// that are off at the start or drop in an exchange, ESC while the program
// waits for them, a store whose characters leave at the line rate with the
// simulator's XOFF obeyed within one character, an adapter pulled out in
// the middle of a reply, and a plot sent one character at a time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/e2e/hardware/hardware_model.h"
#include "tests/support/far_end.h"
#include "tests/support/pty_session.h"
#include "tests/support/screen_text.h"
#include "tests/support/transfer_session.h"
#include "tests/support/wave_text.h"

namespace {

constexpr const char* ESC_KEY = "\x1b";
constexpr long long QUIET_END_US = 500000;  // 5000 idle passes of 0.1 ms
constexpr int LOG_WAIT_MS = 20000;

// A short curve, so that a store at 300 baud takes seconds, not minutes.
std::string short_curve(int samples) {
  std::vector<int> values;
  for (int i = 0; i < samples; ++i) values.push_back(0x40 + i);
  return ch1_wave(values);
}

long long line_time_us(int baud) { return (10 * 1000000LL + baud - 1) / baud; }

// Waits until the log holds an event of that kind.
bool wait_for_event(const HardwareModel& model, const std::string& what) {
  for (int waited = 0; waited < LOG_WAIT_MS; waited += 10) {
    if (!events_of(model.log("uart"), what).empty()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

struct OffLinesCase {
  const char* name;
  const char* lines;
  const char* report;
};

class HandshakeLinesOff : public testing::TestWithParam<OffLinesCase> {};

TEST_P(HandshakeLinesOff, AtOpenIsAHandshakeError) {
  const OffLinesCase& c = GetParam();
  SimProcess sim;
  TransferSession session(sim, "PULLWAVE=COM1,9600\r\n");
  HardwareModel model(session.dir());
  model.uart(sim.far_end(), "uart", {std::string("lines ") + c.lines});
  RunResult pull = session.run("pullwave", {"CH1", "t"}, model.env());
  EXPECT_EQ(pull.status, 256 - 52);
  EXPECT_EQ(pull.err,
            std::string("Comm port handshake error; check connection\nCOM1 ") + sim.far_end() + ": " + c.report + "\n");
  EXPECT_EQ(sim.received(), "") << "nothing is sent to a port without its handshake lines";
  EXPECT_FALSE(session.dir().exists("t.wfm"));
}

INSTANTIATE_TEST_SUITE_P(
    Lines, HandshakeLinesOff,
    testing::Values(OffLinesCase{"CtsOff", "dsr dcd", "no handshake: DSR on, CTS off (check the cable)"},
                    OffLinesCase{"DsrOff", "cts dcd", "no handshake: DSR off, CTS on (check the cable)"},
                    OffLinesCase{"BothOff", "none", "no handshake: DSR off, CTS off (check the cable)"}),
    [](const auto& info) { return std::string(info.param.name); });

// A handshake line drops after 200 characters of a store and comes back
// 300 ms later: the sender waits, with at most the character it was
// handing over when the line dropped, and the whole command arrives.
struct DropCase {
  const char* name;
  const char* lines_while_off;
};

class ModemLineDrop : public testing::TestWithParam<DropCase> {};

// A store of 200 samples over the model with that script, whose one drop
// of the lines lasts 300 ms: it ends well, the command arrives whole, and
// the sender waited while the lines were off. The model's log comes back
// in log.
void store_held_by_a_drop(const std::vector<std::string>& script, std::vector<ModelEvent>& log) {
  SimProcess sim({"--paced"});
  TransferSession session(sim, "PUSHWAVE=COM1,9600\r\n");
  const std::string wave = short_curve(200);
  session.dir().write("w.wfm", wave);
  HardwareModel model(session.dir());
  model.uart(sim.far_end(), "uart", script);
  RunResult push = session.run("pushwave", {"REF1", "w"}, model.env());
  ASSERT_EQ(push.status, 0) << push.err;
  EXPECT_EQ(sim.received(), HANDSHAKE + ("CURV REF1" + curve_data(wave)));
  log = model.log("uart");
  const std::vector<ModelEvent> drops = events_of(log, "lines");
  ASSERT_EQ(drops.size(), 1u);
  const long long off_from = drops[0].us, off_until = drops[0].us + 300000;
  int handed_while_off = 0, handed_after = 0;
  for (const ModelEvent& e : events_of(log, "write")) {
    if (e.us >= off_from && e.us < off_until) ++handed_while_off;
    if (e.us >= off_until) ++handed_after;
  }
  EXPECT_LE(handed_while_off, 1);
  EXPECT_GT(handed_after, 0) << "the store went on once the line was back";
  EXPECT_EQ(log.back().arg, "dropped 0");
}

TEST_P(ModemLineDrop, TheSenderWaitsAndTheCommandArrivesWhole) {
  std::vector<ModelEvent> log;
  store_held_by_a_drop({std::string("at sent 200 lines ") + GetParam().lines_while_off + " for 300"}, log);
}

INSTANTIATE_TEST_SUITE_P(Lines, ModemLineDrop, testing::Values(DropCase{"Cts", "dsr dcd"}, DropCase{"Dsr", "cts dcd"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A read of the modem lines fails now and then on a USB adapter whose
// driver asks the adapter with a control transfer: cp210x_tiocmget passes
// the transfer's error through, ftdi_get_modem_status makes it EIO. The
// read is tried again: the adapter is still there, and DSR dropping later
// in the store still holds the sender.
struct FailedReadCase {
  const char* name;
  const char* profile;
  const char* failures;  // the event that fails reads
  std::size_t failed;    // how many reads failed
};

class ModemReadFails : public testing::TestWithParam<FailedReadCase> {};

TEST_P(ModemReadFails, IsTriedAgainAndTheLinesStillHoldTheSender) {
  const FailedReadCase& c = GetParam();
  std::vector<ModelEvent> log;
  ASSERT_NO_FATAL_FAILURE(store_held_by_a_drop(
      {std::string("profile ") + c.profile, c.failures, "at sent 200 lines cts dcd for 300"}, log));
  EXPECT_EQ(events_of(log, "modem-read-failed").size(), c.failed);
}

INSTANTIATE_TEST_SUITE_P(Drivers, ModemReadFails,
                         testing::Values(FailedReadCase{"Cp210xOnce", "cp210x", "at sent 100 modem-read-fails", 1},
                                         FailedReadCase{"FtdiOnce", "ftdi", "at sent 100 modem-read-fails", 1},
                                         FailedReadCase{"Cp210xFiveInARow", "cp210x", "at sent 100 modem-read-fails 5",
                                                        5},
                                         FailedReadCase{"FtdiAtTheStart", "ftdi", "at sent 0 modem-read-fails 2", 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// A device that takes nothing for 1.5 s in the middle of a store (a
// CDC-ACM device whose write buffers all stay busy) times the send out:
// the run ends with the port's time-out and a line that says so, and what
// reached the instrument is the command's beginning without a gap, never a
// command with a character left out.
TEST(StalledDevice, ASendThatTimesOutEndsTheRunAndLeavesNoGap) {
  SimProcess sim({"--paced"});
  TransferSession session(sim, "PUSHWAVE=COM1,9600\r\n");
  const std::string wave = short_curve(200);
  session.dir().write("w.wfm", wave);
  HardwareModel model(session.dir());
  model.uart(sim.far_end(), "uart", {"profile cdc-acm", "at sent 100 stall for 1500"});
  RunResult push = session.run("pushwave", {"REF1", "w"}, model.env());
  const std::string handshake = HANDSHAKE;
  const std::string command = "CURV REF1" + curve_data(wave);
  const std::string sent = sim.received();
  ASSERT_GT(sent.size(), handshake.size() + 90);
  const std::size_t of_command = sent.size() - handshake.size();
  EXPECT_EQ(push.status, 256 - 45);
  EXPECT_EQ(push.err, "Serial port timeout; check connection \nCOM1 " + sim.far_end() +
                          ": the device stopped taking characters (" + std::to_string(of_command) +
                          " of the command's " + std::to_string(command.size()) + " sent)\n");
  EXPECT_EQ(sent, (handshake + command).substr(0, sent.size())) << "what went is the command's beginning, whole";
  EXPECT_FALSE(events_of(model.log("uart"), "stalled").empty());
}

// Before the handshake the link drops DTR for a moment (a reset the
// instrument may need); -m leaves it up.
TEST(DtrAtOpen, IsDroppedForAMomentUnlessMKeepsItUp) {
  for (const bool keep_up : {false, true}) {
    SimProcess sim;
    TransferSession session(sim, "PULLWAVE=COM1,9600\r\n");
    HardwareModel model(session.dir());
    model.uart(sim.far_end(), "uart");
    std::vector<std::string> args = {"CH1", "t"};
    if (keep_up) args.insert(args.begin(), "-m");
    RunResult pull = session.run("pullwave", args, model.env());
    ASSERT_EQ(pull.status, 0) << pull.err;
    const std::vector<ModelEvent> dtr = events_of(model.log("uart"), "dtr");
    if (keep_up) {
      EXPECT_TRUE(dtr.empty()) << "-m";
      continue;
    }
    ASSERT_EQ(dtr.size(), 2u);
    EXPECT_EQ(dtr[0].arg, "0");
    EXPECT_EQ(dtr[1].arg, "1");
    EXPECT_GE(dtr[1].us - dtr[0].us, 1000) << "down for at least 1 ms";
    const std::vector<ModelEvent> sent = events_of(model.log("uart"), "write");
    ASSERT_FALSE(sent.empty());
    EXPECT_GT(sent.front().us, dtr[1].us) << "nothing is sent before DTR is back";
  }
}

TEST(ModemLinesDuringAStore, EscWhileTheSenderWaitsEndsAtOnce) {
  SimProcess sim({"--paced"});
  TransferSession session(sim, "PUSHWAVE=COM1,9600\r\n");
  session.dir().write("w.wfm", short_curve(200));
  HardwareModel model(session.dir());
  model.uart(sim.far_end(), "uart", {"at sent 100 lines dsr dcd"});  // CTS gone for good
  std::vector<std::pair<std::string, std::string>> env = model.env();
  env.emplace_back("UTILCOM1", sim.far_end());
  env.emplace_back("UTILSET", session.dir().file("utilset.txt"));
  PtySession run(write_batch_file(session.dir(), {built_program("pushwave"), "REF1", "w"}, env), session.dir().path(),
                 {});
  ASSERT_TRUE(wait_for_event(model, "lines")) << "CTS never dropped";
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the sender is waiting by now
  run.type(ESC_KEY);
  EXPECT_EQ(run.wait_exit(), 0);
  EXPECT_EQ(as_shown(run.screen()), push_heading()) << "no message";
}

// A store at a slow rate: every character leaves at the line's pace, the
// simulator's XOFF holds the sender within one character, the quiet end of
// the store is counted from its last character on the line, and nothing is
// still to go when the program closes the port.
struct SlowStoreCase {
  const char* name;
  int baud;
  int samples;
  int xoff_after;
};

class SlowStore : public testing::TestWithParam<SlowStoreCase> {};

TEST_P(SlowStore, LeavesAtTheLineRateAndObeysXoffWithinOneCharacter) {
  const SlowStoreCase& c = GetParam();
  const std::string rate = std::to_string(c.baud);
  SimProcess sim({"--paced", "--baud", rate, "--xoff-after", std::to_string(c.xoff_after), "--xoff-ms", "500"});
  TransferSession session(sim, ("PUSHWAVE=COM1," + rate + "\r\n").c_str());
  const std::string wave = short_curve(c.samples);
  session.dir().write("w.wfm", wave);
  HardwareModel model(session.dir());
  model.uart(sim.far_end(), "uart");
  RunResult push = session.run("pushwave", {"REF1", "w"}, model.env());
  ASSERT_EQ(push.status, 0) << push.err;
  const std::string store = "CURV REF1" + curve_data(wave);
  EXPECT_EQ(sim.received(), HANDSHAKE + store);

  const std::vector<ModelEvent> log = model.log("uart");
  const std::vector<ModelEvent> sent = events_of(log, "tx");
  ASSERT_EQ(bytes_of(log, "tx"), HANDSHAKE + store);
  for (std::size_t i = 1; i < sent.size(); ++i)
    ASSERT_GE(sent[i].us - sent[i - 1].us, line_time_us(c.baud) - 1) << "character " << i;
  // After the XOFF, before the XON: at most the character on the line.
  int left_while_held = 0;
  ASSERT_NO_FATAL_FAILURE(count_sent_while_held(log, left_while_held));
  EXPECT_LE(left_while_held, 1);
  EXPECT_TRUE(log.back().what == "close" || log.back().what == "exit") << log.back().what;
  EXPECT_EQ(log.back().arg, "dropped 0") << "the program ended with characters still to go";
  EXPECT_GE(log.back().us - sent.back().us, QUIET_END_US) << "the quiet end began before the last character left";
}

INSTANTIATE_TEST_SUITE_P(Rates, SlowStore,
                         testing::Values(SlowStoreCase{"At300", 300, 16, 20}, SlowStoreCase{"At1200", 1200, 100, 100}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(UnpluggedAdapter, InTheMiddleOfAReplyTheConnectionIsLost) {
  SimProcess sim({"--paced"});
  TransferSession session(sim, "PULLWAVE=COM1,9600\r\n");
  HardwareModel model(session.dir());
  model.uart(sim.far_end(), "uart", {"at received 500 unplug"});
  RunResult pull = session.run("pullwave", {"CH1", "t"}, model.env());
  EXPECT_EQ(pull.status, 256 - 50);
  EXPECT_EQ(pull.err, "Connection to instrument lost\n");
  EXPECT_FALSE(session.dir().exists("t.wfm"));
  EXPECT_EQ(events_of(model.log("uart"), "unplug").size(), 1u);
}

// The plotter on COM1: each character is handed to the UART only once the
// one before has left, so the transmitter-empty bit means what it says.
TEST(SerialPlotter, EachCharacterWaitsForTheTransmitterToEmpty) {
  TempDir dir;
  FarEnd plotter;
  ASSERT_FALSE(plotter.device().empty());
  const std::string device = plotter.device();
  dir.write("a.wfm", ch1_wave({0x80, 0x90, 0xA0, 0x90, 0x80, 0x70, 0x60, 0x70}));
  dir.write("set.txt", "PLOTTER=2,7,0,8,1\r\n");  // COM1, 9600 baud, 8N1
  HardwareModel model(dir);
  model.uart(device, "uart");
  RunOptions options;
  options.cwd = dir.path();
  options.env = model.env();
  options.env.emplace_back("UTILCOM1", device);
  options.env.emplace_back("UTILSET", dir.file("set.txt"));
  RunResult plot = run_program({std::string(Q57_BIN_DIR) + "/plotwave", "-p", "a"}, options);
  ASSERT_EQ(plot.status, 0) << plot.err;
  const std::string received = plotter.received();
  const std::string expected = lf_line_ends(dir.read("a.plt"));
  EXPECT_EQ(received, expected);
  expect_paced_send(model.log("uart"), expected.size());
}

}  // namespace
