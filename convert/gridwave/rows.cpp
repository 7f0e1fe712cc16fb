#include "convert/gridwave/rows.h"

namespace {

// The time is accumulated row by row.
void write_yt_rows(RowWriter& w, const WaveRecord& record, const double* volts, TimeAxis axis) {
  int count = curve_length(record);
  double t = axis.first_time;
  for (int i = 0; i < count; ++i) {
    w.count(i + 1.0);
    w.separator();
    w.count(record.samples[i]);
    w.separator();
    w.value(t);
    w.separator();
    w.value(volts[i]);
    w.line_end();
    t += axis.seconds_sample;
  }
}

// The lone Y value that ends a curve of odd length is no point of the
// figure and gets no row.
void write_xy_rows(RowWriter& w, const WaveRecord& record, const double* volts, TimeAxis axis) {
  const int pairs = xy_pairs(volts, curve_length(record), XY_END_MARKER, w.xy_end());
  const int16_t* raw = record.samples;
  double t = axis.first_time;
  for (int k = 0; k < 2 * pairs; k += 2) {
    w.count(raw[k + 1]);
    w.separator();
    w.count(raw[k]);
    w.separator();
    w.value(volts[k + 1]);
    w.separator();
    w.value(volts[k]);
    w.separator();
    w.value(t);
    w.line_end();
    t += axis.seconds_sample;
  }
}

}  // namespace

void write_rows(RowWriter& w, const WaveSettings& settings, const WaveRecord& record, VoltsBuffer& volts) {
  convert_to_volts(settings, record, volts.data());
  TimeAxis axis = time_axis(settings);
  if (record.channel == CHANNEL_XY)
    write_xy_rows(w, record, volts.data(), axis);
  else
    write_yt_rows(w, record, volts.data(), axis);
}
