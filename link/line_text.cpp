// The settings of a line as text.
#include "link/line_text.h"

#include <cstdio>

LineText frame_text(const plat::LineSettings& line) {
  LineText text{};
  std::snprintf(text.data(), text.size(), "%u%c%u", line.data_bits, line.parity, line.stop_bits);
  return text;
}

LineText rate_text(const plat::LineSettings& line) {
  LineText text{};
  if (line.rate == 0)
    std::snprintf(text.data(), text.size(), "an unknown rate");
  else
    std::snprintf(text.data(), text.size(), "%u baud", line.rate);
  return text;
}
