#include "convert/plotwave/drawing.h"
#include "convert/plotwave/plotwave.h"

namespace {

// Mark lengths, each half on either side of its line: ticks on the edges
// with -g, long ticks at the divisions of the centre lines with -g, short
// ticks in between.
constexpr int EDGE_TICK = 5;
constexpr int CENTRE_TICK_LONG = 6;
constexpr int CENTRE_TICK_SHORT = 3;
constexpr int MARKS_PER_DIVISION = DIVISION / MINOR_DIVISION;

void rectangle(const Plot& plot, int left, int bottom, int right, int top) {
  plot_move(plot, left, bottom);
  plot_draw(plot, right, bottom);
  plot_draw(plot, right, top);
  plot_draw(plot, left, top);
  plot_draw(plot, left, bottom);
}

void line(const Plot& plot, int x0, int y0, int x1, int y1) {
  plot_move(plot, x0, y0);
  plot_draw(plot, x1, y1);
}

void centre_lines_and_edge_ticks(const Plot& plot) {
  line(plot, 0, GRATICULE_HEIGHT / 2, GRATICULE_WIDTH, GRATICULE_HEIGHT / 2);
  line(plot, GRATICULE_WIDTH / 2, 0, GRATICULE_WIDTH / 2, GRATICULE_HEIGHT);
  for (int y = 0; y <= GRATICULE_HEIGHT; y += DIVISION) {
    line(plot, 0, y, EDGE_TICK, y);
    line(plot, GRATICULE_WIDTH, y, GRATICULE_WIDTH - EDGE_TICK, y);
  }
  for (int x = 0; x <= GRATICULE_WIDTH; x += DIVISION) {
    line(plot, x, 0, x, EDGE_TICK);
    line(plot, x, GRATICULE_HEIGHT, x, GRATICULE_HEIGHT - EDGE_TICK);
  }
}

// Half length of the mark at position i along a centre line: a full grid
// line at every division unless -g.
int mark_half(int i, int grid_half, bool ticks_only) {
  if (i % MARKS_PER_DIVISION != 0) return CENTRE_TICK_SHORT;
  return ticks_only ? CENTRE_TICK_LONG : grid_half;
}

}  // namespace

void draw_graticule(const Plot& plot, uint16_t options, int16_t pen) {
  plot_pen(plot, pen);
  if (!(options & PLOT_BARE)) rectangle(plot, FRAME_LEFT, FRAME_BOTTOM, FRAME_RIGHT, FRAME_TOP);
  rectangle(plot, 0, 0, GRATICULE_WIDTH, GRATICULE_HEIGHT);
  if (options & PLOT_BOX_ONLY) return;

  bool ticks_only = options & PLOT_GRID_TICKS;
  if (ticks_only) centre_lines_and_edge_ticks(plot);
  const int cx = GRATICULE_WIDTH / 2;
  const int cy = GRATICULE_HEIGHT / 2;
  for (int i = 0; i * MINOR_DIVISION <= GRATICULE_HEIGHT; ++i) {
    int h = mark_half(i, GRATICULE_WIDTH / 2, ticks_only);
    line(plot, cx - h, i * MINOR_DIVISION, cx + h, i * MINOR_DIVISION);
  }
  for (int i = 0; i * MINOR_DIVISION <= GRATICULE_WIDTH; ++i) {
    int v = mark_half(i, GRATICULE_HEIGHT / 2, ticks_only);
    line(plot, i * MINOR_DIVISION, cy - v, i * MINOR_DIVISION, cy + v);
  }
}
