// The plot file: header and title, trace labels, YT and XY traces, and the
// order of the pieces over several inputs.
#include <string>
#include <vector>

#include "tests/unit/convert/plotwave/plot_fixture.h"

namespace {

using PlotFile = PlotFixture;

const std::vector<int> FOUR_SAMPLES = {0x80, 0x81, 0x7F, 0xA0};

std::vector<int> ramp(int n) {
  std::vector<int> samples;
  for (int i = 0; i < n; ++i) samples.push_back(27 + i % 200);
  return samples;
}

// Lines from the last "SP" before the end that selects the trace pen up to
// the pen 0 that closes the trace.
std::vector<std::string> last_trace(const std::vector<std::string>& lines) {
  std::size_t end = lines.size() - 1;
  std::size_t start = end;
  while (start > 0 && lines[start - 1].rfind("SP ", 0) != 0) --start;
  return std::vector<std::string>(lines.begin() + static_cast<long>(start), lines.begin() + static_cast<long>(end));
}

TEST_F(PlotFile, DefaultTitleInThreeLinesAfterTheScalingLine) {
  auto lines = lines_of(plot({ch1_wave(FOUR_SAMPLES)}));
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[0], "IP; SC 0, 1000, 0, 800;");
  EXPECT_EQ(lines[1], "SP 1;");
  EXPECT_EQ(lines[2], "CS 0; SS; DT\x03; SR 0.5, 1; DR 1, 0; PU; PA  500.0,  620.0;");
  EXPECT_EQ(lines[3], "CP -29, 0; LB AMBERVALE           Q57 Series           Plotwave Ver. 2.0");
  EXPECT_EQ(lines[4], "\x03");
}

TEST_F(PlotFile, GivenTitleIsCentredOnTheSamePoint) {
  auto lines = lines_of(plot({ch1_wave(FOUR_SAMPLES)}, option_bit(PLOTWAVE_TOOL, 't'), "Hello"));
  EXPECT_EQ(lines[2], "CS 0; SS; DT\x03; SR 0.5, 1; DR 1, 0; PU; PA  500.0,  620.0;");
  EXPECT_EQ(lines[3], "CP -2, 0; LB Hello");
}

TEST_F(PlotFile, FileEndsWithThePenZeroOfTheLastTrace) {
  std::string bytes = plot({ch1_wave(FOUR_SAMPLES), ch1_wave(FOUR_SAMPLES)});
  EXPECT_EQ(bytes.substr(bytes.size() - 7), "SP 0;\r\n");
}

TEST_F(PlotFile, PlainOptionLeavesOutTitleFrameAndLabels) {
  auto lines = lines_of(plot({ch1_wave(FOUR_SAMPLES)}, option_bit(PLOTWAVE_TOOL, 's')));
  EXPECT_EQ(lines[0], "IP; SC 0, 1000, 0, 800;");
  EXPECT_EQ(lines[1], "SP 1;");
  EXPECT_EQ(lines[2], "PU; PA  250.0,  200.0;");  // the box, not the frame
  EXPECT_EQ(count_prefix(lines, "CS 0;"), 0);
  EXPECT_EQ(count_prefix(lines, "PD; PA  775.0"), 0);  // frame's right edge
}

TEST_F(PlotFile, TraceLabelsOfYtAndXy) {
  struct Case {
    const char* what;
    std::string wave;
    const char* lower;  // the label line at height -35
    const char* upper;  // and at -16
  };
  const std::vector<Case> cases = {
      {"channel 1: time, channel 1 volts", wave_text("CURV CH1", {0x01, 0x06, 0x0D, 0, 0}, {1}), "CP -1, 0; LB 1ms",
       "CP -2, 0; LB 10mV"},
      {"channel 2: time, channel 2 volts", wave_text("CURV CH2", {0x01, 0x06, 0x00, 0, 0}, {1}), "CP -2, 0; LB 50ns",
       "CP -2, 0; LB 0.5V"},
      {"reference from channel 2", wave_text("CURV REF3", {0x0F, 0x00, 0x1A, 0, 0}, {1}), "CP -1, 0; LB 20s",
       "CP -2, 0; LB 5 mV"},
      {"XY: X volts below, Y volts above", xy_wave(0x00, 0x0D, {1, 2}), "CP -2, 0; LB 5 mV", "CP -2, 0; LB 100V"},
      {"time per division without a name", wave_text("CURV CH1", {0x01, 0x01, 0x1B, 0, 0}, {1}), "CP 0, 0; LB ?",
       "CP -2, 0; LB 10mV"},
  };
  for (const auto& c : cases) {
    SetUp();
    auto lines = lines_of(plot({c.wave}));
    std::vector<std::string> labels;
    for (std::size_t i = 5; i + 1 < lines.size(); ++i)
      if (lines[i].rfind("CS 0;", 0) == 0) labels.push_back(lines[i] + "|" + lines[i + 1]);
    ASSERT_EQ(labels.size(), 2u) << c.what;
    EXPECT_EQ(labels[0], std::string("CS 0; SS; DT\x03; SR 0.5, 1; DR 1, 0; PU; PA  300.0,  165.0;|") + c.lower)
        << c.what;
    EXPECT_EQ(labels[1], std::string("CS 0; SS; DT\x03; SR 0.5, 1; DR 1, 0; PU; PA  300.0,  184.0;|") + c.upper)
        << c.what;
  }
}

TEST_F(PlotFile, SixInputsOneGraticuleFiveLabelColumnsSixPens) {
  settings_file("PLOTPENS=7,8,1,2,3,4,5,6,9,9,9,9\r\n");
  std::vector<std::string> waves(6, ch1_wave(FOUR_SAMPLES));
  auto lines = lines_of(plot(waves));
  EXPECT_EQ(count_prefix(lines, "SP 8;"), 1);                   // one graticule
  EXPECT_EQ(count_prefix(lines, "PU; PA  225.0,  152.0;"), 1);  // one outer frame
  std::vector<std::string> columns;
  for (const auto& l : lines)
    if (l.rfind("CS 0;", 0) == 0 && l.find("165.0;") != std::string::npos) columns.push_back(l.substr(l.size() - 18));
  EXPECT_EQ(columns, (std::vector<std::string>{"PA  300.0,  165.0;", "PA  400.0,  165.0;", "PA  500.0,  165.0;",
                                               "PA  600.0,  165.0;", "PA  700.0,  165.0;"}));
  // Pen selects after the graticule: labels and trace of slots 0 to 4, the
  // trace alone of slot 5, each trace closed by pen 0.
  std::vector<std::string> pens;
  bool after_graticule = false;
  for (const auto& l : lines) {
    after_graticule = after_graticule || l == "SP 8;";
    if (after_graticule && l.rfind("SP ", 0) == 0 && l != "SP 8;") pens.push_back(l);
  }
  EXPECT_EQ(pens,
            (std::vector<std::string>{"SP 1;", "SP 1;", "SP 0;", "SP 2;", "SP 2;", "SP 0;", "SP 3;", "SP 3;", "SP 0;",
                                      "SP 4;", "SP 4;", "SP 0;", "SP 5;", "SP 5;", "SP 0;", "SP 6;", "SP 0;"}));
}

TEST_F(PlotFile, YtTraceStopsAtFiveHundredPoints) {
  struct Case {
    int count;
    int draws;
  };
  for (Case c : {Case{1, 0}, Case{499, 498}, Case{500, 499}, Case{501, 499}, Case{512, 499}, Case{1024, 499}}) {
    SetUp();
    auto trace = last_trace(lines_of(plot({ch1_wave(ramp(c.count))})));
    ASSERT_FALSE(trace.empty()) << c.count;
    EXPECT_EQ(trace[0], "PU; PA  250.0,  200.0;") << c.count;  // raw 27 on the bottom edge
    EXPECT_EQ(count_prefix(trace, "PD; "), c.draws) << c.count;
    EXPECT_EQ(static_cast<int>(trace.size()), 1 + c.draws) << c.count;
  }
}

TEST_F(PlotFile, YtPointsOneUnitApartWithoutClipping) {
  auto trace = last_trace(lines_of(plot({ch1_wave({0, 127, 227, 255})})));
  EXPECT_EQ(trace, (std::vector<std::string>{"PU; PA  250.0,  146.0;", "PD; PA  251.0,  400.0;",
                                             "PD; PA  252.0,  600.0;", "PD; PA  253.0,  656.0;"}));
}

TEST_F(PlotFile, CurveWithoutPointsKeepsItsPenSelects) {
  std::string bytes = plot({ch1_wave({})});
  EXPECT_EQ(bytes.substr(bytes.size() - 14), "SP 1;\r\nSP 0;\r\n");
  SetUp();
  bytes = plot({xy_wave(1, 1, {0x80})});
  EXPECT_EQ(bytes.substr(bytes.size() - 14), "SP 1;\r\nSP 0;\r\n");
}

TEST_F(PlotFile, XyPairsAreYThenX) {
  auto trace = last_trace(lines_of(plot({xy_wave(1, 1, {27, 0, 127, 125, 227, 250})})));
  EXPECT_EQ(trace,
            (std::vector<std::string>{"PU; PA  250.0,  200.0;", "PD; PA  500.0,  400.0;", "PD; PA  750.0,  600.0;"}));
}

TEST_F(PlotFile, XyLastValueWithoutPartnerIsDropped) {
  auto trace = last_trace(lines_of(plot({xy_wave(1, 1, {27, 0, 127, 125, 99})})));
  EXPECT_EQ(trace, (std::vector<std::string>{"PU; PA  250.0,  200.0;", "PD; PA  500.0,  400.0;"}));
}

// Pairs from index 0 to 510 hold (Y 127, X 125); what follows varies.
std::vector<int> xy_curve_with_tail(const std::vector<int>& tail) {
  std::vector<int> samples;
  for (int k = 0; k < 512; k += 2) samples.insert(samples.end(), {127, 125});
  samples.insert(samples.end(), tail.begin(), tail.end());
  return samples;
}

TEST_F(PlotFile, XyCurveEndsAtTheFirstZeroFromIndex512) {
  struct Case {
    const char* what;
    std::vector<int> tail;               // values from index 512 on
    std::vector<std::string> after_510;  // trace lines after the draw of pair 510
  };
  const std::vector<Case> cases = {
      {"all zero: ends after pair 510", std::vector<int>(512, 0), {}},
      {"a zero Y ends it even with later values", {0, 9, 5, 5}, {}},
      {"no zero: every pair drawn", {28, 1, 127, 250}, {"PD; PA  252.0,  202.0;", "PD; PA  750.0,  400.0;"}},
      {"Y on the bottom edge and X 0 at 512: ends", {27, 0, 127, 250}, {}},
      {"a zero X: that pair ends at X 0, the rest is 0", {127, 0, 5, 5, 6, 6}, {"PD; PA  250.0,  400.0;"}},
      {"no next pair: nothing to end", {}, {}},
  };
  for (const auto& c : cases) {
    SetUp();
    auto trace = last_trace(lines_of(plot({xy_wave(1, 1, xy_curve_with_tail(c.tail))})));
    ASSERT_GE(trace.size(), 256u) << c.what;
    EXPECT_EQ(count_prefix(trace, "PD; "), static_cast<int>(255 + c.after_510.size())) << c.what;
    std::vector<std::string> after(trace.begin() + 256, trace.end());
    EXPECT_EQ(after, c.after_510) << c.what;
  }
}

TEST_F(PlotFile, XyZerosBelowIndex512AreOrdinaryValues) {
  std::vector<int> samples = {127, 125, 0, 0, 0, 0, 127, 125};
  auto trace = last_trace(lines_of(plot({xy_wave(1, 1, samples)})));
  EXPECT_EQ(trace, (std::vector<std::string>{"PU; PA  500.0,  400.0;", "PD; PA  250.0,  146.0;",
                                             "PD; PA  250.0,  146.0;", "PD; PA  500.0,  400.0;"}));
}

TEST_F(PlotFile, ReadErrorEndsThePlotWithWhatWasWritten) {
  std::string bytes = plot({ch1_wave(FOUR_SAMPLES), "CURV CH1:0101"});
  EXPECT_EQ(status_, 256 - 15);
  EXPECT_EQ(fake::err_text(), "Premature end of input\n");
  EXPECT_EQ(bytes.substr(bytes.size() - 7), "SP 0;\r\n");  // the first trace is complete
}

}  // namespace
