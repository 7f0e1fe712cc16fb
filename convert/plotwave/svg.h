// The SVG writer: the plot as a picture on white, in the plot's user units
// with y running downwards, each pen a colour.
#pragma once
#include "convert/plotwave/plot_writer.h"

extern const PlotWriter SVG_WRITER;

// The colour a pen draws in; "none" for no pen.
const char* svg_pen_colour(int pen);
