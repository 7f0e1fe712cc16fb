// The rows of a curve as the converters give them: one a value of a YT
// curve, one a pair of an XY curve up to the end its reading gives, each
// with its time. gridwave's table and CSV write them; the Python module
// copies them into its arrays.
#pragma once
#include "convert/curve_values.h"

struct CurveRow {
  int number;   // from 0
  int value;    // the index in the curve of the row's value (YT) or its pair's Y (XY)
  double time;  // seconds
  double y;     // volts: the value of a YT curve, the pair's Y
  double x;     // the pair's X volts (XY); 0 for YT
};

// Fills volts (curve_length(record) values, got by the caller) and gives
// the rows in order. The time is accumulated row by row, each the one
// before plus the seconds per sample, never first time plus a multiple.
class CurveRowWalk {
 public:
  CurveRowWalk(const WaveSettings& settings, const WaveRecord& record, double* volts, XyEnd reading);

  int rows() const { return rows_; }
  // The next row into row; false after the last.
  bool next(CurveRow& row);

 private:
  const double* volts_;
  int values_row_;  // 1 (YT) or 2 (XY)
  int rows_;
  int done_ = 0;
  double seconds_sample_;
  double time_;
};
