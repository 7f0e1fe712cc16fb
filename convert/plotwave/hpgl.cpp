// The HP-GL writer: the plot as the plotter's commands.
#include "convert/plotwave/plot_writer.h"

namespace {

// Absolute position with the pen up or down; single-precision sums, as the
// plot's coordinates are.
void plot_to(plat::TextFile* out, const char* pen_state, float x, float y) {
  write_formatted(out, "%s; PA %6.1f, %6.1f;\n", pen_state, static_cast<double>(x + GRATICULE_OFFSET_X),
                  static_cast<double>(y + GRATICULE_OFFSET_Y));
}

void hpgl_move(plat::TextFile* out, float x, float y) { plot_to(out, "PU", x, y); }

void hpgl_draw(plat::TextFile* out, float x, float y) { plot_to(out, "PD", x, y); }

void hpgl_pen(plat::TextFile* out, int pen) { write_formatted(out, "SP %d;\n", pen); }

void hpgl_scale(plat::TextFile* out, const PlotExtent&) {
  write_formatted(out, "IP; SC 0, %d, 0, %d;\n", USER_WIDTH, USER_HEIGHT);
}

void hpgl_label(plat::TextFile* out, float x, float y, std::string_view text) {
  // Standard character set, ETX ends the label, small characters running
  // horizontally.
  write_formatted(out, "CS 0; SS; DT%c; ", LABEL_TERMINATOR);
  write_formatted(out, "SR %g, %g; ", LABEL_WIDTH_PERCENT, LABEL_HEIGHT_PERCENT);
  plat::text_write(out, "DR 1, 0; ");
  hpgl_move(out, x, y);
  write_formatted(out, "CP %d, 0; ", -label_back_cells(text.size()));
  // The line end before the terminator belongs to the label.
  plat::text_write(out, "LB");
  plat::text_write(out, LABEL_LEAD);
  plat::text_write(out, text);
  write_formatted(out, "\n%c\n", LABEL_TERMINATOR);
}

// The plot ends with the pen put away after its last trace: nothing to close.
void hpgl_finish(plat::TextFile*) {}

}  // namespace

const PlotWriter HPGL_WRITER = {hpgl_scale, hpgl_pen, hpgl_move, hpgl_draw, hpgl_label, hpgl_finish};
