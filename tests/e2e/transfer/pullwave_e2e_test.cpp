// pullwave against the simulated instrument: fetches, the baud search, the
// instrument's faults and the settings that stop a run before it starts.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "tests/support/curve_check.h"
#include "tests/support/transfer_session.h"

namespace {

constexpr int SIM_SAMPLES = 1024;  // q57sim's live curves
constexpr const char* FIXED_9600 = "PULLWAVE=COM1,9600\r\n";
constexpr int GRID_HEADER_LINES = 12;  // a channel table: 11 settings lines and the headings

std::string example_waveform() { return std::string(Q57_SOURCE_DIR) + "/examples/sine_ch1.wfm"; }

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line + "\n");
  return lines;
}

TEST(PullwaveRun, FetchesChannel1AndGridwaveTablesEverySample) {
  SimProcess sim;
  TransferSession session(sim, FIXED_9600);
  RunResult pull = session.run("pullwave", {"CH1", "trace"});
  ASSERT_EQ(pull.status, 0) << pull.err;
  EXPECT_EQ(pull.out, pull_heading());
  EXPECT_EQ(pull.err, "");
  ASSERT_TRUE(sim.wait_received("CURV? CH1;"));
  EXPECT_EQ(sim.received(), std::string(HANDSHAKE) + "CURV? CH1;");

  // The reply as it came, in trace.wfm (the default extension), no line end.
  std::string wfm = session.dir().read("trace.wfm");
  ParsedCurve curve;
  std::string why;
  ASSERT_TRUE(parse_curve_message(wfm, curve, why)) << why << ": " << wfm.substr(0, 80);
  EXPECT_EQ(curve.preamble, "CURV CH1");
  EXPECT_EQ(curve.count, SIM_SAMPLES);
  EXPECT_EQ(curve.rest, ";");
  EXPECT_EQ(wfm.size(), 2076u);

  RunResult grid = session.run("gridwave", {"trace"});
  ASSERT_EQ(grid.status, 0) << grid.err;
  EXPECT_EQ(grid.err, "");
  std::vector<std::string> table = lines_of(session.dir().read("trace.txt"));
  ASSERT_EQ(table.size(), static_cast<std::size_t>(GRID_HEADER_LINES + SIM_SAMPLES));
  EXPECT_EQ(table[0], "Channel:\tCH1\t\r\n");
  EXPECT_EQ(table[10], "Byte Count:\t1024\t\r\n");
  EXPECT_EQ(table[11], "SAMPLE #\tVALUE\tTIME\tVOLTS\r\n");
  for (int i = 0; i < SIM_SAMPLES; ++i) {
    const std::string& row = table[static_cast<std::size_t>(GRID_HEADER_LINES + i)];
    std::array<char, 16> head;
    std::snprintf(head.data(), head.size(), "%4d\t%4d\t", i + 1, curve.samples[static_cast<std::size_t>(i)]);
    ASSERT_EQ(row.substr(0, 10), head.data()) << "row " << i + 1;
    // time and volts: two fixed-point numbers of 12 characters
    ASSERT_EQ(row.size(), 10u + 12 + 1 + 12 + 2) << row;
    EXPECT_EQ(row.substr(22, 1), "\t") << row;
    EXPECT_EQ(row.substr(35), "\r\n") << row;
  }
}

// Both AUTO searches: the rate on a fixed port, and port and rate when
// there is no settings file. The instrument hears a handshake per rate tried.
// The instrument runs at 2400 baud, the second rate tried.
struct SearchCase {
  const char* name;
  const char* settings;  // nullptr: no settings file
};
void PrintTo(const SearchCase& c, std::ostream* os) { *os << c.name; }

constexpr std::array<SearchCase, 2> SEARCH_CASES = {{
    {"RateOnFixedPort", "PULLWAVE=COM1,AUTO\r\n"},
    {"PortAndRateWithoutSettingsFile", nullptr},
}};

class PullwaveSearch : public testing::TestWithParam<SearchCase> {};

TEST_P(PullwaveSearch, FindsTheInstrumentsRate) {
  const SearchCase& c = GetParam();
  SimProcess sim({"--baud", "2400"});
  TransferSession session(sim, c.settings);
  RunResult pull = session.run("pullwave", {"CH2", "wave.wfm"});
  ASSERT_EQ(pull.status, 0) << pull.err;
  EXPECT_EQ(pull.out, pull_heading());
  EXPECT_EQ(pull.err, "");
  ParsedCurve curve;
  std::string why;
  ASSERT_TRUE(parse_curve_message(session.dir().read("wave.wfm"), curve, why)) << why;
  EXPECT_EQ(curve.preamble, "CURV CH2");
  EXPECT_EQ(curve.count, SIM_SAMPLES);
  ASSERT_TRUE(sim.wait_received("CURV? CH2;"));
  EXPECT_EQ(sim.received(), std::string(HANDSHAKE) + HANDSHAKE + "CURV? CH2;") << "9600, then 2400 baud";
}

INSTANTIATE_TEST_SUITE_P(Auto, PullwaveSearch, testing::ValuesIn(SEARCH_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// Runs that fail: what is printed, the exit status, what the instrument
// heard, and no output file.
struct FailureCase {
  const char* name;
  std::vector<std::string> sim_options;
  const char* settings;
  std::vector<std::string> args;  // the output file is always t.wfm
  int status;
  std::string out;  // after the banner and the version line
  std::string err;
  std::string sent;            // every byte the instrument received
  std::string diagnosis = "";  // the lines after the message; DEVICE stands for COM1's device
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

const std::string SENT_CH1 = std::string(HANDSHAKE) + "CURV? CH1;";

const std::vector<FailureCase> FAILURE_CASES = {
    // At the wrong rate every answer is garbage: invalid characters only.
    // The handshake reply is then empty but invalid, which a fixed port
    // takes as connected; the query's answer is empty as well.
    {"WrongFixedBaud",
     {"--baud", "2400"},
     FIXED_9600,
     {"CH1", "t"},
     202,
     "",
     "Garbled data; check baud rates\n",
     SENT_CH1},
    {"WrongFixedBaudWarnsTwice",
     {"--baud", "2400"},
     FIXED_9600,
     {"-d", "CH1", "t"},
     202,
     std::string(PULL_WARNING) + PULL_WARNING,
     "Garbled data; check baud rates\n",
     SENT_CH1},
    {"EmptyMemory",
     {},
     FIXED_9600,
     {"REF1", "t"},
     200,
     "",
     "Scope error: STA ERR 2,REF1 EMPTY;\n",
     std::string(HANDSHAKE) + "CURV? REF1;"},
    {"ErrorReply",
     {"--error-reply"},
     FIXED_9600,
     {"CH1", "t"},
     200,
     "",
     "Scope error: STA ERR 7,NO ACQUISITION;\n",
     SENT_CH1},
    {"SilentToTheQuery",
     {"--silent-query"},
     FIXED_9600,
     {"CH1", "t"},
     201,
     "",
     "Incomplete reply from instrument\n",
     SENT_CH1},
    // The answer breaks off: after the idle passes the reply lacks its ";".
    {"ReplyCutShort",
     {"--cut-after", "100"},
     FIXED_9600,
     {"CH1", "t"},
     201,
     "",
     "Incomplete reply from instrument\n",
     SENT_CH1},
    {"ReplyCutShortWithRejectedCharacters",
     {"--cut-after", "100", "--lowercase"},
     FIXED_9600,
     {"-d", "CH1", "t"},
     201,
     PULL_WARNING,
     "Incomplete reply from instrument\n",
     SENT_CH1},
    // The instrument leaves the line in the middle of its answer. That the
    // status is not 201 shows the run ended on the loss, not on the idle
    // passes that would have followed.
    {"InstrumentVanishesMidReply",
     {"--vanish-after", "100"},
     FIXED_9600,
     {"CH1", "t"},
     206,
     "",
     "Connection to instrument lost\n",
     SENT_CH1},
    {"InstrumentVanishesAfterTheFirstCharacter",
     {"--vanish-after", "1"},
     FIXED_9600,
     {"REF2", "t"},
     206,
     "",
     "Connection to instrument lost\n",
     std::string(HANDSHAKE) + "CURV? REF2;"},
    {"MuteOnFixedPort",
     {"--mute"},
     FIXED_9600,
     {"CH1", "t"},
     203,
     "",
     "No response from instrument\n",
     HANDSHAKE,
     "COM1 DEVICE: no answer at 9600 baud\n"},
    {"MuteWhileSearchingPorts",
     {"--mute"},
     "PULLWAVE=AUTO,9600\r\n",
     {"CH1", "t"},
     205,
     "",
     "Can't find instrument\n",
     HANDSHAKE,
     "COM1 DEVICE: no answer at 9600 baud\n"
     "COM2: no device (set UTILCOM2, or a UTILCOM2= line in the settings file)\n"
     "COM3: no device (set UTILCOM3, or a UTILCOM3= line in the settings file)\n"
     "COM4: no device (set UTILCOM4, or a UTILCOM4= line in the settings file)\n"},
    {"BusyInsteadOfReady",
     {"--no-ready"},
     FIXED_9600,
     {"CH1", "t"},
     202,
     "",
     "Garbled data; check baud rates\n",
     HANDSHAKE,
     "COM1 DEVICE: garbled reply at 9600 baud (check the baud rate)\n"},
    {"PortNotPresent",
     {},
     "PULLWAVE=COM3,9600\r\n",
     {"CH1", "t"},
     1,
     "Comm port specified in setup environment variable \"PULLWAVE\": COM3 not available\n",
     "",
     "",
     "COM3: no device (set UTILCOM3, or a UTILCOM3= line in the settings file)\n"},
    {"BaudNotInTable",
     {},
     "PULLWAVE=COM1,4800\r\n",
     {"CH1", "t"},
     199,
     "",
     "Missing or illegal plotter setup; Run setup utility. PULLWAVE: baud rate 4800 is not AUTO, 300, 1200, 2400 or "
     "9600\n",
     ""},
};

class PullwaveFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(PullwaveFailure, EndsWithItsStatusAndNoFile) {
  const FailureCase& c = GetParam();
  SimProcess sim(c.sim_options);
  TransferSession session(sim, c.settings);
  RunResult pull = session.run("pullwave", c.args);
  EXPECT_EQ(pull.status, c.status);
  EXPECT_EQ(pull.out, pull_heading() + c.out);
  EXPECT_EQ(pull.err, c.err + with_device(c.diagnosis, sim.far_end()));
  EXPECT_FALSE(session.dir().exists("t.wfm"));
  auto entries = std::filesystem::directory_iterator(session.dir().path());
  EXPECT_EQ(std::distance(begin(entries), end(entries)), 1) << "the settings file alone";
  if (!c.sent.empty()) {
    EXPECT_TRUE(sim.wait_received(c.sent));
  }
  EXPECT_EQ(sim.received(), c.sent);
}

INSTANTIATE_TEST_SUITE_P(Failures, PullwaveFailure, testing::ValuesIn(FAILURE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// Characters that the link's filter takes out: the file holds the clean
// reply either way; -d decides whether the user hears of it.
struct FilterCase {
  const char* name;
  std::vector<std::string> sim_options;
  const char* option;  // "" for none
  int warnings;
};
void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.name; }

const std::vector<FilterCase> FILTER_CASES = {
    {"LowerCaseWithD", {"--lowercase"}, "-d", 1},
    {"LowerCaseWithoutD", {"--lowercase"}, "", 0},
    {"HighBitWithD", {"--highbit"}, "-d", 1},
    {"LowerCaseInReadyWithD", {"--lowercase-ready"}, "-d", 1},
    {"LowerCaseInReadyWithoutD", {"--lowercase-ready"}, "", 0},
    {"LowerCaseEverywhereWithD", {"--lowercase", "--lowercase-ready"}, "-d", 2},
    {"LineEndsAndNulsAreNotInvalid", {"--crlf", "--nul"}, "-d", 0},
};

class PullwaveFilter : public testing::TestWithParam<FilterCase> {};

TEST_P(PullwaveFilter, WritesTheCleanReply) {
  const FilterCase& c = GetParam();
  std::vector<std::string> sim_options = c.sim_options;
  sim_options.insert(sim_options.end(), {"--ref3", example_waveform()});
  SimProcess sim(sim_options);
  TransferSession session(sim, FIXED_9600);
  std::vector<std::string> args;
  if (*c.option) args.push_back(c.option);
  args.insert(args.end(), {"REF3", "x.wfm"});
  RunResult pull = session.run("pullwave", args);
  EXPECT_EQ(pull.status, 0) << pull.err;
  std::string warnings;
  for (int i = 0; i < c.warnings; ++i) warnings += PULL_WARNING;
  EXPECT_EQ(pull.out, pull_heading() + warnings);
  EXPECT_EQ(pull.err, "");
  std::string expected = "CURV REF3" + curve_data(read_file_bytes(example_waveform()));
  EXPECT_EQ(session.dir().read("x.wfm"), expected);
  EXPECT_EQ(expected.size(), 2077u) << "the longest reply there is";
}

INSTANTIATE_TEST_SUITE_P(Filter, PullwaveFilter, testing::ValuesIn(FILTER_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
