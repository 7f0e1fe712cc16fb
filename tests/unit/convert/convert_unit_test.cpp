#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "convert/curve_rows.h"
#include "convert/curve_values.h"
#include "convert/gridwave/gridwave.h"
#include "convert/tagwave/tagwave.h"
#include "convert/text_output.h"
#include "driver/tool.h"
#include "tests/support/fake/fake.h"
#include "tests/support/fake_tool_run.h"
#include "tests/support/golden_cases.h"
#include "tests/support/golden_files.h"
#include "tests/support/run_on_fake.h"

namespace {

const ToolDescriptor& tool_named(const std::string& name) { return name == "gridwave" ? GRIDWAVE_TOOL : TAGWAVE_TOOL; }

// gridwave [options] in.wfm out.txt; with -a the output is named after the
// input instead.
std::string output_name(const GoldenCase& c) {
  std::string extension = golden_extension(c);
  return std::string(c.options).find('a') != std::string::npos ? "in" + extension : "out" + extension;
}

std::vector<std::string> command_line(const GoldenCase& c) {
  std::vector<std::string> args = {c.tool};
  if (*c.options) args.push_back(c.options);
  args.push_back("in.wfm");
  args.push_back("out" + golden_extension(c));
  return args;
}

class GoldenText : public OnFakePlatform<GoldenCase> {};

TEST_P(GoldenText, MatchesTheGoldenFile) {
  const GoldenCase& c = GetParam();
  fake::set_file("in.wfm", test_waveform(c.waveform));
  EXPECT_EQ(run_on_fake(tool_named(c.tool), command_line(c)), 0);
  EXPECT_EQ(fake::err_text(), "");
  std::optional<std::string> text = fake::file(output_name(c));
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(*text, golden_text(c.golden));
}

INSTANTIATE_TEST_SUITE_P(Converters, GoldenText, testing::ValuesIn(GOLDEN_CASES),
                         [](const auto& info) { return golden_case_name(info.param); });

// A waveform that cannot be read leaves no output; the message is followed
// by the file's name.
struct BadInput {
  const char* tool;
  const char* output;
  const char* waveform;
  const char* message;
  int status;
};

constexpr std::array<BadInput, 5> BAD_INPUTS = {{
    {"gridwave", "out.txt", "CURV CH1:01010D48020000048081x", "Invalid character in input: x\nInput file: in.wfm\n",
     243},
    {"tagwave", "out.adf", "CURV CH1:01010D48020000048081x", "Invalid character in input: x\nInput file: in.wfm\n",
     243},
    {"gridwave", "out.txt", "CURV CH1:01010D480200000480", "Premature end of input\nInput file: in.wfm\n", 241},
    {"tagwave", "out.adf", "CURV CH1:01010D480200000480817FA0", "Premature end of input\nInput file: in.wfm\n", 241},
    {"gridwave", "out.txt", "CURV XYZ:01010D480200000480817FA000;",
     "Can't determine orig. acquisition channel\nInput file: in.wfm\n", 235},
}};

class UnreadableWaveform : public OnFakePlatform<BadInput> {};

TEST_P(UnreadableWaveform, EndsWithTheReadersErrorAndNoOutput) {
  const BadInput& b = GetParam();
  fake::set_file("in.wfm", b.waveform);
  EXPECT_EQ(run_on_fake(tool_named(b.tool), {b.tool, "in.wfm", b.output}), b.status);
  EXPECT_EQ(fake::err_text(), b.message);
  EXPECT_EQ(fake::file_names(), std::vector<std::string>{"in.wfm"});
}

INSTANTIATE_TEST_SUITE_P(Converters, UnreadableWaveform, testing::ValuesIn(BAD_INPUTS));

// A curve in the driver's buffers.
struct Curve {
  std::array<char, PREAMBLE_SIZE> preamble{};
  std::array<int16_t, MAX_SAMPLES> samples{};
  WaveSettings settings{};
  WaveRecord record{};

  Curve(int16_t channel, int count, int16_t code) {
    record = {preamble.data(), 0, static_cast<int16_t>(count), 0, samples.data(), channel};
    samples.fill(code);
    settings.ch1_volts_div = 7;  // 1 V per division: X
    settings.ch2_volts_div = 4;  // 0.1 V per division: Y
  }
  std::vector<double> volts() {
    std::vector<double> v(static_cast<std::size_t>(record.count));
    convert_to_volts(settings, record, v.data());
    return v;
  }
};

constexpr double X_CODE = 1 / 25.6;
constexpr double Y_CODE = 0.1 / 25.6;
constexpr int16_t PLAIN_CODE = 0x90;
constexpr int XY_COUNT = 520;

// Where one raw 0 lies in an XY curve of plain codes, and the first value
// that is the end marker (-1: none).
struct XyZero {
  int zero_at;
  int first_end;
};

constexpr std::array<XyZero, 6> XY_ZEROS = {{
    {0, -1},
    {510, -1},
    {511, -1},
    {512, 512},
    {513, 513},
    {XY_COUNT - 1, XY_COUNT - 1},
}};

class XyEndMarker : public testing::TestWithParam<XyZero> {};

TEST_P(XyEndMarker, StartsAtTheFirstRawZeroFrom512On) {
  const XyZero& z = GetParam();
  Curve curve(CHANNEL_XY, XY_COUNT, PLAIN_CODE);
  curve.samples[static_cast<std::size_t>(z.zero_at)] = 0;
  std::vector<double> v = curve.volts();
  for (int i = 0; i < XY_COUNT; ++i) {
    bool ended = z.first_end >= 0 && i >= z.first_end;
    int16_t raw = curve.samples[static_cast<std::size_t>(i)];
    double expected = ended ? XY_END_MARKER : i % 2 == 0 ? (raw - 128) * Y_CODE : raw * X_CODE;
    ASSERT_DOUBLE_EQ(v[static_cast<std::size_t>(i)], expected) << "value " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Converters, XyEndMarker, testing::ValuesIn(XY_ZEROS));

// The pairs each reading of an XY end holds, by where the curve's one raw 0
// lies: the file formats write a pair until nothing but end markers
// follows it, the measurements stop before the first pair holding one.
struct XyPairs {
  int count;
  int zero_at;  // -1: none
  int file_format_pairs;
  int measurement_pairs;
};

constexpr std::array<XyPairs, 5> XY_PAIRS = {{
    {XY_COUNT, -1, XY_COUNT / 2, XY_COUNT / 2},  // no end
    {XY_COUNT, 512, 256, 256},                   // the end on a Y value: both stop before its pair
    {XY_COUNT, 513, 257, 256},                   // on an X value: the table keeps its pair, X the marker
    {XY_COUNT, 515, 258, 257},
    {7, -1, 3, 3},  // an odd count: the lone Y is no pair
}};

class XyPairsOfAReading : public testing::TestWithParam<XyPairs> {};

TEST_P(XyPairsOfAReading, EndWhereTheReadingSays) {
  const XyPairs& c = GetParam();
  Curve curve(CHANNEL_XY, c.count, PLAIN_CODE);
  if (c.zero_at >= 0) curve.samples[static_cast<std::size_t>(c.zero_at)] = 0;
  std::vector<double> v = curve.volts();
  EXPECT_EQ(xy_pairs(v.data(), c.count, XY_END_MARKER, XyEnd::file_format), c.file_format_pairs);
  const int measured = xy_pairs(v.data(), c.count, XY_END_MARKER, XyEnd::measurement);
  EXPECT_EQ(measured, c.measurement_pairs);
  for (int i = 0; i < 2 * measured; ++i) EXPECT_NE(v[static_cast<std::size_t>(i)], XY_END_MARKER) << "value " << i;
}

INSTANTIATE_TEST_SUITE_P(Converters, XyPairsOfAReading, testing::ValuesIn(XY_PAIRS));

TEST(ConvertToVolts, ChannelCurvesUseTheirOwnVoltsPerCode) {
  Curve ch1(CHANNEL_1, 3, 0);
  ch1.samples[1] = 128;
  ch1.samples[2] = 255;
  EXPECT_EQ(ch1.volts(), (std::vector<double>{-128 * X_CODE, 0.0, 127 * X_CODE}));
  Curve ch2(CHANNEL_2, 1, 0);
  EXPECT_EQ(ch2.volts(), std::vector<double>{-128 * Y_CODE});
}

TEST(ConvertToVolts, AnOddXyCurveEndsWithALoneYValue) {
  Curve curve(CHANNEL_XY, 3, PLAIN_CODE);
  curve.samples[3] = 0;  // beyond the curve: never read as part of it
  EXPECT_EQ(curve.volts(),
            (std::vector<double>{(PLAIN_CODE - 128) * Y_CODE, PLAIN_CODE * X_CODE, (PLAIN_CODE - 128) * Y_CODE}));
}

// A time base whose seconds per sample has no exact double: a time got by
// multiplying would differ in the last bits from one accumulated.
constexpr int16_t TIME_DIV_13 = 13;

TEST(CurveRows, AYtCurveHasARowAValueWithItsTimeAccumulated) {
  Curve curve(CHANNEL_2, 600, PLAIN_CODE);
  curve.samples[5] = 0;
  curve.settings.time_div = TIME_DIV_13;
  std::vector<double> volts(600);
  CurveRowWalk walk(curve.settings, curve.record, volts.data(), XyEnd::measurement);
  EXPECT_EQ(walk.rows(), 600);
  const TimeAxis axis = time_axis(curve.settings);
  double t = axis.first_time;
  int rows = 0;
  for (CurveRow row; walk.next(row); ++rows, t += axis.seconds_sample) {
    ASSERT_EQ(row.number, rows);
    ASSERT_EQ(row.value, rows);
    ASSERT_EQ(row.time, t) << "row " << rows;
    ASSERT_EQ(row.y, (curve.samples[static_cast<std::size_t>(rows)] - 128) * Y_CODE) << "row " << rows;
    ASSERT_EQ(row.x, 0.0);
  }
  EXPECT_EQ(rows, 600);
  EXPECT_NE(t, axis.first_time + 600 * axis.seconds_sample);  // the accumulation is what is checked
}

TEST(CurveRows, AnXyCurveHasARowAPairUpToTheEndOfItsReading) {
  for (const XyPairs& c : XY_PAIRS) {
    for (const XyEnd reading : {XyEnd::file_format, XyEnd::measurement}) {
      Curve curve(CHANNEL_XY, c.count, PLAIN_CODE);
      if (c.zero_at >= 0) curve.samples[static_cast<std::size_t>(c.zero_at)] = 0;
      curve.settings.time_div = TIME_DIV_13;
      const std::vector<double> v = curve.volts();
      std::vector<double> volts(static_cast<std::size_t>(c.count));
      CurveRowWalk walk(curve.settings, curve.record, volts.data(), reading);
      const int pairs = reading == XyEnd::file_format ? c.file_format_pairs : c.measurement_pairs;
      EXPECT_EQ(walk.rows(), pairs);
      const TimeAxis axis = time_axis(curve.settings);
      double t = axis.first_time;
      int rows = 0;
      for (CurveRow row; walk.next(row); ++rows, t += axis.seconds_sample) {
        ASSERT_EQ(row.number, rows);
        ASSERT_EQ(row.value, 2 * rows);
        ASSERT_EQ(row.time, t);
        ASSERT_EQ(row.y, v[static_cast<std::size_t>(2 * rows)]);
        ASSERT_EQ(row.x, v[static_cast<std::size_t>(2 * rows + 1)]);
      }
      EXPECT_EQ(rows, pairs) << "zero at " << c.zero_at;
    }
  }
}

// The curve's Y takes the settings of channel 1 only for a CH1 curve: channel
// 2 is Y in an XY display.
struct YChannel {
  int16_t channel;
  bool channel1;
};

constexpr std::array<YChannel, 3> Y_CHANNELS = {{{CHANNEL_1, true}, {CHANNEL_2, false}, {CHANNEL_XY, false}}};

class YChannelFields : public testing::TestWithParam<YChannel> {};

TEST_P(YChannelFields, AreChannel1sOnlyForACh1Curve) {
  WaveSettings s{};
  s.ch1_volts_div = 3;
  s.ch1_coupling = 1;
  s.ch1_invert = 0;
  s.ch2_volts_div = 9;
  s.ch2_coupling = 2;
  s.ch2_invert = 1;
  const ChannelFields y = y_channel_fields(s, GetParam().channel);
  const ChannelFields want = GetParam().channel1 ? ChannelFields{3, 1, 0} : ChannelFields{9, 2, 1};
  EXPECT_EQ(y.volts_div, want.volts_div);
  EXPECT_EQ(y.coupling, want.coupling);
  EXPECT_EQ(y.invert, want.invert);
}

INSTANTIATE_TEST_SUITE_P(Converters, YChannelFields, testing::ValuesIn(Y_CHANNELS));

struct FirstTime {
  int16_t acq_flag1;
  int16_t trig_position;
  float factor;
};

constexpr std::array<FirstTime, 8> FIRST_TIMES = {{
    {1, 0, -448.0f},
    {1, 1, -255.0f},
    {1, 2, -127.0f},
    {1, 3, -5.0f},
    {0, 0, -5.0f},
    {0, 1, -5.0f},
    {0, 2, -5.0f},
    {0, 3, -5.0f},
}};

class FirstTimeFactor : public testing::TestWithParam<FirstTime> {};

TEST_P(FirstTimeFactor, FollowsFlag1AndTheTriggerPosition) {
  WaveSettings settings{};
  settings.acq_flag1 = GetParam().acq_flag1;
  settings.trig_position = GetParam().trig_position;
  settings.time_div = 13;
  EXPECT_EQ(first_time_factor(settings), GetParam().factor);
  TimeAxis axis = time_axis(settings);
  EXPECT_EQ(axis.seconds_sample, 0.001 / 51.2);
  EXPECT_EQ(axis.first_time, axis.seconds_sample * GetParam().factor);
}

INSTANTIATE_TEST_SUITE_P(Converters, FirstTimeFactor, testing::ValuesIn(FIRST_TIMES));

TEST(TimeAxis, ATimeBaseWithoutAnEntryGivesTimesOfZero) {
  WaveSettings settings{};
  settings.acq_flag1 = 1;
  settings.trig_position = 1;
  for (int16_t time_div = TIME_DIV_ENTRIES; time_div < 32; ++time_div) {
    settings.time_div = time_div;
    TimeAxis axis = time_axis(settings);
    EXPECT_EQ(axis.seconds_sample, 0.0);
    EXPECT_EQ(axis.first_time, 0.0);
    EXPECT_FALSE(std::signbit(axis.first_time));
  }
}

// The converters' number conversions give exactly what printf gives.
struct PrintfFormat {
  const char* text;
  NumberFormat format;
};

constexpr std::array<PrintfFormat, 6> PRINTF_FORMATS = {{
    {"%12.8lf", number_format("%12.8lf")},
    {"%4.0f", number_format("%4.0f")},
    {"%le", number_format("%le")},
    {"%e", number_format("%e")},
    {"%10.6le", number_format("%10.6le")},
    {"%12.6e", number_format("%12.6e")},
}};

class NumberText : public OnFakePlatform<PrintfFormat> {};

TEST_P(NumberText, IsWhatPrintfWrites) {
  const std::array<double, 18> values = {
      0.0,
      -0.0,
      0.5,
      1.5,
      2.5,
      -2.5,
      128.0,
      1024.0,
      -5000.0,
      0.01 / 25.6,
      -0.01 / 25.6 * 3,
      0.001 / 51.2 * -255,
      0.000195313,
      1e20,
      -123456789012.0,
      5e-300,
      std::numeric_limits<double>::max(),
      0.00000000499999,
  };
  plat::TextFile* out = plat::text_create("numbers");
  std::string expected;
  {
    TextBuffer text(out);
    for (double v : values) {
      std::array<char, NUMBER_TEXT_MAX> printed;
      int n = std::snprintf(printed.data(), printed.size(), GetParam().text, v);
      expected.append(printed.data(), static_cast<std::size_t>(n)).append("|");
      text.number(GetParam().format, v);
      text.text("|");
    }
  }
  plat::text_commit(out);
  plat::text_close(out);
  EXPECT_EQ(fake::file("numbers"), expected);
}

INSTANTIATE_TEST_SUITE_P(Converters, NumberText, testing::ValuesIn(PRINTF_FORMATS),
                         [](const auto& info) { return "format_" + std::to_string(info.index); });

}  // namespace
