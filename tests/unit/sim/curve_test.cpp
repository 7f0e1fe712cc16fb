#include <gtest/gtest.h>

#include <algorithm>

#include "sim/curve.h"
#include "tests/support/curve_check.h"

namespace {

std::string message_of(int channel, int count, uint32_t frame, uint64_t seed = 1) {
  Rng rng = make_rng(seed);
  return std::string("CURV CH") + std::to_string(channel) + ":" +
         joined_curve_data(curve_text(acquire_live(FrontPanel{}, channel, count, frame, rng))) + ";";
}

class LiveCurveFormat : public ::testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(LiveCurveFormat, ReadsBackAsACurveMessage) {
  auto [channel, count] = GetParam();
  std::string text = message_of(channel, count, 3);
  ParsedCurve curve;
  std::string why;
  ASSERT_TRUE(parse_curve_message(text, curve, why)) << why << " in " << text.substr(0, 80);
  EXPECT_EQ(curve.preamble, "CURV CH" + std::to_string(channel));
  EXPECT_EQ(curve.count, count);
  EXPECT_EQ(curve.rest, ";");
  EXPECT_EQ(text.size(), 9 + CURVE_FRAME_CHARS + 2 * static_cast<std::size_t>(count) + 1);
  EXPECT_EQ(curve.header, 0);
  EXPECT_EQ(curve.trailer, 0);
  // Trigger source names the channel shown; bit 6 of byte 5 tells a later
  // reference memory which channel the curve came from.
  EXPECT_EQ((curve.settings[3] >> 3) & 3, channel);
  EXPECT_EQ((curve.settings[4] >> 6) & 1, channel == 1 ? 1 : 0);
  EXPECT_EQ(curve.settings[2] & 0x40, 0) << "not an XY waveform";
  EXPECT_LE(curve.settings[2] & 0x1F, 26) << "a time base with a name";
}

INSTANTIATE_TEST_SUITE_P(Counts, LiveCurveFormat,
                         ::testing::Combine(::testing::Values(1, 2), ::testing::Values(0, 1, 4, 1024, 4096)));

TEST(LiveCurve, Ch1IsASineAndCh2ASquareAroundTheCentre) {
  Rng rng = make_rng(7);
  LiveCurve sine = acquire_live(FrontPanel{}, 1, 1024, 0, rng);
  LiveCurve square = acquire_live(FrontPanel{}, 2, 1024, 0, rng);
  auto [smin, smax] = std::minmax_element(sine.samples.begin(), sine.samples.end());
  EXPECT_NEAR(*smin, 64, 2);
  EXPECT_NEAR(*smax, 192, 2);
  int between = 0;  // a sine passes through every level; a square jumps
  for (uint8_t s : square.samples) between += s > 100 && s < 156;
  EXPECT_EQ(between, 0);
  int high = 0;
  for (uint8_t s : square.samples) high += s > 128;
  EXPECT_EQ(high, 512);
}

TEST(LiveCurve, TracesDriftFromOneAcquisitionToTheNext) {
  EXPECT_NE(message_of(1, 64, 0), message_of(1, 64, 1));
  EXPECT_EQ(message_of(1, 64, 5, 9), message_of(1, 64, 5, 9)) << "same seed, same frame: same curve";
}

TEST(LiveCurve, CountIsClampedToTheSimulatorsLimit) {
  Rng rng = make_rng(1);
  EXPECT_EQ(acquire_live(FrontPanel{}, 1, MAX_SIM_SAMPLES + 10, 0, rng).samples.size(),
            static_cast<std::size_t>(MAX_SIM_SAMPLES));
  EXPECT_TRUE(acquire_live(FrontPanel{}, 1, -3, 0, rng).samples.empty());
}

TEST(HexByte, UpperCaseHighDigitFirst) {
  EXPECT_EQ(hex_byte(0x00), "00");
  EXPECT_EQ(hex_byte(0x0D), "0D");
  EXPECT_EQ(hex_byte(0xA0), "A0");
  EXPECT_EQ(hex_byte(0xFF), "FF");
}

TEST(CurveDataFromFile, TakesWhatFollowsTheFirstColon) {
  struct Case {
    const char* contents;
    bool ok;
    const char* data;
  };
  const Case cases[] = {
      {"CURV CH1:01010D480200000480817FA000;", true, "01010D480200000480817FA000"},
      {"CURV REF3:0102;\r\n", true, "0102"},
      {"CURV CH2:0102\r\nmore:lines", true, "0102"},
      {"CURV CH2:0102", true, "0102"},
      {"X:A:B;", true, "A:B"},
      {"no colon here\nCURV CH1:00;", false, ""},
      {"", false, ""},
  };
  for (const Case& c : cases) {
    std::string data;
    EXPECT_EQ(curve_data_from_file(c.contents, data), c.ok) << c.contents;
    if (c.ok) {
      EXPECT_EQ(data, c.data) << c.contents;
    }
  }
}

}  // namespace
