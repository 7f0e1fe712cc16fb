// gridwave's sigrok sessions as their users read them: the built program run
// in a temporary directory, each session opened by sigrok-cli (--show and
// -O csv) and by Python's zipfile (session_read_back.py), and every value
// compared with the volts column of the text table of the same waveform.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/gridwave_output.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

// Debian's interpreter and sigrok-cli; the first python3 on a PATH may be
// another.
const std::string PYTHON = "/usr/bin/python3";
const std::string SIGROK_CLI = "/usr/bin/sigrok-cli";
const std::string READ_BACK = std::string(Q57_SOURCE_DIR) + "/tests/e2e/convert/session_read_back.py";

bool as_number(const std::string& text, double& value) {
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return !text.empty() && end == text.c_str() + text.size();
}

// The waveform with its time per division index (settings byte 3, bits 0
// to 4) set to time_div; the XY bit and the other flags stay.
std::string with_time_base(std::string wfm, int time_div) {
  const std::size_t byte3 = wfm.find(':') + 1 + 2 * 2;
  const int old = std::stoi(wfm.substr(byte3, 2), nullptr, 16);
  const int changed = (old & 0xE0) | time_div;
  constexpr const char* DIGITS = "0123456789ABCDEF";
  wfm[byte3] = DIGITS[changed >> 4];
  wfm[byte3 + 1] = DIGITS[changed & 0xF];
  return wfm;
}

// The table's volts, one list per session channel: a YT table's volts
// column; an XY table's X volts and Y volts columns.
std::vector<std::vector<double>> table_volts(const std::string& table, bool xy) {
  std::vector<std::vector<double>> channels(xy ? 2 : 1);
  for (const std::string& line : split(table, '\n')) {
    if (line.empty()) continue;
    Fields row = split(line.substr(0, line.find('\r')), '\t');
    EXPECT_EQ(row.size(), xy ? 5u : 4u) << line;
    if (row.size() < 4) continue;
    for (std::size_t c = 0; c < channels.size(); ++c) {
      double v = 0;
      EXPECT_TRUE(as_number(row[xy ? 2 + c : 3].substr(row[xy ? 2 + c : 3].find_first_not_of(' ')), v)) << line;
      channels[c].push_back(v);
    }
  }
  return channels;
}

// What Python's zipfile found.
struct ZipReading {
  std::string entries;
  std::string version;
  std::string samplerate;
  Fields names;
  std::vector<std::vector<double>> channels;
};

ZipReading read_with_zipfile(const std::string& path) {
  RunResult run = run_program({PYTHON, READ_BACK, path});
  EXPECT_EQ(run.status, 0) << run.err;
  ZipReading found;
  for (const std::string& line : split(run.out, '\n')) {
    const std::size_t blank = line.find(' ');
    const std::string key = line.substr(0, blank), rest = blank == std::string::npos ? "" : line.substr(blank + 1);
    if (key == "entries") found.entries = rest;
    if (key == "version") found.version = rest;
    if (key == "samplerate") found.samplerate = rest;
    if (key != "channel") continue;
    Fields words = split(rest, ' ');
    EXPECT_EQ(words.size(), 3u) << line;
    if (words.size() != 3) continue;
    found.names.push_back(words[0]);
    std::vector<double> values;
    for (const std::string& text : words[2].empty() ? Fields{} : split(words[2], '|')) {
      double v = 0;
      EXPECT_TRUE(as_number(text, v)) << text;
      values.push_back(v);
    }
    EXPECT_EQ(std::to_string(values.size()), words[1]);
    found.channels.push_back(values);
  }
  return found;
}

// What sigrok-cli --show says of a session.
struct Shown {
  std::string samplerate;
  Fields names;
  std::string count;
};

Shown show_with_sigrok(const std::string& path) {
  RunResult run = run_program({SIGROK_CLI, "-i", path, "--show"});
  EXPECT_EQ(run.status, 0) << run.err;
  Shown shown;
  for (const std::string& line : split(run.out, '\n')) {
    if (line.rfind("Samplerate: ", 0) == 0) shown.samplerate = line.substr(12);
    if (line.rfind("Analog sample count: ", 0) == 0) shown.count = line.substr(21);
    if (line.rfind("- ", 0) == 0 && line.size() > 10 && line.substr(line.size() - 8) == ": analog")
      shown.names.push_back(line.substr(2, line.size() - 10));
  }
  return shown;
}

// The rows of sigrok-cli's CSV: the lines of channels.size() numbers, its
// comments and unit headings left out; one list per channel.
std::vector<std::vector<double>> csv_with_sigrok(const std::string& path, std::size_t channels) {
  RunResult run = run_program({SIGROK_CLI, "-i", path, "-O", "csv"});
  EXPECT_EQ(run.status, 0) << run.err;
  std::vector<std::vector<double>> values(channels);
  for (const std::string& line : split(run.out, '\n')) {
    Fields row = split(line, ',');
    std::vector<double> numbers;
    for (const std::string& field : row) {
      double v = 0;
      if (as_number(field, v)) numbers.push_back(v);
    }
    if (numbers.size() != row.size() || numbers.size() != channels) continue;
    for (std::size_t c = 0; c < channels; ++c) values[c].push_back(numbers[c]);
  }
  return values;
}

// Empty when Debian's python3 and sigrok-cli are there; else what is missing.
std::string readers_missing() {
  for (const std::string& program : {PYTHON, SIGROK_CLI})
    if (!std::filesystem::exists(program)) return program + " is not installed (scripts/install-deps.sh installs it)";
  return "";
}

// The table writes volts with 8 decimals; a float holds 24 bits of them;
// sigrok-cli's CSV prints 6 significant digits.
constexpr double TABLE_ROUNDING = 0.5e-8;
constexpr double FLOAT_ROUNDING = 1.0 / (1 << 24);
constexpr double SIGROK_CSV_ROUNDING = 0.5e-5;

void expect_volts(const std::vector<double>& found, const std::vector<double>& table, double relative,
                  const std::string& what) {
  ASSERT_EQ(found.size(), table.size()) << what;
  for (std::size_t i = 0; i < table.size(); ++i)
    EXPECT_LE(std::fabs(found[i] - table[i]), std::fabs(table[i]) * relative + TABLE_ROUNDING)
        << what << " sample " << i + 1 << ": " << found[i] << " against the table's " << table[i];
}

struct SessionCase {
  const char* waveform;  // in examples/
  int time_div;          // -1: the waveform's own
  const char* rate;
  Fields names;
};

const std::array<SessionCase, 7> SESSION_CASES = {{
    {"sine_ch1", 0, "1024000000", {"CH1"}},
    {"sine_ch1", 20, "256", {"CH1"}},
    {"ref1_from_ch1", 0, "1024000000", {"REF1"}},
    {"ref1_from_ch1", 20, "256", {"REF1"}},
    {"lissajous_xy", 0, "1024000000", {"X_CH1", "Y_CH2"}},
    {"lissajous_xy", 20, "256", {"X_CH1", "Y_CH2"}},
    {"square_ch2", -1, "102400", {"CH2"}},
}};

void PrintTo(const SessionCase& c, std::ostream* os) { *os << "gridwave -s " << c.waveform << " at " << c.rate; }

// Cases that need sigrok-cli and Python to read the sessions back.
template <class Case>
class ReadBack : public testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    if (!readers_missing().empty()) GTEST_SKIP() << readers_missing();
  }
};

class SessionReadBack : public ReadBack<SessionCase> {};

TEST_P(SessionReadBack, GivesTheRateTheNamesAndTheTablesVolts) {
  const SessionCase& c = GetParam();
  const bool xy = c.names.size() == 2;
  TempDir dir;
  RunOptions here;
  here.cwd = dir.path();
  const std::string wfm = example_file(c.waveform);
  dir.write("in.wfm", c.time_div < 0 ? wfm : with_time_base(wfm, c.time_div));
  RunResult session = run_program({gridwave(), "-s", "in"}, here);
  ASSERT_EQ(session.status, 0) << session.err;
  EXPECT_EQ(session.err, "");
  ASSERT_EQ(run_program({gridwave(), "-h", "in", "table.txt"}, here).status, 0);
  const std::vector<std::vector<double>> table = table_volts(dir.read("table.txt"), xy);
  ASSERT_FALSE(table[0].empty());

  const ZipReading zip = read_with_zipfile(dir.file("in.sr"));
  EXPECT_EQ(zip.entries, xy ? "version|metadata|analog-1-1-1|analog-1-2-1" : "version|metadata|analog-1-1-1");
  EXPECT_EQ(zip.version, "2");
  EXPECT_EQ(zip.samplerate, c.rate);
  EXPECT_EQ(zip.names, c.names);
  ASSERT_EQ(zip.channels.size(), c.names.size());
  for (std::size_t ch = 0; ch < c.names.size(); ++ch)
    expect_volts(zip.channels[ch], table[ch], FLOAT_ROUNDING, "zipfile " + c.names[ch]);

  const Shown shown = show_with_sigrok(dir.file("in.sr"));
  EXPECT_EQ(shown.samplerate, c.rate);
  EXPECT_EQ(shown.names, c.names);
  EXPECT_EQ(shown.count, std::to_string(table[0].size()));
  const std::vector<std::vector<double>> csv = csv_with_sigrok(dir.file("in.sr"), c.names.size());
  for (std::size_t ch = 0; ch < c.names.size(); ++ch)
    expect_volts(csv[ch], table[ch], SIGROK_CSV_ROUNDING, "sigrok-cli " + c.names[ch]);
}

INSTANTIATE_TEST_SUITE_P(Examples, SessionReadBack, testing::ValuesIn(SESSION_CASES),
                         [](const auto& info) { return std::string(info.param.waveform) + "_" + info.param.rate; });

// A directory holding the four examples, and gridwave run in it.
class SessionFiles : public testing::Test {
 protected:
  void SetUp() override {
    here_.cwd = dir_.path();
    for (const char* w : EXAMPLES) dir_.write(std::string(w) + ".wfm", example_file(w));
  }
  std::vector<std::string> listing(const std::string& sub = "") const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.file(sub)))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  static constexpr std::array<const char*, 4> EXAMPLES = {"lissajous_xy", "ref1_from_ch1", "sine_ch1", "square_ch2"};
  TempDir dir_;
  RunOptions here_;
};

// Every time base from 0.5 s per division on gives no whole rate: the run
// ends with its own status and message, and the old file stays.
TEST_F(SessionFiles, ASlowTimeBaseIsRefusedAndTheOldFileStays) {
  struct Slow {
    int time_div;
    const char* detail;
  };
  for (const Slow& slow : {Slow{21, "0.5s per division is 102.4 samples a second"},
                           Slow{26, "20s per division is 2.56 samples a second"}}) {
    dir_.write("slow.wfm", with_time_base(example_file("sine_ch1"), slow.time_div));
    dir_.write("old.sr", "the old session");
    RunResult run = run_program({gridwave(), "slow", "old.sr"}, here_);
    EXPECT_EQ(run.status, 234);
    EXPECT_EQ(run.err, "No whole sample rate for a session: " + std::string(slow.detail) + "; -c writes a CSV\n");
    EXPECT_EQ(dir_.read("old.sr"), "the old session");
    EXPECT_EQ(listing(), (std::vector<std::string>{"lissajous_xy.wfm", "old.sr", "ref1_from_ch1.wfm", "sine_ch1.wfm",
                                                   "slow.wfm", "square_ch2.wfm"}));
  }
}

// -as: a session for each match, named after it, each the one -s writes
// of that file alone.
TEST_F(SessionFiles, EveryMatchOfAllGetsASessionOfItsOwn) {
  if (!readers_missing().empty()) GTEST_SKIP() << readers_missing();
  std::filesystem::create_directory(dir_.file("sessions"));
  RunResult run = run_program({gridwave(), "-as", "*.wfm", "sessions/"}, here_);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(listing("sessions"),
            (std::vector<std::string>{"lissajous_xy.sr", "ref1_from_ch1.sr", "sine_ch1.sr", "square_ch2.sr"}));
  const std::array<Fields, 4> names = {{{"X_CH1", "Y_CH2"}, {"REF1"}, {"CH1"}, {"CH2"}}};
  for (std::size_t i = 0; i < EXAMPLES.size(); ++i) {
    const std::string w = EXAMPLES[i];
    ASSERT_EQ(run_program({gridwave(), "-s", w, "alone.sr"}, here_).status, 0) << w;
    EXPECT_EQ(dir_.read("sessions/" + w + ".sr"), dir_.read("alone.sr")) << w;
    EXPECT_EQ(show_with_sigrok(dir_.file("sessions/" + w + ".sr")).names, names[i]) << w;
  }
}

// The waveform as taken on channel 2: the preamble's CH1 made CH2 and
// channel 1's volts per division (settings byte 1) given to channel 2.
std::string as_channel_2(std::string wfm) {
  const std::size_t colon = wfm.find(':');
  wfm.replace(colon - 3, 3, "CH2");
  wfm.replace(colon + 1 + 2, 2, wfm.substr(colon + 1, 2));
  return wfm;
}

struct TwoChannelCase {
  const char* label;
  std::string first, second;  // the waveforms' texts
  const char* rate;
  Fields names;
};

void PrintTo(const TwoChannelCase& c, std::ostream* os) { *os << c.label; }

std::vector<TwoChannelCase> two_channel_cases() {
  return {
      {"sine_on_both", example_file("sine_ch1"), as_channel_2(example_file("sine_ch1")), "51200", {"CH1", "CH2"}},
      {"square_and_ref",
       example_file("square_ch2"),
       with_time_base(example_file("ref1_from_ch1"), 12),
       "102400",
       {"CH2", "REF1"}},
  };
}

class TwoChannelSession : public ReadBack<TwoChannelCase> {};

// gridwave -s A B OUT and gridwave A B OUT.sr: one session, a channel a
// file, in order; sigrok-cli reads both channels, each with the volts of
// its file's own table.
TEST_P(TwoChannelSession, HoldsBothFilesVoltsAsSigrokCliReadsThem) {
  const TwoChannelCase& c = GetParam();
  TempDir dir;
  RunOptions here;
  here.cwd = dir.path();
  dir.write("first.wfm", c.first);
  dir.write("second.wfm", c.second);
  std::vector<std::vector<double>> tables;
  for (const char* name : {"first", "second"}) {
    ASSERT_EQ(run_program({gridwave(), "-h", name, "table.txt"}, here).status, 0) << name;
    tables.push_back(table_volts(dir.read("table.txt"), false)[0]);
  }
  ASSERT_EQ(tables[0].size(), tables[1].size());
  for (const Fields& args :
       {Fields{gridwave(), "-s", "first", "second", "both"}, Fields{gridwave(), "first.wfm", "second", "both.sr"}}) {
    std::filesystem::remove(dir.file("both.sr"));
    RunResult session = run_program(args, here);
    ASSERT_EQ(session.status, 0) << session.err;
    EXPECT_EQ(session.err, "");

    const Shown shown = show_with_sigrok(dir.file("both.sr"));
    EXPECT_EQ(shown.samplerate, c.rate);
    EXPECT_EQ(shown.names, c.names);
    EXPECT_EQ(shown.count, std::to_string(tables[0].size()));
    const std::vector<std::vector<double>> csv = csv_with_sigrok(dir.file("both.sr"), 2);
    for (std::size_t ch = 0; ch < 2; ++ch)
      expect_volts(csv[ch], tables[ch], SIGROK_CSV_ROUNDING, "sigrok-cli " + c.names[ch]);
    const ZipReading zip = read_with_zipfile(dir.file("both.sr"));
    EXPECT_EQ(zip.entries, "version|metadata|analog-1-1-1|analog-1-2-1");
    ASSERT_EQ(zip.channels.size(), 2u);
    for (std::size_t ch = 0; ch < 2; ++ch)
      expect_volts(zip.channels[ch], tables[ch], FLOAT_ROUNDING, "zipfile " + c.names[ch]);
  }
}

INSTANTIATE_TEST_SUITE_P(Examples, TwoChannelSession, testing::ValuesIn(two_channel_cases()),
                         [](const auto& info) { return std::string(info.param.label); });

// Files of differing rates or lengths: status 233, both files named, the old
// session kept and no other file made.
TEST_F(SessionFiles, WaveformsOfAnotherRateOrLengthAreRefusedByName) {
  struct Mismatch {
    Fields inputs;
    const char* detail;
  };
  dir_.write("square_1ms.wfm", with_time_base(example_file("square_ch2"), 13));
  for (const Mismatch& m : {Mismatch{{"sine_ch1", "square_ch2"},
                                     "sine_ch1.wfm is at 1ms per division, square_ch2.wfm at 0.5ms per division"},
                            Mismatch{{"sine_ch1", "sine_ch1", "square_1ms"},
                                     "sine_ch1.wfm has 1024 samples a channel, square_1ms.wfm 512"}}) {
    dir_.write("old.sr", "the old session");
    Fields args = {gridwave(), "-s"};
    args.insert(args.end(), m.inputs.begin(), m.inputs.end());
    args.push_back("old");
    RunResult run = run_program(args, here_);
    EXPECT_EQ(run.status, 233);
    EXPECT_EQ(run.err, "Waveforms differ for one session: " + std::string(m.detail) + "\n");
    EXPECT_EQ(dir_.read("old.sr"), "the old session");
    EXPECT_EQ(listing(), (std::vector<std::string>{"lissajous_xy.wfm", "old.sr", "ref1_from_ch1.wfm", "sine_ch1.wfm",
                                                   "square_1ms.wfm", "square_ch2.wfm"}));
  }
}

}  // namespace
