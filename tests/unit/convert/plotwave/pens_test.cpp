// The pen table from PLOTPENS=: whatever fields the lookup found, pen 1 for
// every slot it left empty.
#include <string>
#include <vector>

#include "tests/unit/convert/plotwave/plot_fixture.h"

namespace {

using Pens = PlotFixture;

PenTable pens(std::initializer_list<int16_t> first, int16_t rest = 1) {
  PenTable table;
  table.fill(rest);
  std::size_t i = 0;
  for (int16_t p : first) table[i++] = p;
  return table;
}

TEST_F(Pens, FromPlotpensVariants) {
  struct Case {
    const char* file;  // settings file text; nullptr: no file
    PenTable expected;
  };
  const std::vector<Case> cases = {
      {"PLOTPENS=3,4,5\r\n", pens({3, 4, 5})},
      {"PLOTPENS=2\r\n", pens({2})},  // too few fields: used all the same
      {nullptr, pens({})},
      {"PLOTTER=0,7,0,8,1\r\n", pens({})},  // no entry
      {"PLOTPENS=\r\n", pens({})},          // one empty field
      {"PLOTPENS=1,,,2\r\n", pens({1, 1, 2})},
      {"PLOTPENS=,5,6\r\n", pens({5, 6})},
      {"PLOTPENS=0,8,1,2,3,4,5,6,7,8,9,63,9\r\n", pens({0, 8, 1, 2, 3, 4, 5, 6, 7, 8, 9, 63})},
      {"PLOTPENS=-3,99,x,7y,\r\n", pens({-3, 99, 0, 7, 1})},  // numbers as written, no range check
      {"PLOTPENS= 4,2\r\n", pens({4, 2})},
  };
  for (const auto& c : cases) {
    SetUp();
    if (c.file) settings_file(c.file);
    plotwave_on_start();
    EXPECT_EQ(pen_table, c.expected) << (c.file ? c.file : "no settings file");
  }
}

TEST_F(Pens, PensGoToTitleGraticuleAndTraces) {
  settings_file("PLOTPENS=3,4,5,6\r\n");
  auto lines = lines_of(plot({ch1_wave({128}), ch1_wave({128})}));
  std::vector<std::string> selects;
  for (const auto& l : lines)
    if (l.rfind("SP ", 0) == 0) selects.push_back(l);
  EXPECT_EQ(selects,
            (std::vector<std::string>{"SP 3;", "SP 4;", "SP 5;", "SP 5;", "SP 0;", "SP 6;", "SP 6;", "SP 0;"}));
}

TEST_F(Pens, NoPenLookupOutsideTheSettingsFile) {
  // Without -p nothing but PLOTPENS= is wanted: a file without any entry plots.
  settings_file("");
  std::string bytes = plot({ch1_wave({128})});
  EXPECT_EQ(status_, -1) << fake::err_text();
  EXPECT_EQ(bytes.substr(0, 24), "IP; SC 0, 1000, 0, 800;\r");
}

}  // namespace
