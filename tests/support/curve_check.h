// Reads a curve message back field by field, the way the suite's waveform
// reader does, so tests can check what the simulator sent.
#pragma once
#include <array>
#include <string>
#include <string_view>
#include <vector>

struct ParsedCurve {
  std::string preamble;  // before the first ":"
  std::array<int, 5> settings{};
  int header = -1;
  int count = -1;
  std::vector<int> samples;
  int trailer = -1;
  std::string rest;  // after the trailer byte: ";" for a whole reply
};

// False, with the reason in `why`, when `text` is not a curve message.
bool parse_curve_message(std::string_view text, ParsedCurve& curve, std::string& why);

// What the suite's serial link keeps of a reply: space to "Z"; CR, LF, FF,
// NUL, XON and XOFF vanish; `invalid` counts everything else.
std::string link_filter(std::string_view bytes, int& invalid);
