// What a plot and its picture draw, for holding one against the other: the
// pen-down runs and labels of an HP-GL plot as a plotter reads it, the
// shapes of an SVG picture as tests/e2e/plot/svg_shapes.py lists them, and the
// first difference between the two.
#pragma once
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

// The pens' colours on white, from the picture's documented palette.
inline const std::vector<std::string> PALETTE = {"#000000", "#e00000", "#00a000", "#0000e0",
                                                 "#00a0a0", "#c000c0", "#c09000", "#000000"};
inline std::string colour_of(int pen) { return pen < 1 ? "none" : PALETTE[static_cast<std::size_t>(pen - 1) % 8]; }

// The picture's y runs downwards from the top of the plot's user space.
constexpr double USER_HEIGHT = 800;

struct Point {
  double x, y;
};
struct Line {
  std::string stroke;
  std::vector<Point> points;
};
struct Text {
  std::string fill;
  double x, y;
  std::string text;
};
struct Drawing {
  std::vector<Line> lines;
  std::vector<Text> texts;
};

// What an HP-GL plot draws, read as a plotter reads it: every pen-down run
// from where the pen stood, in its pen's colour, and every label.
//
// A label's text runs from after LB to the terminator; its first character
// is the blank after LB, its line end moves the pen and draws nothing.
// Characters are drawn at the left of cells 1.5 character widths apart
// (SR: widths in per cent of the 1000 units across), starting at the pen,
// which CP moves by whole cells. So the rest of the text is drawn from one
// cell on, and its middle lies half its cells on less the space after its
// last character.
struct HpglReader {
  explicit HpglReader(const std::string& plot) : plot(plot) {}

  Drawing read() {
    while (skip_separators()) {
      std::string command = plot.substr(at, 2);
      at += 2;
      if (command == "LB") {
        label();
        continue;
      }
      if (command == "DT") {
        terminator = plot[at++];
        continue;
      }
      std::vector<double> numbers = parameters();
      if (command == "SP") {
        end_run();
        pen = static_cast<int>(numbers.at(0));
      } else if (command == "PU" || command == "PD") {
        if (command == "PU") end_run();
        pen_down = command == "PD";
      } else if (command == "PA") {
        Point to{numbers.at(0), numbers.at(1)};
        if (pen_down) {
          if (!run) drawing.lines.push_back({colour_of(pen), {turned(where)}});
          run = true;
          drawing.lines.back().points.push_back(turned(to));
        }
        where = to;
      } else if (command == "SR") {
        glyph = numbers.at(0) * 1000 / 100;
        cell = 1.5 * glyph;
      } else if (command == "CP") {
        where.x += numbers.at(0) * cell;
      }
    }
    return drawing;
  }

 private:
  static Point turned(Point p) { return {p.x, USER_HEIGHT - p.y}; }

  bool skip_separators() {
    while (at < plot.size() && std::string(" ;\r\n").find(plot[at]) != std::string::npos) ++at;
    return at + 2 <= plot.size();
  }

  std::vector<double> parameters() {
    std::size_t end = plot.find(';', at);
    std::string text = plot.substr(at, end - at);
    at = end;
    for (char& c : text)
      if (c == ',') c = ' ';
    std::istringstream in(text);
    std::vector<double> numbers;
    for (double n; in >> n;) numbers.push_back(n);
    return numbers;
  }

  void label() {
    end_run();
    std::size_t end = plot.find(terminator, at);
    std::string all = plot.substr(at, end - at);
    at = end + 1;
    std::string shown;
    for (char c : all)
      if (static_cast<unsigned char>(c) >= 0x20) shown += c;
    EXPECT_EQ(shown.substr(0, 1), " ") << "the blank after LB";
    std::string rest = shown.substr(1);
    double first = where.x + cell;
    double middle = first + (static_cast<double>(rest.size()) * cell - (cell - glyph)) / 2;
    drawing.texts.push_back({colour_of(pen), middle, USER_HEIGHT - where.y, rest});
  }

  void end_run() { run = false; }

  const std::string& plot;
  std::size_t at = 0;
  char terminator = '\x03';
  int pen = 0;
  bool pen_down = false;
  bool run = false;
  Point where{0, 0};
  double cell = 0;
  double glyph = 0;
  Drawing drawing;
};

// The lines of svg_shapes.py, turned back into shapes; the head lines (svg,
// group, rect) in head.
inline Drawing parse_shapes(const std::string& listing, std::vector<std::string>& head) {
  Drawing drawing;
  std::istringstream in(listing);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string kind;
    words >> kind;
    if (kind == "polyline") {
      Line l;
      words >> l.stroke;
      for (std::string pair; words >> pair;) {
        std::size_t comma = pair.find(',');
        l.points.push_back({std::stod(pair.substr(0, comma)), std::stod(pair.substr(comma + 1))});
      }
      drawing.lines.push_back(l);
    } else if (kind == "text") {
      Text t;
      words >> t.fill >> t.x >> t.y;
      t.text = line.substr(line.find('|') + 1);
      drawing.texts.push_back(t);
    } else {
      head.push_back(line);
    }
  }
  return drawing;
}

// The first difference between what the plot draws and what the picture
// shows; empty when they agree point by point.
inline std::string first_difference(const Drawing& plot, const Drawing& picture) {
  if (plot.lines.size() != picture.lines.size())
    return "polylines: " + std::to_string(plot.lines.size()) + " in the plot, " + std::to_string(picture.lines.size()) +
           " in the picture";
  for (std::size_t i = 0; i < plot.lines.size(); ++i) {
    const Line& a = plot.lines[i];
    const Line& b = picture.lines[i];
    std::string where = "polyline " + std::to_string(i);
    if (a.stroke != b.stroke) return where + ": stroke " + a.stroke + " against " + b.stroke;
    if (a.points.size() != b.points.size())
      return where + ": " + std::to_string(a.points.size()) + " points against " + std::to_string(b.points.size());
    for (std::size_t k = 0; k < a.points.size(); ++k)
      if (a.points[k].x != b.points[k].x || a.points[k].y != b.points[k].y)
        return where + " point " + std::to_string(k) + ": " + std::to_string(a.points[k].x) + "," +
               std::to_string(a.points[k].y) + " against " + std::to_string(b.points[k].x) + "," +
               std::to_string(b.points[k].y);
  }
  if (plot.texts.size() != picture.texts.size())
    return "texts: " + std::to_string(plot.texts.size()) + " against " + std::to_string(picture.texts.size());
  for (std::size_t i = 0; i < plot.texts.size(); ++i) {
    const Text& a = plot.texts[i];
    const Text& b = picture.texts[i];
    if (a.fill != b.fill || a.x != b.x || a.y != b.y || a.text != b.text)
      return "text " + std::to_string(i) + ": " + a.fill + " " + std::to_string(a.x) + " " + std::to_string(a.y) +
             " '" + a.text + "' against " + b.fill + " " + std::to_string(b.x) + " " + std::to_string(b.y) + " '" +
             b.text + "'";
  }
  return "";
}
