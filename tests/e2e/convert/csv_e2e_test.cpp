// gridwave's comma-separated files as users read them: the built program run
// in a temporary directory, its CSV read back with Python's csv module and
// with numpy (csv_read_back.py), every number compared with the text table
// of the same waveform.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/gridwave_output.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

// Debian's interpreter, which has numpy; the first python3 on a PATH may not.
const std::string PYTHON = "/usr/bin/python3";
const std::string READ_BACK = std::string(Q57_SOURCE_DIR) + "/tests/e2e/convert/csv_read_back.py";

const std::vector<std::string> YT_NAMES = {"sample", "value", "time", "volts"};
const std::vector<std::string> XY_NAMES = {"x_value", "y_value", "x_volts", "y_volts", "time"};

// The rows of a table written with -h, each field without its padding.
std::vector<Fields> table_rows(const std::string& table) {
  std::vector<Fields> rows;
  for (std::size_t start = 0, end; (end = table.find("\r\n", start)) != std::string::npos; start = end + 2) {
    Fields row = split(table.substr(start, end - start), '\t');
    for (std::string& field : row) field.erase(0, field.find_first_not_of(' '));
    rows.push_back(row);
  }
  return rows;
}

// What one reader made of the file.
struct Reading {
  Fields names;
  std::vector<Fields> rows;
};

struct ReadBack {
  Reading csv;
  Reading numpy;
};

ReadBack read_back(const std::string& path, bool heading) {
  std::vector<std::string> args = {PYTHON, READ_BACK, path};
  if (!heading) args.push_back("--no-heading");
  RunResult run = run_program(args);
  EXPECT_EQ(run.status, 0) << run.err;
  ReadBack found;
  for (const std::string& line : split(run.out, '\n')) {
    if (line.empty()) continue;
    Fields words = split(line, ' ');
    EXPECT_EQ(words.size(), 3u) << line;
    if (words.size() != 3) continue;
    Reading& reading = words[0] == "csv" ? found.csv : found.numpy;
    Fields values = words[2].empty() ? Fields{} : split(words[2], '|');
    if (words[1] == "names")
      reading.names = values;
    else
      reading.rows.push_back(values);
  }
  return found;
}

// Empty when the interpreter and numpy are there; else why they are not.
std::string python_missing() {
  static const std::string reason = [] {
    if (!std::filesystem::exists(PYTHON)) return PYTHON + " is not installed";
    RunResult run = run_program({PYTHON, "-c", "import numpy"});
    return run.status == 0 ? std::string() : "numpy is not installed for " + PYTHON + ": " + run.err;
  }();
  return reason;
}

// Sample numbers and raw codes: the first two columns of both forms.
bool is_count_column(std::size_t column) { return column < 2; }

// A time or volt value of the CSV as the text table writes it: 8 decimals,
// or with -e the exponent form with 6.
std::string as_table_writes(const std::string& field, bool exponent) {
  std::array<char, 64> text;
  std::snprintf(text.data(), text.size(), exponent ? "%e" : "%.8f", std::strtod(field.c_str(), nullptr));
  return text.data();
}

struct CsvCase {
  const char* waveform;  // in examples/
  bool xy;
  const char* exponent;  // "" or "e"
  bool heading;
};

constexpr std::array<CsvCase, 16> CSV_CASES = {{
    {"sine_ch1", false, "", true},
    {"sine_ch1", false, "e", true},
    {"square_ch2", false, "", true},
    {"square_ch2", false, "e", true},
    {"ref1_from_ch1", false, "", true},
    {"ref1_from_ch1", false, "e", true},
    {"lissajous_xy", true, "", true},
    {"lissajous_xy", true, "e", true},
    {"sine_ch1", false, "", false},
    {"sine_ch1", false, "e", false},
    {"square_ch2", false, "", false},
    {"square_ch2", false, "e", false},
    {"ref1_from_ch1", false, "", false},
    {"ref1_from_ch1", false, "e", false},
    {"lissajous_xy", true, "", false},
    {"lissajous_xy", true, "e", false},
}};

void PrintTo(const CsvCase& c, std::ostream* os) {
  *os << "gridwave -c" << (c.heading ? "" : "h") << c.exponent << " " << c.waveform;
}

class CsvReadBack : public testing::TestWithParam<CsvCase> {
 protected:
  void SetUp() override {
    if (!python_missing().empty()) GTEST_SKIP() << python_missing();
  }
};

TEST_P(CsvReadBack, HoldsTheTablesRowsAndNumbers) {
  const CsvCase& c = GetParam();
  TempDir dir;
  RunOptions here;
  here.cwd = dir.path();
  dir.write(std::string(c.waveform) + ".wfm", example_file(c.waveform));
  std::string csv_options = std::string("-c") + (c.heading ? "" : "h") + c.exponent;
  ASSERT_EQ(run_program({gridwave(), csv_options, c.waveform}, here).status, 0);
  ASSERT_EQ(run_program({gridwave(), std::string("-h") + c.exponent, c.waveform, "table.txt"}, here).status, 0);
  const std::string csv_name = std::string(c.waveform) + ".csv";
  ASSERT_TRUE(dir.exists(csv_name));

  // RFC 4180 line ends, and no padding in any field.
  const std::string bytes = dir.read(csv_name);
  const std::size_t lines = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
  EXPECT_EQ(static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\r')), lines);
  EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
  EXPECT_EQ(bytes.find_first_of(" \t\""), std::string::npos);
  for (std::size_t at = 0; (at = bytes.find('\r', at)) != std::string::npos; ++at)
    ASSERT_EQ(bytes[at + 1], '\n') << "CR at " << at;

  const std::vector<Fields> table = table_rows(dir.read("table.txt"));
  const Fields& names = c.xy ? XY_NAMES : YT_NAMES;
  ASSERT_FALSE(table.empty());
  EXPECT_EQ(lines, table.size() + (c.heading ? 1 : 0));

  ReadBack found = read_back(dir.file(csv_name), c.heading);
  EXPECT_EQ(found.csv.names, c.heading ? names : Fields{});
  EXPECT_EQ(found.numpy.names, c.heading ? names : Fields{});
  ASSERT_EQ(found.csv.rows.size(), table.size());
  ASSERT_EQ(found.numpy.rows.size(), table.size());
  for (std::size_t r = 0; r < table.size(); ++r) {
    ASSERT_EQ(table[r].size(), names.size()) << "table row " << r + 1;
    ASSERT_EQ(found.csv.rows[r].size(), names.size()) << "row " << r + 1;
    ASSERT_EQ(found.numpy.rows[r].size(), names.size()) << "row " << r + 1;
    for (std::size_t f = 0; f < names.size(); ++f) {
      const std::string& field = found.csv.rows[r][f];
      // The CSV holds each time and volt value whole; the table holds it
      // rounded to its format. Counts are the same text in both.
      const std::string expected = is_count_column(f) ? field : as_table_writes(field, *c.exponent != '\0');
      EXPECT_EQ(expected, table[r][f]) << "row " << r + 1 << " " << names[f] << ": " << field;
      EXPECT_EQ(std::strtod(found.numpy.rows[r][f].c_str(), nullptr), std::strtod(field.c_str(), nullptr))
          << "row " << r + 1 << " " << names[f] << ": " << found.numpy.rows[r][f] << " against " << field;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Examples, CsvReadBack, testing::ValuesIn(CSV_CASES), [](const auto& info) {
  const CsvCase& c = info.param;
  return std::string(c.waveform) + (*c.exponent ? "_e" : "") + (c.heading ? "" : "_h");
});

// A full curve of channel 1 at the fastest time base, 50 ns per division
// (settings byte 3 is 00): a sample every 0.9765625 ns, ten to one 8-decimal
// step of the table.
std::string fast_waveform() {
  std::string curve = "CURV CH1:0101004802000400";
  for (int i = 0; i < 1024; ++i) {
    std::array<char, 3> code;
    std::snprintf(code.data(), code.size(), "%02X", 28 + (i * 7) % 200);
    curve += code.data();
  }
  return curve + "00;";
}

// numpy's reading of the time column: how many rows, and whether each time
// is greater than the one before.
const char* const TIMES_INCREASE = R"(
import sys, numpy
data = numpy.genfromtxt(sys.argv[1], delimiter=",", names=True)
times = data["time"]
print(len(times), bool(numpy.all(numpy.diff(times) > 0)), len(numpy.unique(times)))
)";

TEST(CsvTimes, AtTheFastestTimeBaseEveryRowHasATimeOfItsOwn) {
  if (!python_missing().empty()) GTEST_SKIP() << python_missing();
  TempDir dir;
  RunOptions here;
  here.cwd = dir.path();
  dir.write("fast.wfm", fast_waveform());
  for (const char* options : {"-c", "-ce"}) {
    ASSERT_EQ(run_program({gridwave(), options, "fast", "fast.csv"}, here).status, 0) << options;
    RunResult numpy = run_program({PYTHON, "-c", TIMES_INCREASE, dir.file("fast.csv")});
    ASSERT_EQ(numpy.status, 0) << numpy.err;
    EXPECT_EQ(numpy.out, "1024 True 1024\n") << options;
  }
}

constexpr std::array<const char*, 4> EXAMPLES = {"sine_ch1", "square_ch2", "ref1_from_ch1", "lissajous_xy"};

// A directory holding the four examples, and gridwave run in it.
class CsvNaming : public testing::Test {
 protected:
  void SetUp() override {
    here_.cwd = dir_.path();
    for (const char* w : EXAMPLES) dir_.write(std::string(w) + ".wfm", example_file(w));
  }
  void gridwave_ok(const std::vector<std::string>& args) {
    std::vector<std::string> line = {gridwave()};
    line.insert(line.end(), args.begin(), args.end());
    RunResult run = run_program(line, here_);
    EXPECT_EQ(run.status, 0) << args.back();
    EXPECT_EQ(run.err, "") << args.back();
  }
  // What gridwave -c writes of the waveform, named by default.
  std::string csv_of(const std::string& waveform, const std::string& options = "-c") {
    gridwave_ok({options, waveform});
    std::string bytes = dir_.read(waveform + ".csv");
    std::filesystem::remove(dir_.file(waveform + ".csv"));
    return bytes;
  }
  TempDir dir_;
  RunOptions here_;
};

TEST_F(CsvNaming, EveryMatchOfAllGetsACsvFileOfItsOwn) {
  std::filesystem::create_directory(dir_.file("tables"));
  gridwave_ok({"-ac", "*.wfm", "tables/"});
  for (const char* w : EXAMPLES) {
    const std::string name = std::string("tables/") + w + ".csv";
    ASSERT_TRUE(dir_.exists(name)) << name;
    EXPECT_EQ(dir_.read(name), csv_of(w)) << name;
    EXPECT_FALSE(dir_.exists(std::string("tables/") + w + ".txt")) << w;
  }
  EXPECT_EQ(
      std::distance(std::filesystem::directory_iterator(dir_.file("tables")), std::filesystem::directory_iterator()),
      4);
}

TEST_F(CsvNaming, AnOutputNamedCsvInAnyCaseIsWrittenAsCsv) {
  for (const char* output : {"out.csv", "out.CSV", "Out.Csv"}) {
    gridwave_ok({"sine_ch1", output});
    ASSERT_TRUE(dir_.exists(output)) << output;
    EXPECT_EQ(dir_.read(output), csv_of("sine_ch1")) << output;
  }
  gridwave_ok({"sine_ch1", "out.txt"});
  EXPECT_EQ(dir_.read("out.txt").rfind("Channel:\tCH1\t\r\n", 0), 0u);
}

TEST_F(CsvNaming, TheTableQuotingLetterIsAcceptedAndChangesNothing) {
  for (const char* w : EXAMPLES) {
    const std::string csv = csv_of(w);
    EXPECT_EQ(csv_of(w, "-cl"), csv) << w;
    EXPECT_EQ(csv_of(w, "-lc"), csv) << w;
    EXPECT_EQ(csv_of(w, "-clhe"), csv_of(w, "-che")) << w;
    // -h leaves out the heading row and nothing else.
    EXPECT_EQ(csv_of(w, "-ch"), csv.substr(csv.find("\r\n") + 2)) << w;
  }
}

}  // namespace
