// plotwave's SVG pictures as a user makes them: read back as XML, every shape
// held against the HP-GL plot of the same inputs, and rendered to PNG by an
// SVG renderer.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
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
    EXPECT_EQ(head, (std::vector<std::string>{"svg 1.1 1000 800 0 0 1000 800", "rect 1000 800 #ffffff",
                                              "group none monospace 12.5 middle None",
                                              "blanks kept " + texts + " of " + texts}))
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
  RunResult ink = run_program({PYTHON, SOURCE + "/tests/e2e/plot/png_ink.py", "plot.png"}, opts);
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
