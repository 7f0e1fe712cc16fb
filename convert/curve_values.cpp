#include "convert/curve_values.h"

#include <algorithm>
#include <array>
#include <new>

#include "driver/errors.h"
#include "driver/tool.h"

const char* channel_name(int channel) {
  switch (channel) {
    case CHANNEL_XY:
      return "XY";
    case CHANNEL_1:
      return "CH1";
    default:
      return "CH2";
  }
}

ChannelFields channel1_fields(const WaveSettings& s) { return {s.ch1_volts_div, s.ch1_coupling, s.ch1_invert}; }
ChannelFields channel2_fields(const WaveSettings& s) { return {s.ch2_volts_div, s.ch2_coupling, s.ch2_invert}; }

ChannelFields y_channel_fields(const WaveSettings& settings, int channel) {
  return channel == CHANNEL_1 ? channel1_fields(settings) : channel2_fields(settings);
}

const char* curve_source_name(const WaveRecord& record) {
  const std::string_view preamble(record.preamble);
  for (const char* location : LOCATION_NAMES)
    if (preamble.ends_with(location)) return location;
  return channel_name(record.channel);
}

int curve_length(const WaveRecord& record) { return std::clamp<int>(record.count, 0, static_cast<int>(MAX_SAMPLES)); }

VoltsBuffer::VoltsBuffer(int count) {
  if (count <= 0) return;
  values_.reset(new (std::nothrow) double[static_cast<std::size_t>(count)]);
  if (!values_) fatal_error(E_OUT_OF_MEMORY, "");
}

namespace {

void convert_yt(double volts_code, const int16_t* raw, int count, double* volts) {
  for (int i = 0; i < count; ++i) volts[i] = (raw[i] - ZERO_CODE) * volts_code;
}

// The raw samples are consumed one by one; a raw 0 met at a pair index of
// XY_END_FROM or more is never consumed, so everything after it is the end
// marker.
void convert_xy(double y_code, double x_code, const int16_t* raw, int count, double* volts) {
  int next = 0;  // the next unread raw sample
  auto at_end = [&](int k) { return k >= XY_END_FROM && raw[next] == 0; };
  for (int k = 0; k < count; k += 2) {
    if (at_end(k)) {
      volts[k] = XY_END_MARKER;
    } else {
      volts[k] = (raw[next] - ZERO_CODE) * y_code;
      ++next;
    }
    if (k + 1 >= count) break;
    if (at_end(k)) {
      volts[k + 1] = XY_END_MARKER;
    } else {
      volts[k + 1] = raw[next] * x_code;
      ++next;
    }
  }
}

}  // namespace

bool xy_curve_stops_after(const double* values, int count, int last, double end) {
  return last >= XY_END_CHECK_FROM && last + 2 < count && values[last + 1] == end && values[last + 2] == end;
}

int xy_pairs(const double* values, int count, double end, XyEnd reading) {
  int pairs = 0;
  for (int k = 0; k + 1 < count; k += 2) {
    if (reading == XyEnd::measurement && (values[k] == end || values[k + 1] == end)) break;
    ++pairs;
    if (reading == XyEnd::file_format && xy_curve_stops_after(values, count, k + 1, end)) break;
  }
  return pairs;
}

void convert_to_volts(const WaveSettings& settings, const WaveRecord& record, double* volts) {
  int count = curve_length(record);
  double ch1_code = volts_div_entry(settings.ch1_volts_div).volts_code;
  double ch2_code = volts_div_entry(settings.ch2_volts_div).volts_code;
  switch (record.channel) {
    case CHANNEL_XY:
      convert_xy(ch2_code, ch1_code, record.samples, count, volts);
      break;
    case CHANNEL_1:
      convert_yt(ch1_code, record.samples, count, volts);
      break;
    default:
      convert_yt(ch2_code, record.samples, count, volts);
      break;
  }
}

namespace {

// Indexed by trig_position: POST, MID, PRE.
constexpr std::array<float, 3> FIRST_TIME_BY_POSITION = {FIRST_TIME_POST, FIRST_TIME_MID, FIRST_TIME_PRE};

}  // namespace

float first_time_factor(const WaveSettings& settings) {
  if (settings.acq_flag1 != 1) return FIRST_TIME_UNTRIGGERED;
  if (settings.trig_position < 0 || settings.trig_position >= static_cast<int>(FIRST_TIME_BY_POSITION.size()))
    return FIRST_TIME_UNTRIGGERED;
  return FIRST_TIME_BY_POSITION[settings.trig_position];
}

TimeAxis time_axis(const WaveSettings& settings) {
  double dt = time_div_entry(settings.time_div).seconds_sample;
  // Without seconds per sample every time is 0, never "-0".
  if (dt == 0.0) return {0.0, 0.0};
  return {dt, dt * first_time_factor(settings)};
}
