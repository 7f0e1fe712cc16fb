#include "tests/support/curve_check.h"

namespace {

constexpr std::size_t MAX_PREAMBLE = 40;

struct Cursor {
  std::string_view text;
  std::size_t at = 0;
  std::string why;

  int digit() {
    if (at >= text.size()) return why = "ends early", -1;
    char c = text[at++];
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return why = std::string("not a hexadecimal digit: ") + c, -1;
  }
  int number(int digits) {
    int value = 0;
    for (int i = 0; i < digits; ++i) {
      int d = digit();
      if (d < 0) return -1;
      value = value * 16 + d;
    }
    return value;
  }
};

}  // namespace

bool parse_curve_message(std::string_view text, ParsedCurve& curve, std::string& why) {
  std::size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon > MAX_PREAMBLE) return why = "no preamble", false;
  curve.preamble.assign(text.substr(0, colon));
  Cursor c{text, colon + 1, {}};
  for (int& b : curve.settings)
    if ((b = c.number(2)) < 0) return why = c.why, false;
  if ((curve.header = c.number(2)) < 0 || (curve.count = c.number(4)) < 0) return why = c.why, false;
  curve.samples.clear();
  for (int i = 0; i < curve.count; ++i) {
    int s = c.number(2);
    if (s < 0) return why = c.why, false;
    curve.samples.push_back(s);
  }
  if ((curve.trailer = c.number(2)) < 0) return why = c.why, false;
  curve.rest.assign(text.substr(c.at));
  return true;
}

std::string link_filter(std::string_view bytes, int& invalid) {
  std::string kept;
  invalid = 0;
  for (char ch : bytes) {
    auto b = static_cast<unsigned char>(ch);
    if ((b & 0x7F) == 0 || b == 0x11 || b == 0x13 || b == 0x0A || b == 0x0C || b == 0x0D) continue;
    if (b >= 0x20 && b <= 0x5A)
      kept.push_back(ch);
    else
      ++invalid;
  }
  return kept;
}
