// The calls a plot is drawn with (scale, pen, move, draw, label, and the
// finish that a picture needs to close), and the two writers behind them:
// HP-GL for the plotter, SVG for a picture. The drawing says what to draw in
// graticule units, relative to the lower left corner of the graticule; a
// writer adds the offset and puts it in its own form.
#pragma once
#include <cstddef>
#include <string_view>

#include "platform/files.h"

// User space set by the scaling command, and where the graticule sits in it.
constexpr int USER_WIDTH = 1000;
constexpr int USER_HEIGHT = 800;
constexpr float GRATICULE_OFFSET_X = 250;
constexpr float GRATICULE_OFFSET_Y = 200;

// Label characters, in per cent of the user space's width and height.
constexpr double LABEL_WIDTH_PERCENT = 0.5;
constexpr double LABEL_HEIGHT_PERCENT = 1;

// Character cells a label starts back from its point, so that it is centred
// on it.
constexpr int label_back_cells(std::size_t length) { return static_cast<int>(length) / 2; }
// What the plotter draws before the text of every label: the blank that
// follows the label command is the label's first character.
constexpr std::string_view LABEL_LEAD = " ";

// The plotter's label characters in user units: LABEL_GLYPH_WIDTH wide and
// LABEL_CELL_WIDTH apart, each at the left of its cell.
constexpr double LABEL_GLYPH_WIDTH = USER_WIDTH * LABEL_WIDTH_PERCENT / 100;
constexpr double LABEL_CELL_WIDTH = 1.5 * LABEL_GLYPH_WIDTH;
// Where the first character of a label of length characters put at x
// starts: label_back_cells back from the point, after the label's lead.
constexpr double label_first(double x, std::size_t length) {
  return x + (static_cast<double>(LABEL_LEAD.size()) - label_back_cells(length)) * LABEL_CELL_WIDTH;
}

// A region of the plot in graticule units, y running upwards.
struct PlotExtent {
  double left, bottom, right, top;
};

struct PlotWriter {
  // Opens every plot; a picture shows the extent (the plotter keeps its
  // whole page).
  void (*scale)(plat::TextFile* out, const PlotExtent& extent);
  void (*pen)(plat::TextFile* out, int pen);
  void (*move)(plat::TextFile* out, float x, float y);
  void (*draw)(plat::TextFile* out, float x, float y);
  void (*label)(plat::TextFile* out, float x, float y, std::string_view text);  // centred on (x, y)
  void (*finish)(plat::TextFile* out);                                          // after the last trace of the plot
};

// A plot being written: its file and the writer of its form.
struct Plot {
  const PlotWriter& writer;
  plat::TextFile* out;
};

inline void plot_scale(const Plot& plot, const PlotExtent& extent) { plot.writer.scale(plot.out, extent); }
inline void plot_pen(const Plot& plot, int pen) { plot.writer.pen(plot.out, pen); }
inline void plot_move(const Plot& plot, float x, float y) { plot.writer.move(plot.out, x, y); }
inline void plot_draw(const Plot& plot, float x, float y) { plot.writer.draw(plot.out, x, y); }
inline void plot_label(const Plot& plot, float x, float y, std::string_view text) {
  plot.writer.label(plot.out, x, y, text);
}
inline void plot_finish(const Plot& plot) { plot.writer.finish(plot.out); }

// The HP-GL writer: the plot as the plotter's commands.
constexpr char LABEL_TERMINATOR = 3;  // ETX
extern const PlotWriter HPGL_WRITER;

// The SVG writer: the plot as a picture on white, in the plot's user units
// with y running downwards, each pen a colour.
extern const PlotWriter SVG_WRITER;
// The colour a pen draws in; "none" for no pen.
const char* svg_pen_colour(int pen);

// What both writers put text into the file with.

// Room for the longest piece a writer formats: the picture's font
// attributes, 88 characters. Label texts are written as they are, never
// through a format.
constexpr std::size_t FORMATTED_PIECE_SIZE = 128;

// A piece formatted as printf would, cut at FORMATTED_PIECE_SIZE - 1
// characters. Declared as printf's kin so that the compiler checks every
// call's format against its arguments.
[[gnu::format(printf, 2, 3)]] void write_formatted(plat::TextFile* out, const char* format, ...);

// Writes text as the content of an XML element: the markup characters as
// their entities, well-formed UTF-8 as it is. Control characters and bytes
// that are no part of a well-formed UTF-8 sequence are dropped, since no XML
// document may hold them (or a reader would have to guess them).
void write_xml_text(plat::TextFile* out, std::string_view text);
