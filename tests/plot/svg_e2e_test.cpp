// plotwave's SVG pictures as a user makes them: read back as XML, every shape
// held against the HP-GL plot of the same inputs, and rendered to PNG by an
// SVG renderer.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

const std::string PLOTWAVE = std::string(Q57_BIN_DIR) + "/plotwave";
const std::string SOURCE = Q57_SOURCE_DIR;
const std::string PYTHON = "/usr/bin/python3";
const std::string USAGE = "  Usage:  plotwave [-asgtpx] infile [infile...] [outfile]\n";

// The pens' colours on white, from the picture's documented palette.
const std::vector<std::string> PALETTE = {"#000000", "#e00000", "#00a000", "#0000e0",
                                          "#00a0a0", "#c000c0", "#c09000", "#000000"};
std::string colour_of(int pen) { return pen < 1 ? "none" : PALETTE[static_cast<std::size_t>(pen - 1) % 8]; }

constexpr double USER_HEIGHT = 800;

std::string find_tool(const std::string& name) {
  for (const char* dir : {"/usr/bin", "/usr/local/bin", "/bin"}) {
    std::string path = std::string(dir) + "/" + name;
    if (std::filesystem::exists(path)) return path;
  }
  return "";
}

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
Drawing parse_shapes(const std::string& listing, std::vector<std::string>& head) {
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
std::string first_difference(const Drawing& plot, const Drawing& picture) {
  if (plot.lines.size() != picture.lines.size())
    return "polylines: " + std::to_string(plot.lines.size()) + " in the plot, " +
           std::to_string(picture.lines.size()) + " in the picture";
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

struct PictureCase {
  const char* name;
  std::string letters;  // options other than v
  std::string title;    // with t
  std::vector<std::string> inputs;
  std::string pens;     // the PLOTPENS= entry, or empty
  bool by_extension;    // the picture asked for by its name, not by -v
};

const std::vector<PictureCase> CASES = {
    {"plain", "", "", {"sine_ch1"}, "", false},
    {"plain by name", "", "", {"square_ch2"}, "", true},
    {"-s", "s", "", {"sine_ch1"}, "", false},
    {"-g", "g", "", {"square_ch2", "ref1_from_ch1"}, "PLOTPENS=1,1,2,4", true},
    {"-x", "x", "", {"ref1_from_ch1"}, "", false},
    {"XY", "", "", {"lissajous_xy"}, "PLOTPENS=5,6,3", false},
    {"demo", "t", "Q57 demo", {"sine_ch1", "square_ch2", "ref1_from_ch1"}, "PLOTPENS=1,1,2,4,3", true},
    {"six, pens from 0 to 9", "", "",
     {"sine_ch1", "square_ch2", "lissajous_xy", "ref1_from_ch1", "sine_ch1", "square_ch2"},
     "PLOTPENS=7,8,9,0,1,2,3,4", false},
    {"markup in the title", "gxt", "<A & \"B\" 'C'>", {"sine_ch1", "lissajous_xy"}, "", false},
};

std::vector<std::string> command(const PictureCase& c, bool picture) {
  std::vector<std::string> argv = {PLOTWAVE};
  std::string letters = c.letters + (picture && !c.by_extension ? "v" : "");
  if (!letters.empty()) argv.push_back("-" + letters);
  if (!c.title.empty()) argv.push_back(c.title);
  argv.insert(argv.end(), c.inputs.begin(), c.inputs.end());
  argv.push_back(picture && c.by_extension ? "plot.svg" : "plot");
  return argv;
}

// The case's inputs and settings file in the directory.
RunOptions prepare(const TempDir& dir, const PictureCase& c) {
  for (const auto& input : c.inputs)
    dir.write(input + ".wfm", read_file_bytes(SOURCE + "/examples/" + input + ".wfm"));
  dir.write("utilset.txt", c.pens.empty() ? "" : c.pens + "\r\n");
  RunOptions opts;
  opts.cwd = dir.path();
  opts.env = {{"UTILSET", dir.file("utilset.txt")}};
  return opts;
}

TEST(SvgPicture, EveryShapeIsWhereTheHpglPlotDrawsIt) {
  if (!std::filesystem::exists(PYTHON)) GTEST_SKIP() << PYTHON << " is not installed (apt-get install python3)";
  std::string xmllint = find_tool("xmllint");
  for (const auto& c : CASES) {
    TempDir dir;
    RunOptions opts = prepare(dir, c);
    RunResult hpgl = run_program(command(c, false), opts);
    ASSERT_EQ(hpgl.status, 0) << c.name << ": " << hpgl.err;
    RunResult svg = run_program(command(c, true), opts);
    ASSERT_EQ(svg.status, 0) << c.name << ": " << svg.err;
    ASSERT_TRUE(dir.exists("plot.svg")) << c.name;

    if (!xmllint.empty()) {
      RunResult lint = run_program({xmllint, "--noout", "plot.svg"}, opts);
      EXPECT_EQ(lint.status, 0) << c.name << ": " << lint.err;
      EXPECT_EQ(lint.err, "") << c.name;
    }
    RunResult shapes = run_program({PYTHON, SOURCE + "/tests/plot/svg_shapes.py", "plot.svg"}, opts);
    ASSERT_EQ(shapes.status, 0) << c.name << ": " << shapes.out << shapes.err;
    std::vector<std::string> head;
    Drawing picture = parse_shapes(shapes.out, head);
    EXPECT_EQ(head, (std::vector<std::string>{"svg 1.1 1000 800 0 0 1000 800", "rect 1000 800 #ffffff",
                                              "group none monospace 12.5 middle preserve"}))
        << c.name;

    std::string plot = dir.read("plot.plt");
    Drawing drawn = HpglReader(plot).read();
    EXPECT_FALSE(drawn.lines.empty()) << c.name;
    EXPECT_EQ(first_difference(drawn, picture), "") << c.name;
    if (c.letters.find('s') == std::string::npos) {
      ASSERT_FALSE(picture.texts.empty()) << c.name;
      EXPECT_EQ(picture.texts[0].text, c.title.empty() ? "AMBERVALE           Q57 Series           Plotwave Ver. 2.0"
                                                       : c.title)
          << c.name;
    } else {
      EXPECT_TRUE(picture.texts.empty()) << c.name;
    }
  }
}

TEST(SvgPicture, RsvgConvertRendersTheTracesInTheirColours) {
  std::string rsvg = find_tool("rsvg-convert");
  if (rsvg.empty()) GTEST_SKIP() << "rsvg-convert is not installed (apt-get install librsvg2-bin)";
  if (!std::filesystem::exists(PYTHON)) GTEST_SKIP() << PYTHON << " is not installed (apt-get install python3)";
  const PictureCase& demo =
      *std::find_if(CASES.begin(), CASES.end(), [](const PictureCase& c) { return c.name == std::string("demo"); });
  TempDir dir;
  RunOptions opts = prepare(dir, demo);
  RunResult made = run_program(command(demo, true), opts);
  ASSERT_EQ(made.status, 0) << made.err;
  RunResult rendered = run_program({rsvg, "-o", "plot.png", "plot.svg"}, opts);
  ASSERT_EQ(rendered.status, 0) << rendered.err;
  EXPECT_EQ(rendered.err, "");
  RunResult ink = run_program({PYTHON, SOURCE + "/tests/plot/png_ink.py", "plot.png"}, opts);
  ASSERT_EQ(ink.status, 0) << ink.out << ink.err;

  std::istringstream in(ink.out);
  std::string word;
  long width = 0, height = 0, all = 0, red = 0, green = 0, blue = 0;
  in >> word >> width >> height >> word >> all >> word >> red >> word >> green >> word >> blue;
  EXPECT_EQ(width, 1000);
  EXPECT_EQ(height, 800);
  // The grid alone covers thousands of pixels; each trace (pens 2, 4 and 3)
  // hundreds in its own colour.
  EXPECT_GT(all, 10000) << ink.out;
  EXPECT_LT(all, width * height / 4) << ink.out;
  EXPECT_GT(red, 500) << ink.out;
  EXPECT_GT(green, 500) << ink.out;
  EXPECT_GT(blue, 500) << ink.out;
}

TEST(SvgPicture, ThePlotterTakesNoPicture) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const std::vector<Case> cases = {
      {{"-pv", "x"}, "Invalid option: -pv\n" + USAGE},
      {{"-p", "x", "out.svg"}, "Invalid option: -p\n" + USAGE},
      {{"-vp", "x", "out"}, "Invalid option: -vp\n" + USAGE},
  };
  for (const auto& c : cases) {
    TempDir dir;
    dir.write("x.wfm", read_file_bytes(SOURCE + "/examples/sine_ch1.wfm"));
    dir.write("utilset.txt", "PLOTTER=0,7,0,8,1\r\n");
    RunOptions opts;
    opts.cwd = dir.path();
    opts.env = {{"UTILSET", dir.file("utilset.txt")}};
    std::vector<std::string> argv = {PLOTWAVE};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    RunResult r = run_program(argv, opts);
    EXPECT_EQ(r.status, 222) << c.args[0];
    EXPECT_EQ(r.err, c.err) << c.args[0];
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
      files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"utilset.txt", "x.wfm"})) << c.args[0];
  }
}

}  // namespace
