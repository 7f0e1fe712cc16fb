#include <algorithm>

#include "convert/curve_values.h"
#include "convert/plotwave/drawing.h"

void convert_yt(const WaveRecord& record, double* coords) {
  int length = curve_length(record);
  for (int i = 0; i < length; ++i) coords[i] = y_units(record.samples[i]);
}

// Pairs of Y then X.
void convert_xy(const WaveRecord& record, double* coords) {
  int length = curve_length(record);
  bool ended = false;
  for (int i = 0; i < length; ++i) {
    int raw = record.samples[i];
    ended = ended || (i >= XY_END_FROM && raw == 0);
    if (ended)
      coords[i] = 0;
    else
      coords[i] = i % 2 == 0 ? y_units(raw) : x_units(raw);
  }
}

void draw_yt_trace(const Plot& plot, const double* coords, int length, int16_t pen) {
  plot_pen(plot, pen);
  int points = std::min(length, MAX_YT_POINTS);
  for (int i = 0; i < points; ++i) {
    auto x = static_cast<float>(i);
    auto y = static_cast<float>(coords[i]);
    if (i == 0)
      plot_move(plot, x, y);
    else
      plot_draw(plot, x, y);
  }
  plot_pen(plot, 0);
}

// A last value without a partner is dropped.
void draw_xy_trace(const Plot& plot, const double* coords, int length, int16_t pen) {
  plot_pen(plot, pen);
  for (int k = 0; k + 1 < length; k += 2) {
    auto x = static_cast<float>(coords[k + 1]);
    auto y = static_cast<float>(coords[k]);
    if (k == 0) {
      plot_move(plot, x, y);
      continue;
    }
    plot_draw(plot, x, y);
    if (xy_curve_stops_after(coords, length, k + 1, 0)) break;
  }
  plot_pen(plot, 0);
}
