// The SVG picture of a plot on the fake platform: its frame, the pen-down
// runs as polylines, the pens' colours, the labels where the plotter draws
// them, and label text as XML.
#include <cstdio>
#include <string>
#include <vector>

#include "convert/plotwave/drawing.h"
#include "convert/plotwave/plot_writer.h"
#include "tests/unit/convert/plotwave/plot_fixture.h"

namespace {

using SvgFile = PlotFixture;

const std::vector<int> FOUR_SAMPLES = {0x80, 0x81, 0x7F, 0xA0};
const uint16_t SVG = option_bit(PLOTWAVE_TOOL, 'v');

const std::vector<std::string> PROLOGUE = {
    R"(<?xml version="1.0" encoding="UTF-8"?>)",
    R"(<svg xmlns="http://www.w3.org/2000/svg" version="1.1")",
    R"(     width="627.5" height="530" viewBox="197.5 134 627.5 530">)",
    R"(<rect x="197.5" y="134" width="627.5" height="530" fill="#ffffff"/>)",
    R"(<g fill="none" stroke-width="1" stroke-linecap="round" stroke-linejoin="round")",
    R"(   font-family="monospace" font-size="12.5" text-anchor="middle">)",
};

// The lines of a picture between its prologue and its closing tags.
std::vector<std::string> body_of(const std::string& bytes) {
  auto lines = lines_of(bytes);
  if (lines.size() < PROLOGUE.size() + 2) return {};
  return std::vector<std::string>(lines.begin() + static_cast<long>(PROLOGUE.size()), lines.end() - 2);
}

std::vector<std::string> with_prefix(const std::vector<std::string>& lines, const std::string& prefix) {
  std::vector<std::string> found;
  for (const auto& l : lines)
    if (l.rfind(prefix, 0) == 0) found.push_back(l);
  return found;
}

// Bytes one writer call sequence leaves in a file of its own.
template <typename Calls>
std::string written(Calls calls) {
  plat::TextFile* out = plat::text_create("w.svg");
  calls(out);
  plat::text_commit(out);
  plat::text_close(out);
  return fake::file("w.svg").value_or("");
}

TEST_F(SvgFile, APictureOfTheUserSpaceOnWhiteClosedAtTheFinish) {
  auto lines = lines_of(plot({ch1_wave(FOUR_SAMPLES)}, SVG));
  ASSERT_GT(lines.size(), PROLOGUE.size() + 2);
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + static_cast<long>(PROLOGUE.size())), PROLOGUE);
  EXPECT_EQ(lines[lines.size() - 2], "</g>");
  EXPECT_EQ(lines.back(), "</svg>");
}

TEST_F(SvgFile, TheHpglFormHasNothingToFinish) {
  for (uint16_t options : {uint16_t{0}, option_bit(PLOTWAVE_TOOL, 'p'), option_bit(PLOTWAVE_TOOL, 's')}) {
    EXPECT_EQ(written([&](plat::TextFile* out) {
                plat::text_write(out, "SP 0;\n");
                plotwave_on_output_before_commit(out, options);
              }),
              "SP 0;\r\n")
        << options;
  }
  EXPECT_EQ(written([](plat::TextFile* out) { HPGL_WRITER.finish(out); }), "");
}

// The view: its left, top, width and height from the svg element's line.
struct View {
  double left, top, width, height;
};
View view_of(const std::vector<std::string>& lines) {
  View v{};
  if (lines.size() < 3) return v;
  std::sscanf(lines[2].c_str(), R"(     width="%*[^"]" height="%*[^"]" viewBox="%lf %lf %lf %lf")", &v.left, &v.top,
              &v.width, &v.height);
  return v;
}

// Every point of every polyline, and every text's characters (monospace,
// each 7.5 units wide and centred on the text's x, about a font size above
// the baseline), lie inside the view, at least a unit from its edge.
void expect_all_inside(const std::string& bytes, const char* what) {
  auto lines = lines_of(bytes);
  const View v = view_of(lines);
  ASSERT_GT(v.width, 0) << what;
  const double room = 1;
  auto expect_inside = [&](double x, double y, const std::string& line) {
    EXPECT_GE(x, v.left + room) << what << ": " << line;
    EXPECT_LE(x, v.left + v.width - room) << what << ": " << line;
    EXPECT_GE(y, v.top + room) << what << ": " << line;
    EXPECT_LE(y, v.top + v.height - room) << what << ": " << line;
  };
  int points = 0;
  for (const auto& line : with_prefix(lines, "<polyline")) {
    std::size_t at = line.find("points=\"") + 8;
    double x = 0, y = 0;
    int used = 0;
    while (std::sscanf(line.c_str() + at, " %lf,%lf%n", &x, &y, &used) == 2) {
      expect_inside(x, y, line);
      at += static_cast<std::size_t>(used);
      ++points;
    }
  }
  EXPECT_GT(points, 0) << what;
  const double advance = 7.5, font_size = 12.5;
  for (const auto& line : with_prefix(lines, "<text")) {
    double x = 0, y = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), R"(<text x="%lf" y="%lf")", &x, &y), 2) << line;
    const std::size_t open = line.find('>') + 1;
    const double half = static_cast<double>(line.find("</text>") - open) * advance / 2;
    expect_inside(x - half, y - font_size, line);
    expect_inside(x + half, y + font_size / 4, line);
  }
}

// The view holds everything a plot can draw: the frame, the longest title,
// and traces at the lowest and highest codes, YT and XY (whose X reaches
// past the graticule's right edge). The frame fills most of the view.
TEST_F(SvgFile, TheViewHoldsEverythingAPlotCanDraw) {
  const std::string longest_title(MAX_PATH_TEXT, 'W');
  const std::vector<std::string> waves = {ch1_wave({0x00, 0xFF, 0x00, 0xFF}),
                                          xy_wave(0x00, 0x0D, {0x00, 0x00, 0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0x00})};
  const uint16_t title = option_bit(PLOTWAVE_TOOL, 't');
  struct Case {
    const char* what;
    uint16_t options;
  };
  const std::vector<Case> cases = {
      {"plain", SVG | title},
      {"-s", SVG | title | option_bit(PLOTWAVE_TOOL, 's')},
      {"-x", SVG | title | option_bit(PLOTWAVE_TOOL, 'x')},
      {"-g", SVG | title | option_bit(PLOTWAVE_TOOL, 'g')},
  };
  for (const Case& c : cases) {
    fake::reset();
    expect_all_inside(plot(waves, c.options, longest_title.c_str()), c.what);
  }
  fake::reset();
  const View v = view_of(lines_of(plot(waves, SVG)));
  EXPECT_GT(FRAME_RIGHT - FRAME_LEFT, 0.85 * v.width);
  EXPECT_GT(FRAME_TOP - FRAME_BOTTOM, 0.9 * v.height);
}

TEST_F(SvgFile, EveryRunOfDrawsIsOnePolylineInItsPensColour) {
  std::string bytes = written([](plat::TextFile* out) {
    SVG_WRITER.scale(out, PLOT_EXTENT);
    SVG_WRITER.pen(out, 2);
    SVG_WRITER.move(out, 0, 0);
    SVG_WRITER.draw(out, 10, 0);
    SVG_WRITER.draw(out, 10, 10);
    SVG_WRITER.pen(out, 3);  // ends the line; the next starts where the pen is
    SVG_WRITER.draw(out, 20, 20);
    SVG_WRITER.move(out, 5, 5);  // a move alone draws nothing
    SVG_WRITER.move(out, 6, 6);
    SVG_WRITER.draw(out, 7, 7);
    SVG_WRITER.move(out, -250, -200);
    SVG_WRITER.draw(out, 750, 600);
    SVG_WRITER.finish(out);
  });
  EXPECT_EQ(body_of(bytes), (std::vector<std::string>{
                                R"(<polyline stroke="#e00000" points="250,600 260,600 260,590"/>)",
                                R"(<polyline stroke="#00a000" points="260,590 270,580"/>)",
                                R"(<polyline stroke="#00a000" points="256,594 257,593"/>)",
                                R"(<polyline stroke="#00a000" points="0,800 1000,0"/>)",
                            }));
}

TEST_F(SvgFile, PenColoursRepeatFromPenNineAndNoPenDrawsNothing) {
  struct Case {
    int pen;
    const char* colour;
  };
  const std::vector<Case> cases = {
      {1, "#000000"}, {2, "#e00000"}, {3, "#00a000"},   {4, "#0000e0"},     {5, "#00a0a0"},  {6, "#c000c0"},
      {7, "#c09000"}, {8, "#000000"}, {9, "#000000"},   {10, "#e00000"},    {16, "#000000"}, {17, "#000000"},
      {0, "none"},    {-1, "none"},   {-32768, "none"}, {32767, "#c09000"},
  };
  for (const Case& c : cases) EXPECT_STREQ(svg_pen_colour(c.pen), c.colour) << c.pen;
}

TEST_F(SvgFile, PensOfThePlotGiveTheColours) {
  settings_file("PLOTPENS=7,6,0\r\n");
  auto body = body_of(plot({ch1_wave(FOUR_SAMPLES)}, SVG));
  ASSERT_FALSE(body.empty());
  EXPECT_EQ(body[0].rfind(R"(<text x="506.25" y="180" fill="#c09000" xml:space="preserve">AMBERVALE)", 0), 0u)
      << body[0];
  auto lines = with_prefix(body, "<polyline");
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(with_prefix(lines, R"(<polyline stroke="#c000c0")").size(), lines.size() - 1);  // the graticule
  EXPECT_EQ(lines.back(), R"(<polyline stroke="none" points="250,398 251,396 252,400 253,334"/>)");
  EXPECT_EQ(with_prefix(body, R"(<text x="310" y="635" fill="none" xml:space="preserve">)").size(), 1u);
}

// The plotter draws a blank first and each character at the left of its
// 7.5-unit cell, from label_back_cells cells back: the text is centred on
// the characters it draws, its baseline through the label's point.
TEST_F(SvgFile, LabelsWhereThePlotterDrawsThem) {
  std::vector<std::string> waves = {ch1_wave({1}), ch1_wave({1}), wave_text("CURV CH1", {0x00, 0x01, 0x1B, 0, 0}, {1})};
  auto body = body_of(plot(waves, option_bit(PLOTWAVE_TOOL, 't') | SVG, "Hello"));
  EXPECT_EQ(
      with_prefix(body, "<text"),
      (std::vector<std::string>{
          R"(<text x="510" y="180" fill="#000000" xml:space="preserve">Hello</text>)",    // 5: from 485, first at 492.5
          R"(<text x="310" y="635" fill="#000000" xml:space="preserve">1ms</text>)",      // 3: from 292.5, first at 300
          R"(<text x="306.25" y="616" fill="#000000" xml:space="preserve">10mV</text>)",  // 4: from 285, first at 292.5
          R"(<text x="410" y="635" fill="#000000" xml:space="preserve">1ms</text>)",
          R"(<text x="406.25" y="616" fill="#000000" xml:space="preserve">10mV</text>)",
          R"(<text x="510" y="635" fill="#000000" xml:space="preserve">?</text>)",  // 1: first at 507.5
          R"(<text x="506.25" y="616" fill="#000000" xml:space="preserve">5 mV</text>)",
      }));
  auto title = with_prefix(lines_of(plot({ch1_wave({1})}, SVG)), "<text");
  ASSERT_FALSE(title.empty());
  EXPECT_EQ(title[0], R"(<text x="506.25" y="180" fill="#000000" xml:space="preserve">)"
                      "AMBERVALE           Q57 Series           Plotwave Ver. 2.0</text>");  // 58: from 282.5
}

TEST_F(SvgFile, PlainOptionLeavesOutTitleFrameAndLabels) {
  auto body = body_of(plot({ch1_wave(FOUR_SAMPLES)}, option_bit(PLOTWAVE_TOOL, 's') | SVG));
  ASSERT_FALSE(body.empty());
  EXPECT_EQ(body[0], R"(<polyline stroke="#000000" points="250,600 750,600 750,200 250,200 250,600"/>)");
  EXPECT_TRUE(with_prefix(body, "<text").empty());
  EXPECT_TRUE(with_prefix(body, R"(<polyline stroke="#000000" points="225,648)").empty());
  EXPECT_EQ(body.size(), 1u + 41 + 51 + 1);  // box, horizontal and vertical marks, trace
}

TEST_F(SvgFile, TitleIsTextOfTheElement) {
  auto texts =
      with_prefix(lines_of(plot({ch1_wave({1})}, option_bit(PLOTWAVE_TOOL, 't') | SVG, "a<b & \"c\" 'd'>")), "<text");
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(
      texts[0],
      R"(<text x="506.25" y="180" fill="#000000" xml:space="preserve">a&lt;b &amp; &quot;c&quot; &apos;d&apos;&gt;</text>)");
}

TEST_F(SvgFile, ThePictureKeepsWhatWasDrawnWhenAReadFails) {
  std::string bytes = plot({ch1_wave(FOUR_SAMPLES), "CURV CH1:0101"}, SVG);
  EXPECT_EQ(status_, 256 - 15);
  EXPECT_EQ(lines_of(bytes).back(), R"(<polyline stroke="#000000" points="250,398 251,396 252,400 253,334"/>)");
}

TEST(XmlText, MarkupEscapedControlsAndBrokenUtf8Dropped) {
  struct Case {
    const char* what;
    std::string text;
    std::string xml;
  };
  const std::vector<Case> cases = {
      {"plain", "0.5V 1ms", "0.5V 1ms"},
      {"markup", "<&>\"'", "&lt;&amp;&gt;&quot;&apos;"},
      {"entities are text", "&amp;", "&amp;amp;"},
      {"controls",
       std::string("a\tb\x01"
                   "c\x1b\x7f"
                   "d\r\n",
                   10),
       "abcd"},
      {"NUL", std::string("a\0b", 3), "ab"},
      {"two, three and four bytes", "\xC2\xB5s \xE2\x82\xAC \xF0\x9D\x84\x9E",
       "\xC2\xB5s \xE2\x82\xAC \xF0\x9D\x84\x9E"},
      {"lone continuation",
       "a\xB5"
       "b",
       "ab"},
      {"overlong",
       "a\xC0\xAF"
       "b\xE0\x80\xAF",
       "ab"},
      {"surrogate",
       "a\xED\xA0\x80"
       "b",
       "ab"},
      {"above U+10FFFF",
       "a\xF4\x90\x80\x80"
       "b\xF5\x80\x80\x80",
       "ab"},
      {"cut short", "a\xE2\x82", "a"},
      {"cut short before a character",
       "a\xE2\x82"
       "b",
       "ab"},
      {"C1 controls",
       "a\xC2\x85"
       "b\xC2\x9F"
       "c\xC2\xA0",
       "abc\xC2\xA0"},
      {"no characters",
       "a\xEF\xBF\xBE"
       "b\xEF\xBF\xBF"
       "c\xEF\xBF\xBD",
       "abc\xEF\xBF\xBD"},
      {"empty", "", ""},
  };
  for (const auto& c : cases) {
    fake::reset();
    plat::TextFile* out = plat::text_create("t.xml");
    write_xml_text(out, c.text);
    plat::text_commit(out);
    plat::text_close(out);
    EXPECT_EQ(fake::file("t.xml").value_or("?"), c.xml) << c.what;
  }
}

}  // namespace
