// The HP-GL writer: the plot as the plotter's commands.
#pragma once
#include "convert/plotwave/plot_writer.h"

constexpr char LABEL_TERMINATOR = 3;  // ETX

extern const PlotWriter HPGL_WRITER;
