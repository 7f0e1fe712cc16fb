// The drawing of one plot: graticule, trace labels and traces, in graticule
// units, through the calls of plot_writer.h.
#pragma once
#include <cstdint>

#include "convert/plotwave/plot_writer.h"
#include "waveform/waveform.h"

// Graticule size: 10 by 8 divisions of 50 units.
constexpr int GRATICULE_WIDTH = 500;
constexpr int GRATICULE_HEIGHT = 400;
constexpr int DIVISION = 50;
constexpr int MINOR_DIVISION = 10;  // a fifth of a division

// A YT trace is one unit per point across the graticule.
constexpr int MAX_YT_POINTS = GRATICULE_WIDTH;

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
