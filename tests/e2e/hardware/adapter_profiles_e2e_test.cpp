// pullwave, pushwave and the serial plotter of plotwave over every driver
// the model knows (tests/support/hw_model/uart_profiles.cpp): whatever the
// driver's output count and line status say, a store goes out at the
// line's pace, the simulator's XOFF holds it within two characters, each
// plotter character is handed over once the one before has left, and
// nothing is still to go when the program ends. A store that paced itself
// by a driver's overcount (1280 bytes for one character on cdc-acm) would
// take over a second a character and miss the run's time limit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/hardware/hardware_model.h"
#include "tests/support/far_end.h"
#include "tests/support/run_program.h"
#include "tests/support/transfer_session.h"
#include "tests/support/wave_text.h"

namespace {

// Far beyond what the store takes at the line's pace (under a second),
// far short of what it takes paced by an overcount (minutes).
constexpr unsigned RUN_LIMIT_S = 60;

const char* const PROFILES[] = {"16550", "generic", "ftdi", "cp210x", "cdc-acm"};

std::string profile_name(const testing::TestParamInfo<const char*>& info) {
  std::string name = info.param;
  for (char& c : name)
    if (c == '-') c = '_';
  return "Profile" + name;
}

std::string curve_of(int samples) {
  std::vector<int> values;
  for (int i = 0; i < samples; ++i) values.push_back(0x40 + i % 0x40);
  return ch1_wave(values);
}

class OverEveryAdapter : public testing::TestWithParam<const char*> {
 protected:
  std::vector<std::string> profile() const { return {std::string("profile ") + GetParam()}; }
};

TEST_P(OverEveryAdapter, AStoreLeavesAtTheLinesPaceAndObeysXoff) {
  SimProcess sim({"--paced", "--xoff-after", "120", "--xoff-ms", "300"});
  TransferSession session(sim, "PUSHWAVE=COM1,9600\r\n");
  session.set_time_limit(RUN_LIMIT_S);
  const std::string wave = curve_of(200);
  session.dir().write("w.wfm", wave);
  HardwareModel model(session.dir());
  model.uart(sim.far_end(), "uart", profile());
  RunResult push = session.run("pushwave", {"REF1", "w"}, model.env());
  ASSERT_EQ(push.status, 0) << "ended by the time limit: status " << push.status << "\n" << push.err;
  const std::string store = "CURV REF1" + curve_data(wave);
  EXPECT_EQ(sim.received(), HANDSHAKE + store);
  const std::vector<ModelEvent> log = model.log("uart");
  const std::vector<ModelEvent> sent = events_of(log, "tx");
  ASSERT_EQ(bytes_of(log, "tx"), HANDSHAKE + store);
  int left_while_held = 0;
  ASSERT_NO_FATAL_FAILURE(count_sent_while_held(log, left_while_held));
  EXPECT_LE(left_while_held, 2);
  EXPECT_EQ(log.back().arg, "dropped 0") << "the program ended with characters still to go";
}

TEST_P(OverEveryAdapter, APullTakesTheWholeReply) {
  SimProcess sim({"--paced"});
  TransferSession session(sim, "PULLWAVE=COM1,9600\r\n");
  session.set_time_limit(RUN_LIMIT_S);
  HardwareModel model(session.dir());
  model.uart(sim.far_end(), "uart", profile());
  RunResult pull = session.run("pullwave", {"CH1", "t"}, model.env());
  ASSERT_EQ(pull.status, 0) << pull.err;
  EXPECT_EQ(bytes_of(model.log("uart"), "tx"), std::string(HANDSHAKE) + "CURV? CH1;");
  EXPECT_TRUE(session.dir().exists("t.wfm"));
}

TEST_P(OverEveryAdapter, ThePlotterGetsEachCharacterOnceTheOneBeforeHasLeft) {
  TempDir dir;
  FarEnd plotter;
  ASSERT_FALSE(plotter.device().empty());
  dir.write("a.wfm", ch1_wave({0x80, 0x90, 0xA0, 0x90, 0x80, 0x70, 0x60, 0x70}));
  dir.write("set.txt", "PLOTTER=2,7,0,8,1\r\n");  // COM1, 9600 baud, 8N1
  HardwareModel model(dir);
  model.uart(plotter.device(), "uart", profile());
  RunOptions options;
  options.cwd = dir.path();
  options.env = model.env();
  options.env.emplace_back("UTILCOM1", plotter.device());
  options.env.emplace_back("UTILSET", dir.file("set.txt"));
  options.time_limit_s = RUN_LIMIT_S;
  RunResult plot = run_program({built_program("plotwave"), "-p", "a"}, options);
  ASSERT_EQ(plot.status, 0) << plot.err;
  const std::string expected = lf_line_ends(dir.read("a.plt"));
  EXPECT_EQ(plotter.received(), expected);
  expect_paced_send(model.log("uart"), expected.size());
}

INSTANTIATE_TEST_SUITE_P(Drivers, OverEveryAdapter, testing::ValuesIn(PROFILES), profile_name);

// An FTDI adapter answers each read of the modem lines by a control transfer
// on the bus (a millisecond in the model): a store reads them while the
// character it has just written is on the line, so each read costs the line
// nothing, rather than between two characters, where it would stretch every
// gap by as long. At 1200 baud a character is on the line for 8 ms.
TEST(FtdiModemLines, AStoreReadsThemWhileACharacterIsOnTheLine) {
  SimProcess sim({"--paced"});
  TransferSession session(sim, "PUSHWAVE=COM1,1200\r\n");
  session.set_time_limit(RUN_LIMIT_S);
  const std::string wave = curve_of(8);
  session.dir().write("w.wfm", wave);
  HardwareModel model(session.dir());
  model.uart(sim.far_end(), "uart", {"profile ftdi"});
  RunResult push = session.run("pushwave", {"REF1", "w"}, model.env());
  ASSERT_EQ(push.status, 0) << push.err;
  const std::vector<ModelEvent> log = model.log("uart");
  const std::vector<ModelEvent> written = events_of(log, "write"), sent = events_of(log, "tx");
  const std::size_t first = std::string(HANDSHAKE).size();
  ASSERT_GT(written.size(), first + 1);
  ASSERT_EQ(sent.size(), written.size());
  int reads = 0;
  for (const ModelEvent& e : log) {
    if (e.what != "modem-read" || e.us < written[first].us || e.us > written.back().us) continue;
    ++reads;
    bool on_line = false;
    for (std::size_t i = first; i < written.size(); ++i) on_line |= written[i].us <= e.us && e.us < sent[i].us;
    EXPECT_TRUE(on_line) << "the modem lines were read at " << e.us << " us with no character on the line";
  }
  EXPECT_GE(reads, static_cast<int>(written.size() - first - 1)) << "a status poll before each character";
}

}  // namespace

// An FTDI adapter holds what comes in until its latency timer runs out (16
// ms): a pull asks the driver for its low-latency mode (a 1 ms timer) for
// the run and gives it back as it ends; where the driver refuses it, the
// trace says so and the pull goes on.
struct LatencyCase {
  const char* name;
  std::vector<std::string> statements;
  std::vector<std::string> latencies;  // the timer as the model's log has it, in turn
  const char* trace_note;
};
void PrintTo(const LatencyCase& c, std::ostream* os) { *os << c.name; }

class FtdiLatency : public testing::TestWithParam<LatencyCase> {};

TEST_P(FtdiLatency, IsLowForTheRunAndGivenBack) {
  const LatencyCase& c = GetParam();
  SimProcess sim({"--paced"});
  TransferSession session(sim, "PULLWAVE=COM1,9600\r\n");
  session.set_time_limit(RUN_LIMIT_S);
  HardwareModel model(session.dir());
  model.uart(sim.far_end(), "uart", c.statements);
  std::vector<std::pair<std::string, std::string>> env = model.env();
  env.emplace_back("UTILTRACE", session.dir().file("trace.txt"));
  RunResult pull = session.run("pullwave", {"CH1", "t"}, env);
  ASSERT_EQ(pull.status, 0) << pull.err;
  const std::vector<ModelEvent> log = model.log("uart");
  std::vector<std::string> latencies;
  for (const ModelEvent& e : events_of(log, "latency")) latencies.push_back(e.arg);
  EXPECT_EQ(latencies, c.latencies);
  const std::vector<ModelEvent> sent = events_of(log, "tx");
  const std::vector<ModelEvent> set = events_of(log, "latency");
  if (!set.empty() && !sent.empty()) {
    EXPECT_LT(set.front().us, sent.front().us) << "low before the first character";
    EXPECT_GT(set.back().us, sent.back().us) << "given back after the last";
  }
  EXPECT_NE(session.dir().read("trace.txt").find(c.trace_note), std::string::npos) << session.dir().read("trace.txt");
}

INSTANTIATE_TEST_SUITE_P(
    Drivers, FtdiLatency,
    testing::Values(
        LatencyCase{"Set", {"profile ftdi"}, {"1 ms", "16 ms"}, "ftdi_sio: low-latency mode set for the run"},
        LatencyCase{"Refused",
                    {"profile ftdi", "low-latency refused"},
                    {},
                    "ftdi_sio: low-latency mode could not be set (Operation not permitted)"}),
    [](const auto& info) { return std::string(info.param.name); });

// A PL2303's close sleeps 2 s at 1200 baud or below: the AUTO search gives
// up a silent port at its last rate, 300 baud, and closes it at a fast rate
// instead, so that the drain delay the model's log records for it is its
// least. The port the instrument answers on stays open.
TEST(Pl2303Close, APortTheSearchGivesUpIsClosedAtAFastRate) {
  SimProcess sim;
  TransferSession session(sim, "PULLWAVE=AUTO,AUTO\r\n");
  session.set_time_limit(RUN_LIMIT_S);
  FarEnd silent;
  ASSERT_FALSE(silent.device().empty());
  HardwareModel model(session.dir());
  model.uart(silent.device(), "silent", {"profile generic"});
  std::vector<std::pair<std::string, std::string>> env = model.env();
  env.emplace_back("UTILCOM1", silent.device());
  env.emplace_back("UTILCOM2", sim.far_end());
  RunResult pull = session.run("pullwave", {"CH1", "t"}, env);
  ASSERT_EQ(pull.status, 0) << pull.err;
  EXPECT_TRUE(session.dir().exists("t.wfm"));
  const std::vector<ModelEvent> log = model.log("silent");
  const std::vector<ModelEvent> drains = events_of(log, "drain-delay");
  ASSERT_EQ(drains.size(), 1u);
  EXPECT_EQ(drains[0].arg, "100 ms");
  const std::vector<ModelEvent> lines = events_of(log, "line");
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2].arg, "300 baud 10 bits") << "the search's last rate";
}
