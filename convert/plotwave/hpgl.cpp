#include "convert/plotwave/hpgl.h"

#include <cstdarg>
#include <cstdio>

#include "common/paths.h"

namespace {

// Longest line a writer formats: the label command with a title of
// MAX_PATH_TEXT characters and its terminator.
constexpr std::size_t HPGL_LINE_SIZE = MAX_PATH_TEXT + 16;

// Declared as printf's kin so that the compiler checks every call's format
// against its arguments, as it would a call of printf itself.
[[gnu::format(printf, 2, 3)]] void write_formatted(plat::TextFile* out, const char* format, ...) {
  char line[HPGL_LINE_SIZE];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (n < 0) return;
  std::size_t length = static_cast<std::size_t>(n) < sizeof line ? static_cast<std::size_t>(n) : sizeof line - 1;
  plat::text_write(out, std::string_view(line, length));
}

// Absolute position with the pen up or down; single-precision sums, as the
// plot's coordinates are.
void plot_to(plat::TextFile* out, const char* pen_state, float x, float y) {
  write_formatted(out, "%s; PA %6.1f, %6.1f;\n", pen_state, static_cast<double>(x + GRATICULE_OFFSET_X),
                  static_cast<double>(y + GRATICULE_OFFSET_Y));
}

}  // namespace

void plot_move(plat::TextFile* out, float x, float y) { plot_to(out, "PU", x, y); }

void plot_draw(plat::TextFile* out, float x, float y) { plot_to(out, "PD", x, y); }

void plot_pen(plat::TextFile* out, int pen) { write_formatted(out, "SP %d;\n", pen); }

void plot_scale(plat::TextFile* out) { write_formatted(out, "IP; SC 0, %d, 0, %d;\n", USER_WIDTH, USER_HEIGHT); }

void plot_label(plat::TextFile* out, float x, float y, std::string_view text) {
  // Standard character set, ETX ends the label, small characters running
  // horizontally.
  write_formatted(out, "CS 0; SS; DT%c; ", LABEL_TERMINATOR);
  write_formatted(out, "SR 0.5, 1; ");
  write_formatted(out, "DR 1, 0; ");
  plot_move(out, x, y);
  // Back by half the text so that it is centred on the point.
  int half = static_cast<int>(text.size()) / 2;
  write_formatted(out, "CP %d, 0; ", -half);
  // The line end before the terminator belongs to the label.
  plat::text_write(out, "LB ");
  plat::text_write(out, text);
  write_formatted(out, "\n%c\n", LABEL_TERMINATOR);
}
