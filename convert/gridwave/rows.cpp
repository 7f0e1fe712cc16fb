#include "convert/gridwave/rows.h"

#include "convert/curve_rows.h"

namespace {

void write_yt_row(RowWriter& w, const WaveRecord& record, const CurveRow& row) {
  w.count(row.number + 1.0);
  w.separator();
  w.count(record.samples[row.value]);
  w.separator();
  w.value(row.time);
  w.separator();
  w.value(row.y);
  w.line_end();
}

// X before Y, the raw codes before the volts.
void write_xy_row(RowWriter& w, const WaveRecord& record, const CurveRow& row) {
  w.count(record.samples[row.value + 1]);
  w.separator();
  w.count(record.samples[row.value]);
  w.separator();
  w.value(row.x);
  w.separator();
  w.value(row.y);
  w.separator();
  w.value(row.time);
  w.line_end();
}

}  // namespace

void write_rows(RowWriter& w, const WaveSettings& settings, const WaveRecord& record, VoltsBuffer& volts) {
  CurveRowWalk walk(settings, record, volts.data(), w.xy_end());
  const bool xy = record.channel == CHANNEL_XY;
  for (CurveRow row; walk.next(row);) {
    if (xy)
      write_xy_row(w, record, row);
    else
      write_yt_row(w, record, row);
  }
}
