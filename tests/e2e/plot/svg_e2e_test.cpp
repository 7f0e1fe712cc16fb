// plotwave's SVG pictures as a user makes them: read back as XML, every shape
// held against the HP-GL plot of the same inputs, and rendered to PNG by an
// SVG renderer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/plot/drawn_shapes.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

const std::string PLOTWAVE = std::string(Q57_BIN_DIR) + "/plotwave";
const std::string SOURCE = Q57_SOURCE_DIR;
const std::string PYTHON = "/usr/bin/python3";
const std::string USAGE = "  Usage:  plotwave [-asgtpx] infile [infile...] [outfile]\n";

std::string find_tool(const std::string& name) {
  for (const char* dir : {"/usr/bin", "/usr/local/bin", "/bin"}) {
    std::string path = std::string(dir) + "/" + name;
    if (std::filesystem::exists(path)) return path;
  }
  return "";
}

struct PictureCase {
  const char* name;
  std::string letters;  // options other than v
  std::string title;    // with t
  std::vector<std::string> inputs;
  std::string pens;   // the PLOTPENS= entry, or empty
  bool by_extension;  // the picture asked for by its name, not by -v
};

const std::vector<PictureCase> CASES = {
    {"plain", "", "", {"sine_ch1"}, "", false},
    {"plain by name", "", "", {"square_ch2"}, "", true},
    {"-s", "s", "", {"sine_ch1"}, "", false},
    {"-g", "g", "", {"square_ch2", "ref1_from_ch1"}, "PLOTPENS=1,1,2,4", true},
    {"-x", "x", "", {"ref1_from_ch1"}, "", false},
    {"XY", "", "", {"lissajous_xy"}, "PLOTPENS=5,6,3", false},
    {"demo", "t", "Q57 demo", {"sine_ch1", "square_ch2", "ref1_from_ch1"}, "PLOTPENS=1,1,2,4,3", true},
    {"six, pens from 0 to 9",
     "",
     "",
     {"sine_ch1", "square_ch2", "lissajous_xy", "ref1_from_ch1", "sine_ch1", "square_ch2"},
     "PLOTPENS=7,8,9,0,1,2,3,4",
     false},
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
  for (const auto& input : c.inputs) dir.write(input + ".wfm", read_file_bytes(SOURCE + "/examples/" + input + ".wfm"));
  dir.write("utilset.txt", c.pens.empty() ? "" : c.pens + "\r\n");
  RunOptions opts;
  opts.cwd = dir.path();
  opts.env = {{"UTILSET", dir.file("utilset.txt")}};
  return opts;
}

// The case's plot (plot.plt) and picture (plot.svg) made in the directory.
void make_plot_and_picture(const PictureCase& c, const RunOptions& opts) {
  RunResult hpgl = run_program(command(c, false), opts);
  ASSERT_EQ(hpgl.status, 0) << c.name << ": " << hpgl.err;
  RunResult svg = run_program(command(c, true), opts);
  ASSERT_EQ(svg.status, 0) << c.name << ": " << svg.err;
}

TEST(SvgPicture, XmllintFindsEveryPictureWellFormed) {
  std::string xmllint = find_tool("xmllint");
  if (xmllint.empty()) GTEST_SKIP() << "xmllint is not installed (apt-get install libxml2-utils)";
  for (const auto& c : CASES) {
    TempDir dir;
    RunOptions opts = prepare(dir, c);
    make_plot_and_picture(c, opts);
    RunResult lint = run_program({xmllint, "--noout", "plot.svg"}, opts);
    EXPECT_EQ(lint.status, 0) << c.name << ": " << lint.err;
    EXPECT_EQ(lint.err, "") << c.name;
  }
}

TEST(SvgPicture, EveryShapeIsWhereTheHpglPlotDrawsIt) {
  if (!std::filesystem::exists(PYTHON)) GTEST_SKIP() << PYTHON << " is not installed (apt-get install python3)";
  for (const auto& c : CASES) {
    TempDir dir;
    RunOptions opts = prepare(dir, c);
    make_plot_and_picture(c, opts);
    ASSERT_TRUE(dir.exists("plot.svg")) << c.name;
    RunResult shapes = run_program({PYTHON, SOURCE + "/tests/e2e/plot/svg_shapes.py", "plot.svg"}, opts);
    ASSERT_EQ(shapes.status, 0) << c.name << ": " << shapes.out << shapes.err;
    std::vector<std::string> head;
    Drawing picture = parse_shapes(shapes.out, head);
    // Every text keeps its blanks itself: a browser honours xml:space on
    // the text element, not on the group.
    const std::string texts = std::to_string(picture.texts.size());
    EXPECT_EQ(head, (std::vector<std::string>{
                        "svg 1.1 627.5 530 197.5 134 627.5 530", "rect 197.5 134 627.5 530 #ffffff",
                        "group none monospace 12.5 middle None", "blanks kept " + texts + " of " + texts}))
        << c.name;

    std::string plot = dir.read("plot.plt");
    Drawing drawn = HpglReader(plot).read();
    EXPECT_FALSE(drawn.lines.empty()) << c.name;
    EXPECT_EQ(first_difference(drawn, picture), "") << c.name;
    if (c.letters.find('s') == std::string::npos) {
      ASSERT_FALSE(picture.texts.empty()) << c.name;
      EXPECT_EQ(picture.texts[0].text,
                c.title.empty() ? "AMBERVALE           Q57 Series           Plotwave Ver. 2.0" : c.title)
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
  RunResult ink = run_program({PYTHON, SOURCE + "/tests/e2e/plot/png_ink.py", "plot.png"}, opts);
  ASSERT_EQ(ink.status, 0) << ink.out << ink.err;

  std::istringstream in(ink.out);
  std::string word;
  long width = 0, height = 0, all = 0, red = 0, green = 0, blue = 0;
  in >> word >> width >> height >> word >> all >> word >> red >> word >> green >> word >> blue;
  // The view's 627.5 by 530 units, one to a pixel, rounded up.
  EXPECT_EQ(width, 628);
  EXPECT_EQ(height, 530);
  // The grid alone covers thousands of pixels; each trace (pens 2, 4 and 3)
  // hundreds in its own colour.
  EXPECT_GT(all, 10000) << ink.out;
  EXPECT_LT(all, width * height / 4) << ink.out;
  EXPECT_GT(red, 500) << ink.out;
  EXPECT_GT(green, 500) << ink.out;
  EXPECT_GT(blue, 500) << ink.out;
}

// What png_ink.py measures in a PNG: the counts by name ("ink", "red",
// ...), and the bounding boxes by name ("size" as 0 0 W H, "box", "band").
struct Ink {
  std::map<std::string, long> count;
  std::map<std::string, std::vector<long>> box;
};

Ink measure_ink(const std::string& png, const std::vector<long>& band, const RunOptions& opts) {
  std::vector<std::string> argv = {PYTHON, SOURCE + "/tests/e2e/plot/png_ink.py", png};
  for (long b : band) argv.push_back(std::to_string(b));
  RunResult r = run_program(argv, opts);
  EXPECT_EQ(r.status, 0) << png << ": " << r.out << r.err;
  Ink ink;
  std::istringstream lines(r.out);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream in(line);
    std::string name;
    in >> name;
    std::vector<long> values;
    for (long v = 0; in >> v;) values.push_back(v);
    if (values.size() == 1) ink.count[name] = values[0];
    if (name == "size" && values.size() == 2) ink.box[name] = {0, 0, values[0], values[1]};
    if (values.size() >= 2 && name != "size") ink.box[name] = values;
  }
  return ink;
}

// The title's rows of the picture, in pixels from the view's top left
// (197.5, 134): between the outer frame's top (y 152) and the graticule's
// (y 200), inside the frame's sides (x 225 and 775).
const std::vector<long> TITLE_BAND = {152 - 134 + 2, 200 - 134 - 2, 225 - 197 + 3, 775 - 197 - 3};

// A browser shows the picture as the SVG renderer does: headless Chromium's
// screenshot holds as much ink of each colour as rsvg-convert's rendering
// (within what the two renderers' smoothing of edges differs by), in the
// same place, the drawing spanning most of the picture, and the default
// title as wide in both: its runs of blanks kept.
TEST(SvgPicture, ChromiumShowsWhatRsvgConvertRenders) {
  std::string chromium = find_tool("chromium");
  if (chromium.empty()) GTEST_SKIP() << "chromium is not installed (apt-get install chromium)";
  std::string rsvg = find_tool("rsvg-convert");
  if (rsvg.empty()) GTEST_SKIP() << "rsvg-convert is not installed (apt-get install librsvg2-bin)";
  if (!std::filesystem::exists(PYTHON)) GTEST_SKIP() << PYTHON << " is not installed (apt-get install python3)";
  for (const char* name : {"plain", "demo"}) {
    const PictureCase& c =
        *std::find_if(CASES.begin(), CASES.end(), [&](const PictureCase& p) { return p.name == std::string(name); });
    TempDir dir;
    RunOptions opts = prepare(dir, c);
    RunResult made = run_program(command(c, true), opts);
    ASSERT_EQ(made.status, 0) << name << ": " << made.err;
    RunResult rendered = run_program({rsvg, "-o", "rsvg.png", "plot.svg"}, opts);
    ASSERT_EQ(rendered.status, 0) << name << ": " << rendered.err;
    const Ink rsvg_ink = measure_ink("rsvg.png", TITLE_BAND, opts);
    ASSERT_EQ(rsvg_ink.box.count("size"), 1u) << name;
    const long width = rsvg_ink.box.at("size")[2], height = rsvg_ink.box.at("size")[3];

    // A fresh profile, no network, no updates; the sandbox cannot start as
    // root.
    std::vector<std::string> argv = {chromium,
                                     "--headless",
                                     "--disable-gpu",
                                     "--disable-quic",
                                     "--no-first-run",
                                     "--disable-background-networking",
                                     "--disable-component-update",
                                     "--disable-sync",
                                     "--user-data-dir=" + dir.file("profile"),
                                     "--screenshot=" + dir.file("chromium.png"),
                                     "--window-size=" + std::to_string(width) + "," + std::to_string(height)};
    if (geteuid() == 0) argv.push_back("--no-sandbox");
    argv.push_back("file://" + dir.file("plot.svg"));
    RunOptions browser = opts;
    browser.time_limit_s = 120;
    RunResult shot = run_program(argv, browser);
    ASSERT_EQ(shot.status, 0) << name << ": " << shot.out << shot.err;
    ASSERT_TRUE(dir.exists("chromium.png")) << name << ": " << shot.out << shot.err;
    const Ink browser_ink = measure_ink("chromium.png", TITLE_BAND, opts);

    EXPECT_EQ(browser_ink.box.at("size"), rsvg_ink.box.at("size")) << name;
    const long all = rsvg_ink.count.at("ink");
    EXPECT_GT(all, 10000) << name;
    EXPECT_NEAR(browser_ink.count.at("ink"), all, 0.3 * static_cast<double>(all)) << name;
    for (const char* colour : {"red", "green", "blue"}) {
      const long expected = rsvg_ink.count.at(colour);
      EXPECT_NEAR(browser_ink.count.at(colour), expected, 0.2 * static_cast<double>(expected) + 20)
          << name << " " << colour;
    }
    if (std::string(name) == "demo") {
      for (const char* colour : {"red", "green", "blue"}) EXPECT_GT(rsvg_ink.count.at(colour), 500) << colour;
    }

    ASSERT_EQ(rsvg_ink.box.at("box").size(), 4u) << name;
    ASSERT_EQ(browser_ink.box.at("box").size(), 4u) << name;
    for (std::size_t i = 0; i < 4; ++i)
      EXPECT_NEAR(browser_ink.box.at("box")[i], rsvg_ink.box.at("box")[i], 2) << name << " box " << i;
    const std::vector<long>& box = browser_ink.box.at("box");
    EXPECT_GT(box[2] - box[0], 0.85 * static_cast<double>(width)) << name;
    EXPECT_GT(box[3] - box[1], 0.9 * static_cast<double>(height)) << name;

    ASSERT_EQ(rsvg_ink.box.at("band").size(), 2u) << name;
    ASSERT_EQ(browser_ink.box.at("band").size(), 2u) << name;
    const long rsvg_title = rsvg_ink.box.at("band")[1] - rsvg_ink.box.at("band")[0];
    const long browser_title = browser_ink.box.at("band")[1] - browser_ink.box.at("band")[0];
    EXPECT_NEAR(browser_title, rsvg_title, 4) << name;
    if (std::string(name) == "plain") {
      // 58 characters 7.5 units apart: 57 advances and most of the last;
      // with its two runs of 11 blanks collapsed it would be 150 narrower.
      EXPECT_GT(browser_title, 57 * 7.5) << name;
      EXPECT_LE(browser_title, 58 * 7.5 + 4) << name;  // a glyph may reach a little past its cell
    }
  }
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
