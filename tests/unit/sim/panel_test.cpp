// The front panel's options, and the curves and settings bytes a panel gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sim/curve.h"
#include "sim/options.h"
#include "waveform/waveform.h"

namespace {

OptionsOutcome parse(std::vector<const char*> args, SimOptions& options, std::string& error) {
  args.insert(args.begin(), "q57sim");
  return parse_options(static_cast<int>(args.size()), args.data(), options, error);
}

FrontPanel panel_of(std::vector<const char*> args) {
  SimOptions options;
  std::string error;
  EXPECT_EQ(parse(args, options, error), OptionsOutcome::Run) << args[0] << ": " << error;
  return options.panel;
}

// Each option with a value, and the name the setting it chose has in the
// waveform layer's tables.
struct NamedCase {
  std::vector<const char*> args;
  const char* (*name_of)(const FrontPanel&);
  const char* name;
};

const char* ch1_volts(const FrontPanel& p) { return volts_div_entry(p.channels[0].volts_div).name; }
const char* ch2_volts(const FrontPanel& p) { return volts_div_entry(p.channels[1].volts_div).name; }
const char* ch1_coupling(const FrontPanel& p) { return coupling_name(p.channels[0].coupling); }
const char* ch2_coupling(const FrontPanel& p) { return coupling_name(p.channels[1].coupling); }
const char* ch1_invert(const FrontPanel& p) { return invert_name(p.channels[0].invert); }
const char* ch2_invert(const FrontPanel& p) { return invert_name(p.channels[1].invert); }
const char* time_base(const FrontPanel& p) { return time_div_entry(p.time_div).name; }
const char* trigger_mode(const FrontPanel& p) { return trig_mode_name(p.trig_mode); }
const char* trigger_source(const FrontPanel& p) { return trig_source_name(p.trig_source); }
const char* trigger_slope(const FrontPanel& p) { return trig_slope_name(p.trig_slope); }
const char* trigger_position(const FrontPanel& p) { return trig_position_name(p.trig_position); }
const char* acquisition(const FrontPanel& p) { return acq_mode_name(p.acq_mode); }

TEST(PanelOptions, EachSettingByNameOrNumber) {
  const NamedCase cases[] = {
      {{"--ch1-volts", "0.2V"}, ch1_volts, "0.2V"},
      {{"--ch1-volts=0.2"}, ch1_volts, "0.2V"},
      {{"--ch2-volts", "5mv"}, ch2_volts, "5 mV"},
      {{"--ch2-volts", "5e-3"}, ch2_volts, "5 mV"},
      {{"--ch2-volts", "500"}, ch2_volts, "500V"},
      {{"--ch1-coupling", "AC"}, ch1_coupling, "AC"},
      {{"--ch2-coupling=gnd"}, ch2_coupling, "GND"},
      {{"--ch1-invert", "ON"}, ch1_invert, "ON"},
      {{"--ch2-invert", "on"}, ch2_invert, "ON"},
      {{"--time-div", "0.2us"}, time_base, "0.2us"},
      {{"--time-div", "5e-8"}, time_base, "50ns"},
      {{"--time-div=20s"}, time_base, "20s"},
      {{"--trigger-mode", "SSEQ"}, trigger_mode, "SSEQ"},
      {{"--trigger-source", "EXT"}, trigger_source, "EXT"},
      {{"--trigger-source", "vert"}, trigger_source, "VERT"},
      {{"--trigger-slope", "-"}, trigger_slope, "-"},
      {{"--trigger-position", "PRE"}, trigger_position, "PRE"},
      {{"--acquisition", "CONTENV"}, acquisition, "CONTENV"},
  };
  for (const NamedCase& c : cases) EXPECT_STREQ(c.name_of(panel_of(c.args)), c.name) << c.args[0];
}

TEST(PanelOptions, EveryVoltsAndTimeEntryByItsNameAndItsNumber) {
  for (int i = 0; i < VOLTS_DIV_ENTRIES; ++i) {
    const VoltsDivEntry& entry = volts_div_entry(i);
    const std::string number = std::to_string(entry.volts_div);
    EXPECT_EQ(panel_of({"--ch1-volts", entry.name}).channels[0].volts_div, i) << entry.name;
    EXPECT_EQ(panel_of({"--ch2-volts", number.c_str()}).channels[1].volts_div, i) << number;
  }
  for (int i = 0; i < TIME_DIV_ENTRIES; ++i) {
    const TimeDivEntry& entry = time_div_entry(i);
    char number[32];
    std::snprintf(number, sizeof number, "%g", entry.seconds_div);
    EXPECT_EQ(panel_of({"--time-div", entry.name}).time_div, i) << entry.name;
    EXPECT_EQ(panel_of({"--time-div", number}).time_div, i) << number;
  }
}

TEST(PanelOptions, ShapesAndFrequencies) {
  const std::pair<const char*, Shape> shapes[] = {
      {"sine", Shape::Sine}, {"SQUARE", Shape::Square}, {"triangle", Shape::Triangle}, {"noise", Shape::Noise}};
  for (const auto& [name, shape] : shapes) {
    EXPECT_EQ(panel_of({"--ch1-shape", name}).channels[0].shape, shape) << name;
    EXPECT_EQ(panel_of({"--ch2-shape", name}).channels[1].shape, shape) << name;
  }
  FrontPanel panel = panel_of({"--ch1-freq", "1000", "--ch2-freq=2.5e3"});
  EXPECT_EQ(panel.channels[0].frequency, 1000.0);
  EXPECT_EQ(panel.channels[1].frequency, 2500.0);
}

// Without the options the panel is the one the simulator always had.
TEST(PanelOptions, DefaultsAreTheFixedPanel) {
  FrontPanel panel = panel_of({});
  EXPECT_STREQ(ch1_volts(panel), "1V");
  EXPECT_STREQ(ch2_volts(panel), "2V");
  EXPECT_STREQ(time_base(panel), "1ms");
  EXPECT_EQ(panel.channels[0].shape, Shape::Sine);
  EXPECT_EQ(panel.channels[1].shape, Shape::Square);
  EXPECT_EQ(panel.trig_source, TRIGGER_ON_CHANNEL_SHOWN);
}

struct Refusal {
  std::vector<const char*> args;
  const char* error;
};

TEST(PanelOptions, RefusesWhatNoTableHolds) {
  const Refusal cases[] = {
      {{"--ch1-volts", "0.3"},
       "volts per division must be one of 5 mV, 10mV, 20mV, 50mV, 0.1V, 0.2V, 0.5V, 1V, 2V, 5V, 10V, 20V, 50V, "
       "100V, 200V, 500V (or the number): 0.3"},
      {{"--ch2-volts", "?"}, nullptr},
      {{"--ch1-volts", "200mV"}, nullptr},
      {{"--time-div", "3ms"}, nullptr},
      {{"--time-div", "?"}, nullptr},
      {{"--time-div", "30"}, nullptr},
      {{"--ch1-coupling", "XX"}, "coupling must be one of DC, AC, GND, OFF: XX"},
      {{"--ch2-invert", "yes"}, "invert must be one of OFF, ON: yes"},
      {{"--ch1-shape", "sawtooth"}, "shape must be one of sine, square, triangle, noise: sawtooth"},
      {{"--ch1-freq", "-1"}, "frequency must be 0 to 1e9 hertz: -1"},
      {{"--ch2-freq", "2e9"}, "frequency must be 0 to 1e9 hertz: 2e9"},
      {{"--ch1-freq", "nan"}, nullptr},
      {{"--ch1-freq", "1kHz"}, nullptr},
      {{"--trigger-mode", "4"}, "trigger mode must be one of NORM, AUTOLVL, AUTOBL, SSEQ: 4"},
      {{"--trigger-source", "CH3"}, "trigger source must be one of VERT, CH1, CH2, EXT: CH3"},
      {{"--trigger-slope", "up"}, "trigger slope must be one of +, -: up"},
      {{"--trigger-position", "?"}, "trigger position must be one of POST, MID, PRE: ?"},
      {{"--acquisition", ""}, "acquisition mode must be one of NORM, ENV, AVG, CONTENV: "},
      {{"--time-div"}, "missing value for --time-div"},
      {{"--ch1-volts"}, "missing value for --ch1-volts"},
      {{"--ch3-volts", "1V"}, "unknown option: --ch3-volts"},
      {{"--ch1-gain", "1"}, "unknown option: --ch1-gain"},
  };
  for (const Refusal& c : cases) {
    SimOptions options;
    std::string error;
    EXPECT_EQ(parse(c.args, options, error), OptionsOutcome::Error) << c.args[0] << " " << error;
    if (c.error != nullptr) {
      EXPECT_EQ(error, c.error);
    } else {
      ASSERT_GT(c.args.size(), 1u);
      const std::string value = std::string(": ") + c.args[1];
      EXPECT_EQ(error.substr(error.size() - std::min(error.size(), value.size())), value) << error;
    }
  }
}

TEST(PanelOptions, HelpNamesEachOption) {
  for (std::string_view name : PANEL_OPTIONS)
    EXPECT_NE(std::string(HELP_TEXT).find(std::string(name) + " "), std::string::npos) << name;
}

// --- the panel in the curve ---

LiveCurve acquired(const FrontPanel& panel, int channel, int count = 1024, uint32_t frame = 0) {
  Rng rng = make_rng(3);
  return acquire_live(panel, channel, count, frame, rng);
}

TEST(PanelCurve, SettingsBytesHoldEverySetting) {
  FrontPanel panel = panel_of({"--ch1-volts",        "5mV",  "--ch1-coupling",   "OFF", "--ch1-invert",    "ON",
                               "--ch2-volts",        "500V", "--ch2-coupling",   "AC",  "--time-div",      "20s",
                               "--trigger-mode",     "SSEQ", "--trigger-source", "EXT", "--trigger-slope", "-",
                               "--trigger-position", "PRE",  "--acquisition",    "AVG"});
  for (int channel : {1, 2}) {
    const std::array<uint8_t, SETTINGS_BYTES> b = acquired(panel, channel, 4).settings;
    EXPECT_STREQ(volts_div_entry(b[0] & 0x0F).name, "5 mV");
    EXPECT_STREQ(coupling_name((b[0] >> 4) & 3), "OFF");
    EXPECT_STREQ(invert_name(b[0] >> 7), "ON");
    EXPECT_STREQ(volts_div_entry(b[1] & 0x0F).name, "500V");
    EXPECT_STREQ(coupling_name((b[1] >> 4) & 3), "AC");
    EXPECT_STREQ(invert_name(b[1] >> 7), "OFF");
    EXPECT_STREQ(time_div_entry(b[2] & 0x1F).name, "20s");
    EXPECT_EQ(b[2] & 0x40, 0) << "not XY";
    EXPECT_STREQ(trig_mode_name(b[3] & 7), "SSEQ");
    EXPECT_STREQ(trig_source_name((b[3] >> 3) & 3), "EXT") << "a source given holds for both channels";
    EXPECT_STREQ(trig_slope_name((b[3] >> 5) & 1), "-");
    EXPECT_STREQ(trig_position_name(b[3] >> 6), "PRE");
    EXPECT_STREQ(acq_mode_name((b[4] >> 2) & 3), "AVG");
    EXPECT_EQ((b[4] >> 6) & 1, channel == 1 ? 1 : 0);
  }
}

int crossings_upward(const std::vector<uint8_t>& samples) {
  int n = 0;
  for (std::size_t i = 1; i < samples.size(); ++i) n += samples[i - 1] < 118 && samples[i] >= 118;
  return n;
}

TEST(PanelCurve, EachShape) {
  // A square jumps between two levels, 2 divisions either side; a triangle
  // and a sine pass through every level; noise fills the screen's middle.
  LiveCurve square = acquired(panel_of({"--ch1-shape", "square"}), 1);
  for (uint8_t s : square.samples) EXPECT_NEAR(std::abs(s - 128), 51, 1) << int(s);
  LiveCurve triangle = acquired(panel_of({"--ch2-shape", "triangle"}), 2);
  auto [tmin, tmax] = std::minmax_element(triangle.samples.begin(), triangle.samples.end());
  EXPECT_NEAR(*tmin, 64, 2);
  EXPECT_NEAR(*tmax, 192, 2);
  // Its rising edge climbs 64 codes in a quarter period of 64 samples.
  EXPECT_NEAR(triangle.samples[32], 128 + 32, 1);
  EXPECT_NEAR(triangle.samples[64], 192, 1);
  EXPECT_NEAR(triangle.samples[128], 128, 1);
  EXPECT_EQ(crossings_upward(triangle.samples), 4);
  LiveCurve noise = acquired(panel_of({"--ch1-shape", "noise"}), 1);
  auto [nmin, nmax] = std::minmax_element(noise.samples.begin(), noise.samples.end());
  EXPECT_LE(*nmin, 70);
  EXPECT_GE(*nmax, 186);
  EXPECT_GT(crossings_upward(noise.samples), 50);
}

TEST(PanelCurve, GroundedIsTheCentreLineAndInvertedIsUpsideDown) {
  for (uint8_t s : acquired(panel_of({"--ch2-coupling", "GND"}), 2).samples) EXPECT_NEAR(s, 128, 1);
  LiveCurve plain = acquired(panel_of({}), 2);
  LiveCurve inverted = acquired(panel_of({"--ch2-invert", "ON"}), 2);
  for (std::size_t i = 0; i < plain.samples.size(); ++i)
    EXPECT_NEAR(inverted.samples[i] - 128, 128 - plain.samples[i], 2) << i;
}

// Periods on the screen: the frequency times the ten divisions' seconds.
TEST(PanelCurve, FrequencyAtTheTimeBase) {
  struct Case {
    const char* time_div;
    const char* frequency;
    int periods;  // in 1024 samples, twenty divisions
  };
  const Case cases[] = {{"1ms", "0", 4},      {"1ms", "200", 4},   {"1ms", "500", 10},
                        {"0.2us", "5e6", 20}, {"20s", "0.05", 20}, {"50ns", "0", 4}};
  for (const Case& c : cases) {
    FrontPanel panel = panel_of(
        {"--time-div", c.time_div, "--ch1-freq", c.frequency, "--ch2-freq", c.frequency, "--ch2-shape", "sine"});
    for (int channel : {1, 2}) {
      int crossings = crossings_upward(acquired(panel, channel).samples);
      EXPECT_NEAR(crossings, c.periods, 1) << c.time_div << " " << c.frequency << " CH" << channel;
    }
  }
}

}  // namespace
