#include "convert/curve_rows.h"

CurveRowWalk::CurveRowWalk(const WaveSettings& settings, const WaveRecord& record, double* volts, XyEnd reading)
    : volts_(volts) {
  const int count = curve_length(record);
  convert_to_volts(settings, record, volts);
  const bool xy = record.channel == CHANNEL_XY;
  values_row_ = xy ? 2 : 1;
  rows_ = xy ? xy_pairs(volts, count, XY_END_MARKER, reading) : count;
  const TimeAxis axis = time_axis(settings);
  seconds_sample_ = axis.seconds_sample;
  time_ = axis.first_time;
}

bool CurveRowWalk::next(CurveRow& row) {
  if (done_ >= rows_) return false;
  const int value = done_ * values_row_;
  row = {done_, value, time_, volts_[value], values_row_ == 2 ? volts_[value + 1] : 0.0};
  time_ += seconds_sample_;
  ++done_;
  return true;
}
