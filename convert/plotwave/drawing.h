// The drawing of one plot: graticule, trace labels and traces, in graticule
// units, through the calls of plot_writer.h.
#pragma once
#include <algorithm>
#include <cstdint>

#include "convert/plotwave/plot_writer.h"
#include "driver/paths.h"
#include "waveform/waveform.h"

// Graticule size: 10 by 8 divisions of 50 units.
constexpr int GRATICULE_WIDTH = 500;
constexpr int GRATICULE_HEIGHT = 400;
constexpr int DIVISION = 50;
constexpr int MINOR_DIVISION = 10;  // a fifth of a division

// A YT trace is one unit per point across the graticule.
constexpr int MAX_YT_POINTS = GRATICULE_WIDTH;

// The outer frame around graticule and labels.
constexpr int FRAME_LEFT = -25;
constexpr int FRAME_RIGHT = 525;
constexpr int FRAME_BOTTOM = -48;
constexpr int FRAME_TOP = 448;

// The title sits above the graticule, centred; it is at most MAX_PATH_TEXT
// characters long.
constexpr float TITLE_X = 250;
constexpr float TITLE_Y = 420;

// Trace labels: one column per pair of divisions below the graticule, two
// rows inside the frame.
constexpr float LABEL_COLUMN_FIRST = 50;
constexpr float LABEL_COLUMN_STEP = 100;
constexpr float LOWER_LABEL_Y = -35;
constexpr float UPPER_LABEL_Y = -16;

// A raw code of 27 lies on the bottom edge, 127 on the centre line and 227
// on the top edge: 25 codes to a division. A sample is two hex digits, so
// a trace reaches from code 0 to code 255, below and above the graticule,
// and an XY trace's X from 0 to twice 255, past its right edge.
constexpr int RAW_BOTTOM = 27;
constexpr int UNITS_PER_CODE = 2;
constexpr int RAW_LOWEST = 0;
constexpr int RAW_HIGHEST = 0xFF;
constexpr double y_units(int raw) { return UNITS_PER_CODE * (raw - RAW_BOTTOM); }
constexpr double x_units(int raw) { return UNITS_PER_CODE * raw; }

// Everything a plot can draw lies in PLOT_EXTENT, in graticule units: the
// frame, the graticule, every trace code, and the labels. A label is taken
// a whole character cell wider on either side than the characters the
// plotter draws, and its characters as tall as two rows of the plot's
// character height above the baseline and one below, which holds a
// picture's font around them too.
constexpr double LABEL_HEIGHT_UNITS = USER_HEIGHT * LABEL_HEIGHT_PERCENT / 100;
constexpr double label_left(float x, std::size_t length) { return label_first(x, length) - LABEL_CELL_WIDTH; }
constexpr double label_right(float x, std::size_t length) {
  return label_first(x, length) + static_cast<double>(length + 1) * LABEL_CELL_WIDTH;
}
constexpr PlotExtent PLOT_EXTENT = {
    std::min({static_cast<double>(FRAME_LEFT), label_left(TITLE_X, MAX_PATH_TEXT), x_units(RAW_LOWEST)}),
    std::min({static_cast<double>(FRAME_BOTTOM), y_units(RAW_LOWEST), LOWER_LABEL_Y - LABEL_HEIGHT_UNITS}),
    std::max({static_cast<double>(FRAME_RIGHT), label_right(TITLE_X, MAX_PATH_TEXT), x_units(RAW_HIGHEST)}),
    std::max({static_cast<double>(FRAME_TOP), y_units(RAW_HIGHEST), TITLE_Y + 2 * LABEL_HEIGHT_UNITS}),
};
// The trace labels' columns (at most LABELLED_TRACES of them, each a few
// characters) lie well inside the frame.

void draw_graticule(const Plot& plot, uint16_t options, int16_t pen);
void draw_trace_labels(const Plot& plot, const WaveSettings& settings, const WaveRecord& record, int slot);

// Raw codes to graticule units; coords holds curve_length(record) values
// (convert/curve_values.h). From XY_END_FROM on, a raw 0 ends an XY curve:
// it and every value after it are 0, and the trace stops after the pair at
// XY_END_CHECK_FROM or later when the next pair is all 0.
void convert_yt(const WaveRecord& record, double* coords);
void convert_xy(const WaveRecord& record, double* coords);
void draw_yt_trace(const Plot& plot, const double* coords, int length, int16_t pen);
void draw_xy_trace(const Plot& plot, const double* coords, int length, int16_t pen);
