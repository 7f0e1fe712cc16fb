// A curve's values as the converters write them: its sample codes in volts
// (shared by gridwave, tagwave and, for the XY end, plotwave) and its time
// axis (gridwave and tagwave).
#pragma once
#include <cstddef>
#include <memory>

#include "waveform/waveform.h"

// Put in place of the samples that are missing at the end of an XY curve.
constexpr double XY_END_MARKER = -5000.0;

// An XY curve may end early only from this index on; raw zeros before it are
// ordinary samples.
constexpr int XY_END_FROM = 512;

// The rows of an XY curve stop after the pair (or value) at this index or
// later when what follows is nothing but end markers.
constexpr int XY_END_CHECK_FROM = XY_END_FROM - 2;

// True when an XY curve of count values stops after the value at index last:
// it lies at XY_END_CHECK_FROM or later and the next two values are both
// end, the end marker in the caller's units. A table or a trace of pairs
// asks after the second value of each pair.
bool xy_curve_stops_after(const double* values, int count, int last, double end);

// How a form reads the end of an XY curve. The file formats (gridwave's
// TAB table, tagwave's ADIF text) keep their own: a pair is written until
// what follows is nothing but end markers, so an end on an X value leaves a
// pair whose X is the marker. A measurement (the CSV, the sigrok session,
// the Python module's arrays) never shows the marker as a volt: it ends
// before the first pair that holds one.
enum class XyEnd { file_format, measurement };

// The complete pairs of an XY curve of count values that a form of that
// reading holds, end the end marker in the caller's units; the lone Y of a
// curve of odd length is no point of the figure.
int xy_pairs(const double* values, int count, double end, XyEnd reading);

// The code of a channel's zero line.
constexpr int ZERO_CODE = 128;

// "XY", "CH1" or "CH2" by the record's channel.
const char* channel_name(int channel);

// The settings of one vertical channel.
struct ChannelFields {
  int volts_div;
  int coupling;
  int invert;
};

ChannelFields channel1_fields(const WaveSettings& settings);
ChannelFields channel2_fields(const WaveSettings& settings);

// The channel of a curve's Y (its volts): channel 1 for a CH1 curve, else
// channel 2, which is Y in an XY display.
ChannelFields y_channel_fields(const WaveSettings& settings, int channel);

// The location the preamble names ("CURV REF2": "REF2"), else the
// channel's name.
const char* curve_source_name(const WaveRecord& record);

// The number of values of the record's curve, never more than the sample
// buffer holds.
int curve_length(const WaveRecord& record);

// One double per value of a curve, got for one file and freed with it. A curve
// of no values needs no buffer; when the memory cannot be had the program ends
// with E_OUT_OF_MEMORY.
class VoltsBuffer {
 public:
  explicit VoltsBuffer(int count);
  double* data() { return values_.get(); }
  const double* data() const { return values_.get(); }

 private:
  std::unique_ptr<double[]> values_;
};

// Fills volts with the curve_length(record) values of the curve.
// YT: (code - 128) times the channel's volts per code.
// XY: pairs of Y (channel 2, zero at 128) then X (channel 1, scaled from 0);
// from XY_END_FROM on, a raw 0 ends the curve and every value from there on
// is XY_END_MARKER.
void convert_to_volts(const WaveSettings& settings, const WaveRecord& record, double* volts);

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
