// The HP-GL writers. Coordinates are in graticule units, relative to the
// lower left corner of the graticule; the writers add its offset.
#pragma once
#include <string_view>

#include "platform/files.h"

// User space set by the scaling command, and where the graticule sits in it.
constexpr int USER_WIDTH = 1000;
constexpr int USER_HEIGHT = 800;
constexpr float GRATICULE_OFFSET_X = 250;
constexpr float GRATICULE_OFFSET_Y = 200;

constexpr char LABEL_TERMINATOR = 3;  // ETX

void plot_move(plat::TextFile* out, float x, float y);
void plot_draw(plat::TextFile* out, float x, float y);
void plot_pen(plat::TextFile* out, int pen);
// A label centred on (x, y).
void plot_label(plat::TextFile* out, float x, float y, std::string_view text);
// The scaling command that opens every plot.
void plot_scale(plat::TextFile* out);
