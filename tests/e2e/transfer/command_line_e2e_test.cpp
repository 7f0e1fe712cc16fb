// The command lines of pullwave and pushwave as the driver reads them, with
// the instrument on COM1: what is fetched or stored under which name, and
// the lines refused before the instrument hears anything.
#include <gtest/gtest.h>

#include "tests/support/transfer_session.h"

namespace {

constexpr const char* SETTINGS_9600 = "PULLWAVE=COM1,9600\r\nPUSHWAVE=COM1,9600\r\n";
constexpr const char* SHORT_WAVEFORM = "CURV CH1:01010D480200000480817FA000;";
constexpr const char* PULL_USAGE = "Usage: pullwave [-dm] wfm_location outfile\n";
constexpr const char* PUSH_USAGE = "Usage: pushwave [-dm] REF1-4 infile\n";

struct PullLine {
  const char* name;
  std::vector<std::string> args;
  const char* query;   // what the instrument is asked
  const char* output;  // the file that receives the reply
};
void PrintTo(const PullLine& c, std::ostream* os) { *os << c.name; }

const std::vector<PullLine> PULL_LINES = {
    {"LocationAloneNamesTheFile", {"CH1"}, "CURV? CH1;", "CH1.wfm"},
    {"LocationInLowerCase", {"ch2", "trace"}, "CURV? CH2;", "trace.wfm"},
    {"LocationWithMoreLetters", {"ref3x", "r.dat"}, "CURV? REF3;", "r.dat"},
    {"LastFileArgumentIsTheOutput", {"-dm", "CH1", "a", "b"}, "CURV? CH1;", "b.wfm"},
};

class PullwaveLine : public testing::TestWithParam<PullLine> {};

TEST_P(PullwaveLine, FetchesIntoTheNamedFile) {
  const PullLine& c = GetParam();
  TempDir memories;
  memories.write("ref3.wfm", SHORT_WAVEFORM);
  SimProcess sim({"--samples", "16", "--ref3", memories.file("ref3.wfm")});
  TransferSession session(sim, SETTINGS_9600);
  RunResult pull = session.run("pullwave", c.args);
  ASSERT_EQ(pull.status, 0) << pull.err;
  EXPECT_EQ(pull.out, pull_heading());
  ASSERT_TRUE(sim.wait_received(c.query));
  EXPECT_EQ(sim.received(), std::string(HANDSHAKE) + c.query);
  std::string preamble = std::string(c.query).substr(6);  // the location and ";"
  preamble.pop_back();
  EXPECT_EQ(session.dir().read(c.output).substr(0, 5 + preamble.size() + 1), "CURV " + preamble + ":");
  EXPECT_FALSE(session.dir().exists("a.wfm"));
}

INSTANTIATE_TEST_SUITE_P(CommandLine, PullwaveLine, testing::ValuesIn(PULL_LINES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PushwaveLine, LocationAloneIsAlsoTheFile) {
  SimProcess sim;
  TransferSession session(sim, SETTINGS_9600);
  session.dir().write("REF2.wfm", SHORT_WAVEFORM);
  RunResult push = session.run("pushwave", {"REF2"});
  ASSERT_EQ(push.status, 0) << push.err;
  const std::string store = "CURV REF2" + curve_data(SHORT_WAVEFORM);
  ASSERT_TRUE(sim.wait_received(store));
  EXPECT_EQ(sim.received(), HANDSHAKE + store);
}

TEST(PushwaveLine, SendsOnlyTheFirstFileAPatternFinds) {
  SimProcess sim;
  TransferSession session(sim, SETTINGS_9600);
  const std::string other = "CURV CH2:01010D48020000048081820000;";
  session.dir().write("a.wfm", SHORT_WAVEFORM);
  session.dir().write("b.wfm", other);
  RunResult push = session.run("pushwave", {"REF1", "*.wfm"});
  ASSERT_EQ(push.status, 0) << push.err;
  ASSERT_TRUE(sim.wait_received(";;CURV REF1:"));
  RunResult back = session.run("pullwave", {"REF1", "back"});  // the store has ended once this is answered
  ASSERT_EQ(back.status, 0) << back.err;
  const std::string stored = session.dir().read("back.wfm");
  EXPECT_TRUE(stored == "CURV REF1" + curve_data(SHORT_WAVEFORM) || stored == "CURV REF1" + curve_data(other))
      << stored;
  EXPECT_EQ(sim.received(), HANDSHAKE + stored + HANDSHAKE + "CURV? REF1;") << "one store";
}

// Refused by the driver: the message, the usage line where the error has
// one (on the standard output in these tools), and a silent instrument.
struct RefusedLine {
  const char* name;
  const char* program;
  std::vector<std::string> args;
  int status;
  const char* err;
  bool usage;
};
void PrintTo(const RefusedLine& c, std::ostream* os) { *os << c.name; }

const std::vector<RefusedLine> REFUSED_LINES = {
    {"PullNoArguments", "pullwave", {}, 226, "Missing input file\n", true},
    {"PullUnknownOptionLetter", "pullwave", {"-D", "CH1", "x"}, 222, "Invalid option: -D\n", true},
    {"PullNoSuchLocation", "pullwave", {"CH3", "x"}, 221, "Invalid waveform location: CH3\n", true},
    {"PushIntoAChannel", "pushwave", {"CH1", "short"}, 221, "Invalid waveform location: CH1\n", true},
    {"PushTooManyFiles", "pushwave", {"REF1", "short", "short"}, 224, "Too many parameters\n", true},
    {"PushNoSuchFile",
     "pushwave",
     {"REF1", "missing"},
     239,
     "Cannot open input file: missing.wfm: No such file or directory\n",
     false},
};

class TransferLineRefused : public testing::TestWithParam<RefusedLine> {};

TEST_P(TransferLineRefused, BeforeTheInstrumentHearsAnything) {
  const RefusedLine& c = GetParam();
  SimProcess sim;
  TransferSession session(sim, SETTINGS_9600);
  session.dir().write("short.wfm", SHORT_WAVEFORM);
  RunResult run = session.run(c.program, c.args);
  EXPECT_EQ(run.status, c.status);
  const bool pull = std::string(c.program) == "pullwave";
  std::string out = pull ? pull_heading() : push_heading();
  if (c.usage) out += pull ? PULL_USAGE : PUSH_USAGE;
  EXPECT_EQ(run.out, out);
  EXPECT_EQ(run.err, c.err);
  EXPECT_EQ(sim.received(), "");
}

INSTANTIATE_TEST_SUITE_P(CommandLine, TransferLineRefused, testing::ValuesIn(REFUSED_LINES),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
