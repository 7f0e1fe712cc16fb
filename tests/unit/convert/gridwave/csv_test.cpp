// gridwave's comma-separated form on the fake platform: the quoting rule, and
// rows that are the table's rows with every time and volt value whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "convert/curve_values.h"
#include "convert/gridwave/csv.h"
#include "convert/gridwave/gridwave.h"
#include "convert/text_output.h"
#include "tests/support/fake/fake.h"
#include "tests/support/fake_tool_run.h"
#include "tests/support/golden_files.h"

namespace {

struct QuotedField {
  const char* text;
  const char* on_disk;
};

const std::array<QuotedField, 12> QUOTED_FIELDS = {{
    {"sample", "sample"},
    {"", ""},
    {"-4.980469e-03", "-4.980469e-03"},
    {"two words", "two words"},
    {" padded ", " padded "},
    {"a,b", "\"a,b\""},
    {",", "\",\""},
    {"say \"hi\"", "\"say \"\"hi\"\"\""},
    {"\"", "\"\"\"\""},
    {"\"\"", "\"\"\"\"\"\""},
    {"line\rend", "\"line\rend\""},
    {"line\nend", "\"line\r\nend\""},
}};

class CsvField : public OnFakePlatform<QuotedField> {};

TEST_P(CsvField, IsQuotedOnlyWhenItMustBe) {
  plat::TextFile* out = plat::text_create("field");
  {
    TextBuffer text(out);
    write_csv_field(text, GetParam().text);
  }
  plat::text_commit(out);
  plat::text_close(out);
  EXPECT_EQ(fake::file("field"), std::string(GetParam().on_disk));
}

INSTANTIATE_TEST_SUITE_P(Csv, CsvField, testing::ValuesIn(QUOTED_FIELDS),
                         [](const auto& info) { return "field_" + std::to_string(info.index); });

// Every test waveform, each with its own rows: channels, references, XY
// curves that stop early or have an odd count, no values, unnamed settings.
constexpr std::array<const char*, 12> WAVEFORMS = {
    "ch1_four",          "ch2_five",   "count_zero", "ref2_from_ch2", "ref3_from_ch1", "unknown_position",
    "unknown_time_base", "xy_end_512", "xy_end_600", "xy_odd",        "xy_six",        "xy_x_zero_513",
};

std::string gridwave_output(const char* waveform, const std::string& options, const std::string& output) {
  fake::reset();
  fake::set_file("in.wfm", test_waveform(waveform));
  EXPECT_EQ(run_on_fake(GRIDWAVE_TOOL, {"gridwave", options, "in.wfm", output}), 0) << waveform << " " << options;
  EXPECT_EQ(fake::err_text(), "");
  return fake::file(output).value_or("(no file)");
}

using Row = std::vector<std::string>;

// The rows of a text, split at the separator, the blanks that pad a field
// taken off.
std::vector<Row> rows_of(const std::string& text, char separator) {
  std::vector<Row> rows;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    Row row;
    std::istringstream fields(line);
    for (std::string field; std::getline(fields, field, separator);)
      row.push_back(field.substr(std::min(field.find_first_not_of(' '), field.size())));
    rows.push_back(row);
  }
  return rows;
}

// A time or volt value as the table writes it: 8 decimals, or with -e the
// exponent form with 6.
std::string rounded_as_table(const std::string& field, bool exponent) {
  std::array<char, 64> text;
  std::snprintf(text.data(), text.size(), exponent ? "%e" : "%.8f", std::strtod(field.c_str(), nullptr));
  return text.data();
}

class CsvRows : public OnFakePlatform<const char*> {};

// The table's rows of an XY curve that end on an X value keep a last pair
// whose X is the end marker; the CSV, a measurement, ends before it.
void drop_end_marker_rows(std::vector<Row>& rows) {
  auto holds_marker = [](const Row& row) {
    return row.size() == 5 && (std::strtod(row[2].c_str(), nullptr) == XY_END_MARKER ||
                               std::strtod(row[3].c_str(), nullptr) == XY_END_MARKER);
  };
  while (!rows.empty() && holds_marker(rows.back())) rows.pop_back();
}

// The same rows and counts, but for a pair that holds the end marker; each
// time and volt value whole, so that rounded as the table rounds it, it is
// the table's.
TEST_P(CsvRows, AreTheTableRowsWithEveryValueWhole) {
  for (std::string e : {"", "e"}) {
    std::string table = gridwave_output(GetParam(), "-h" + e, "out.txt");
    std::string csv = gridwave_output(GetParam(), "-ch" + e, "out.csv");
    std::vector<Row> table_rows = rows_of(table, '\t');
    drop_end_marker_rows(table_rows);
    std::vector<Row> csv_rows = rows_of(csv, ',');
    ASSERT_EQ(csv_rows.size(), table_rows.size()) << "-e: " << e;
    for (std::size_t r = 0; r < csv_rows.size(); ++r) {
      ASSERT_EQ(csv_rows[r].size(), table_rows[r].size()) << "row " << r + 1;
      for (std::size_t f = 0; f < csv_rows[r].size(); ++f) {
        const std::string& field = csv_rows[r][f];
        // Sample numbers and raw codes come first, the same text in both.
        std::string as_table = f < 2 ? field : rounded_as_table(field, !e.empty());
        EXPECT_EQ(as_table, table_rows[r][f]) << "row " << r + 1 << " field " << f + 1 << ": " << field;
      }
    }
    EXPECT_EQ(csv.find_first_of(" \t"), std::string::npos);
    EXPECT_EQ(csv.empty(), std::string(GetParam()) == "count_zero");
  }
}

TEST_P(CsvRows, AreTheSameWithTheTableQuotingLetter) {
  for (std::string e : {"", "e"}) {
    EXPECT_EQ(gridwave_output(GetParam(), "-cl" + e, "out.csv"), gridwave_output(GetParam(), "-c" + e, "out.csv"))
        << "-e: " << e;
  }
}

INSTANTIATE_TEST_SUITE_P(Csv, CsvRows, testing::ValuesIn(WAVEFORMS));

TEST(CsvHeading, IsAllACurveOfNoValuesGets) {
  EXPECT_EQ(gridwave_output("count_zero", "-c", "out.csv"), "sample,value,time,volts\r\n");
  EXPECT_EQ(gridwave_output("count_zero", "-ce", "out.csv"), "sample,value,time,volts\r\n");
  EXPECT_EQ(gridwave_output("count_zero", "-ch", "out.csv"), "");
  fake::reset();
}

// An XY curve that ends on an X value: the table has 257 rows, the last
// with X at the end marker; the CSV has the 256 pairs before it, none of
// them a marker.
TEST(CsvRows, ShowNoEndMarkerAsAVolt) {
  const std::vector<Row> table = rows_of(gridwave_output("xy_x_zero_513", "-h", "out.txt"), '\t');
  const std::vector<Row> csv = rows_of(gridwave_output("xy_x_zero_513", "-ch", "out.csv"), ',');
  ASSERT_EQ(table.size(), 257u);
  EXPECT_EQ(std::strtod(table.back()[2].c_str(), nullptr), XY_END_MARKER);
  ASSERT_EQ(csv.size(), 256u);
  for (const Row& row : csv)
    for (std::size_t f = 2; f < 4; ++f) EXPECT_NE(std::strtod(row[f].c_str(), nullptr), XY_END_MARKER);
  fake::reset();
}

TEST(CsvHeading, NamesTheFiveColumnsOfAnXyCurve) {
  for (const char* waveform : {"xy_end_512", "xy_x_zero_513", "xy_odd"}) {
    std::string csv = gridwave_output(waveform, "-c", "out.csv");
    EXPECT_EQ(csv.substr(0, csv.find('\n') + 1), "x_value,y_value,x_volts,y_volts,time\r\n") << waveform;
  }
  fake::reset();
}

}  // namespace
