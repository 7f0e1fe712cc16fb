// The time axis of a curve, shared by gridwave and tagwave.
#pragma once
#include "waveform/waveform.h"

// Time of the first sample, in samples, by where the trigger sat in the
// record (acquisition flag 1 set) or the fixed lead-in (flag clear).
constexpr float FIRST_TIME_POST = -448.0f;
constexpr float FIRST_TIME_MID = -255.0f;
constexpr float FIRST_TIME_PRE = -127.0f;
constexpr float FIRST_TIME_UNTRIGGERED = -5.0f;

struct TimeAxis {
  double seconds_sample;  // the step from one sample (or XY pair) to the next
  double first_time;      // seconds
};

// The factor by which the seconds per sample give the first time. A trigger
// position without a name (3) places nothing: it gets the untriggered lead-in.
float first_time_factor(const WaveSettings& settings);

// A time base without a table entry takes what time_div_entry gives for it
// (no seconds per division), so the header's time base and the time column
// agree: every time is 0.
TimeAxis time_axis(const WaveSettings& settings);
