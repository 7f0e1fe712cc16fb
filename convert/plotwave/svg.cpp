// The SVG writer: the plot as a picture on white, in the plot's user units
// with y running downwards, each pen a colour.
#include <array>
#include <cstdio>

#include "convert/plotwave/plot_writer.h"

namespace {

// Pens 1 to 8 in colours that read on white paper; from pen 9 on the table
// repeats (9 draws as 1, 10 as 2). Pen 0 and below are the plotter's pen put
// away: they draw nothing.
constexpr std::array<const char*, 8> PEN_COLOURS = {
    "#000000",  // 1 black
    "#e00000",  // 2 red
    "#00a000",  // 3 green
    "#0000e0",  // 4 blue
    "#00a0a0",  // 5 cyan
    "#c000c0",  // 6 magenta
    "#c09000",  // 7 yellow, dark enough for white
    "#000000",  // 8 black
};
constexpr const char* NO_PEN = "none";

// Every line is 1 unit wide (about 0.27 mm when the 1000 units span a
// landscape A4 page, a fine plotter pen), with the round ends and corners of
// a pen tip.
constexpr const char* LINE_STYLE = "stroke-width=\"1\" stroke-linecap=\"round\" stroke-linejoin=\"round\"";

// The plotter's label characters stand on a baseline through the label's
// point; their capitals are LABEL_HEIGHT_PERCENT of the height (8 units) tall.
// A monospace font sets its characters 0.6 of its size apart: at this size
// they are the plotter's cell apart, a label spans what it spans on paper,
// and the capitals (about 0.73 of the size) come out 9 units tall.
constexpr double MONOSPACE_ADVANCE = 0.6;
constexpr double FONT_SIZE = LABEL_CELL_WIDTH / MONOSPACE_ADVANCE;

// The picture shows the drawing's extent with this much white around it:
// room for half a line's width and a little paper.
constexpr double MARGIN = 10;

// Room for every number the picture holds (all lie within a few times the
// user space), with two decimals.
constexpr std::size_t NUMBER_SIZE = 24;
struct Number {
  char text[NUMBER_SIZE];
};

// Two decimals at most, and no trailing zeros: 500, 498.75, 302.5.
Number number(double value) {
  Number n{};
  int length = std::snprintf(n.text, sizeof n.text, "%.2f", value);
  if (length < 0 || static_cast<std::size_t>(length) >= sizeof n.text) return n;
  char* end = n.text + length;
  while (end[-1] == '0') *--end = '\0';
  if (end[-1] == '.') *--end = '\0';
  return n;
}

double user_x(float x) { return static_cast<double>(x + GRATICULE_OFFSET_X); }
double user_y(float y) { return USER_HEIGHT - static_cast<double>(y + GRATICULE_OFFSET_Y); }

// The pen's colour and where it is; a run of draws makes one polyline.
struct PenState {
  const char* colour = NO_PEN;
  float x = 0;
  float y = 0;
  bool line_open = false;
};
PenState pen_state;

void end_line(plat::TextFile* out) {
  if (pen_state.line_open) plat::text_write(out, "\"/>\n");
  pen_state.line_open = false;
}

// The view is the extent and its margin, one user unit to a pixel, on white.
void svg_scale(plat::TextFile* out, const PlotExtent& extent) {
  pen_state = {};
  const Number left = number(user_x(static_cast<float>(extent.left)) - MARGIN);
  const Number top = number(user_y(static_cast<float>(extent.top)) - MARGIN);
  const Number width = number(extent.right - extent.left + 2 * MARGIN);
  const Number height = number(extent.top - extent.bottom + 2 * MARGIN);
  plat::text_write(out, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
  plat::text_write(out, "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\"\n");
  write_formatted(out, "     width=\"%s\" height=\"%s\" viewBox=\"%s %s %s %s\">\n", width.text, height.text, left.text,
                  top.text, width.text, height.text);
  write_formatted(out, "<rect x=\"%s\" y=\"%s\" width=\"%s\" height=\"%s\" fill=\"#ffffff\"/>\n", left.text, top.text,
                  width.text, height.text);
  write_formatted(out, "<g fill=\"none\" %s\n", LINE_STYLE);
  write_formatted(out, "   font-family=\"monospace\" font-size=\"%s\" text-anchor=\"middle\">\n",
                  number(FONT_SIZE).text);
}

void svg_pen(plat::TextFile* out, int pen) {
  end_line(out);
  pen_state.colour = svg_pen_colour(pen);
}

void svg_move(plat::TextFile* out, float x, float y) {
  end_line(out);
  pen_state.x = x;
  pen_state.y = y;
}

void svg_draw(plat::TextFile* out, float x, float y) {
  if (!pen_state.line_open)
    write_formatted(out, "<polyline stroke=\"%s\" points=\"%s,%s", pen_state.colour, number(user_x(pen_state.x)).text,
                    number(user_y(pen_state.y)).text);
  pen_state.line_open = true;
  write_formatted(out, " %s,%s", number(user_x(x)).text, number(user_y(y)).text);
  pen_state.x = x;
  pen_state.y = y;
}

// The middle of the text's characters where the plotter draws them: from
// label_back_cells cells back from the point, after the label's lead, up to
// the last character (the rest of its cell is space).
double label_middle(float x, std::size_t length) {
  const double first = label_first(user_x(x), length);
  return first + (static_cast<double>(length) * LABEL_CELL_WIDTH - (LABEL_CELL_WIDTH - LABEL_GLYPH_WIDTH)) / 2;
}

void svg_label(plat::TextFile* out, float x, float y, std::string_view text) {
  svg_move(out, x, y);
  // Each text keeps its blanks: browsers honour xml:space on the text
  // element itself, not on a group around it.
  write_formatted(out, "<text x=\"%s\" y=\"%s\" fill=\"%s\" xml:space=\"preserve\">",
                  number(label_middle(x, text.size())).text, number(user_y(y)).text, pen_state.colour);
  write_xml_text(out, text);
  plat::text_write(out, "</text>\n");
}

void svg_finish(plat::TextFile* out) {
  end_line(out);
  plat::text_write(out, "</g>\n</svg>\n");
}

}  // namespace

const char* svg_pen_colour(int pen) {
  if (pen < 1) return NO_PEN;
  return PEN_COLOURS[static_cast<std::size_t>(pen - 1) % PEN_COLOURS.size()];
}

const PlotWriter SVG_WRITER = {svg_scale, svg_pen, svg_move, svg_draw, svg_label, svg_finish};
