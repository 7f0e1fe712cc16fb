// Settings no fixed front panel has, set on q57sim's command line, fetched
// by pullwave and tabled by gridwave: the table shows each setting asked
// for, and the volts the shape asked for at the volts per division asked.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "tests/support/transfer_session.h"

namespace {

constexpr const char* FIXED_9600 = "PULLWAVE=COM1,9600\r\n";
constexpr int SAMPLES = 200;
constexpr int GRID_HEADER_LINES = 12;  // a channel table: 11 settings lines and the headings
constexpr double CODES_PER_DIV = 25.6;
constexpr double NOISE_CODES = 1.0;  // each sample a code more or less
constexpr double SAMPLES_PER_DIV = 51.2;

enum class Expect { TwoLevels, Between };

struct PanelCase {
  const char* name;
  std::vector<std::string> sim_options;
  const char* location;
  double volts_div;
  double seconds_div;
  double divisions;  // the shape's peak either side of the centre
  Expect shape;
  std::vector<std::string> table_lines;  // the named settings' lines
};
void PrintTo(const PanelCase& c, std::ostream* os) { *os << c.name; }

std::string number_line(const char* label, double value) {
  std::array<char, 64> line;
  std::snprintf(line.data(), line.size(), "%s\t%12.8f\t\r", label, value);
  return line.data();
}

// The table's lines of the settings it names, in its order from the
// coupling to the acquisition mode.
std::vector<std::string> named_lines(const std::array<const char*, 7>& names) {
  static const char* const LABELS[] = {
      "Coupling Y:", "Invert Y:", "Trig Mode:", "Trig Src:", "Trig Slope:", "Trig Pos:", "Acq Mode:"};
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < names.size(); ++i) lines.push_back(std::string(LABELS[i]) + "\t" + names[i] + "\t\r");
  return lines;
}

const PanelCase PANEL_CASES[] = {
    {"SquareOnCh2At0_2VAnd0_2us",
     {"--ch2-volts", "0.2V", "--time-div", "0.2us"},
     "CH2",
     0.2,
     2e-7,
     51 / CODES_PER_DIV,
     Expect::TwoLevels,
     named_lines({"DC", "OFF", "NORM", "CH2", "+", "MID", "NORM"})},
    {"TriangleOnCh1At50VAnd5sWithEveryOtherSetting",
     {"--ch1-volts=50", "--ch1-shape", "triangle", "--ch1-coupling", "AC", "--ch1-invert", "ON", "--time-div", "5s",
      "--trigger-mode", "SSEQ", "--trigger-source", "EXT", "--trigger-slope", "-", "--trigger-position", "PRE",
      "--acquisition", "AVG"},
     "CH1",
     50.0,
     5.0,
     2.5,
     Expect::Between,
     named_lines({"AC", "ON", "SSEQ", "EXT", "-", "PRE", "AVG"})},
    {"SquareOnCh1At5mVAnd50ns",
     {"--ch1-volts", "5mV", "--ch1-shape", "square", "--time-div", "50ns"},
     "CH1",
     0.005,
     5e-8,
     51 / CODES_PER_DIV,
     Expect::TwoLevels,
     named_lines({"DC", "OFF", "NORM", "CH1", "+", "MID", "NORM"})},
};

class PanelFetch : public ::testing::TestWithParam<PanelCase> {};

TEST_P(PanelFetch, GridwaveTablesTheSettingsAndTheShape) {
  const PanelCase& c = GetParam();
  std::vector<std::string> options = c.sim_options;
  options.insert(options.end(), {"--samples", std::to_string(SAMPLES)});
  SimProcess sim(options);
  TransferSession session(sim, FIXED_9600);
  RunResult pull = session.run("pullwave", {c.location, "trace"});
  ASSERT_EQ(pull.status, 0) << pull.err;
  RunResult grid = session.run("gridwave", {"trace"});
  ASSERT_EQ(grid.status, 0) << grid.err;

  std::vector<std::string> table;
  std::istringstream in(session.dir().read("trace.txt"));
  for (std::string line; std::getline(in, line);) table.push_back(line);
  ASSERT_EQ(table.size(), static_cast<std::size_t>(GRID_HEADER_LINES + SAMPLES));
  EXPECT_EQ(table[0], "Channel:\t" + std::string(c.location) + "\t\r");
  EXPECT_EQ(table[1], number_line("Volt Div Y:", c.volts_div));
  EXPECT_EQ(table[4], number_line("Time Base:", c.seconds_div));
  // Coupling and invert follow the two numbers; the trigger and
  // acquisition lines, the time base.
  const std::size_t at[] = {2, 3, 5, 6, 7, 8, 9};
  for (std::size_t i = 0; i < c.table_lines.size(); ++i) EXPECT_EQ(table[at[i]], c.table_lines[i]);

  // Each row: number, code, time, volts.
  const double volts_code = c.volts_div / CODES_PER_DIV;
  const double peak = c.divisions * c.volts_div;
  const double slack = (NOISE_CODES + 0.5) * volts_code;
  double lowest = 1e9;
  double highest = -1e9;
  std::vector<double> times;
  int inside = 0;  // rows well between the peaks, which a triangle passes through
  for (int i = 0; i < SAMPLES; ++i) {
    const std::string& row = table[static_cast<std::size_t>(GRID_HEADER_LINES + i)];
    double time = 0.0;
    double volts = 0.0;
    int number = 0;
    int code = 0;
    ASSERT_EQ(std::sscanf(row.c_str(), "%d\t%d\t%lf\t%lf", &number, &code, &time, &volts), 4) << row;
    times.push_back(time);
    lowest = std::min(lowest, volts);
    highest = std::max(highest, volts);
    EXPECT_LE(std::abs(volts), peak + slack) << row;
    if (c.shape == Expect::TwoLevels) {
      EXPECT_NEAR(std::abs(volts), peak, slack) << row;
    }
    inside += std::abs(volts) < peak / 2;
  }
  EXPECT_NEAR(highest, peak, slack);
  EXPECT_NEAR(lowest, -peak, slack);
  if (c.shape == Expect::Between) {
    EXPECT_GT(inside, SAMPLES / 4);
  }
  // The time axis: one sample every time per division / 51.2, to the
  // table's eight decimals.
  const double span = (SAMPLES - 1) * c.seconds_div / SAMPLES_PER_DIV;
  EXPECT_NEAR(times.back() - times.front(), span, 2e-8);
}

INSTANTIATE_TEST_SUITE_P(Settings, PanelFetch, ::testing::ValuesIn(PANEL_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// A value the tables do not hold: q57sim does not start.
TEST(PanelFetch, SimulatorRefusesASettingNoTableHolds) {
  const std::vector<std::vector<std::string>> cases = {
      {"--ch1-volts", "0.3V"}, {"--time-div", "3ms"}, {"--trigger-source", "CH3"}, {"--ch2-shape", "saw"}};
  for (const auto& args : cases) {
    std::vector<std::string> argv = {sim_program_path()};
    argv.insert(argv.end(), args.begin(), args.end());
    RunResult run = run_program(argv);
    EXPECT_EQ(run.status, 2) << args[0];
    EXPECT_EQ(run.out, "") << args[0];
    EXPECT_NE(run.err.find("q57sim: "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(": " + args[1] + " (see q57sim --help)\n"), std::string::npos) << run.err;
  }
}

}  // namespace
