// The simulated instrument's front panel: each channel's volts per
// division, coupling, invert and the shape it is fed, the time base, the
// trigger and the acquisition mode; and the q57sim options that set them.
// Every setting is an index into the waveform layer's tables, so each of
// their entries can be tried without the instrument.
#pragma once
#include <array>
#include <span>
#include <string>
#include <string_view>

enum class Shape { Sine, Square, Triangle, Noise };

struct ChannelPanel {
  int volts_div;
  int coupling;
  int invert;
  Shape shape;
  double frequency;  // hertz; 0: two periods over the ten divisions at any time base
};

constexpr int CHANNEL_COUNT = 2;
// The trigger source as the instrument shows it: on the channel queried.
constexpr int TRIGGER_ON_CHANNEL_SHOWN = -1;

// The defaults: CH1 a sine at 1 V/div, CH2 a square wave at 2 V/div, both
// DC, 1 ms/div, trigger NORM on the channel shown, slope +, MID,
// acquisition NORM.
struct FrontPanel {
  std::array<ChannelPanel, CHANNEL_COUNT> channels = {{
      {7, 0, 0, Shape::Sine, 0.0},
      {8, 0, 0, Shape::Square, 0.0},
  }};
  int time_div = 13;
  int trig_mode = 0;
  int trig_source = TRIGGER_ON_CHANNEL_SHOWN;
  int trig_slope = 0;
  int trig_position = 1;
  int acq_mode = 0;
};

// The option names the panel takes, each with a value.
extern const std::span<const std::string_view> PANEL_OPTIONS;

// Sets the panel from the option `name` (one of PANEL_OPTIONS) and its
// value; "" when taken, else what is wrong, naming the value.
std::string apply_panel_option(std::string_view name, std::string_view value, FrontPanel& panel);
