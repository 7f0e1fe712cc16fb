#include "convert/text_output.h"

#include <algorithm>
#include <charconv>
#include <cmath>

void TextBuffer::long_text(std::string_view piece) {
  flush();
  if (piece.size() > buffer_.size()) {
    plat::text_write(out_, piece);
    return;
  }
  text(piece);
}

namespace {

// Below this a double that holds a whole number is one exactly.
constexpr double EXACT_WHOLE_LIMIT = 1e15;

bool prints_as_whole(const NumberFormat& format, double value) {
  return !format.exponent && format.precision == 0 && std::fabs(value) < EXACT_WHOLE_LIMIT &&
         value == std::trunc(value) && !(value == 0 && std::signbit(value));
}

}  // namespace

// std::to_chars gives the digits printf gives, rounding included, without
// printf's cost; the width is padded with blanks on the left, as printf does.
void TextBuffer::number(const NumberFormat& format, double value) {
  std::array<char, NUMBER_TEXT_MAX> digits;
  auto style = format.exponent ? std::chars_format::scientific : std::chars_format::fixed;
  // Sample numbers and raw codes: whole numbers, the same digits for less.
  std::to_chars_result written;
  if (prints_as_whole(format, value))
    written = std::to_chars(digits.begin(), digits.end(), static_cast<long long>(value));
  else if (format.precision != SHORTEST_DIGITS)
    written = std::to_chars(digits.begin(), digits.end(), value, style, format.precision);
  else if (format.exponent)
    written = std::to_chars(digits.begin(), digits.end(), value, style);
  else
    written = std::to_chars(digits.begin(), digits.end(), value);
  auto [end, error] = written;
  if (error != std::errc()) return;  // cannot happen within NUMBER_TEXT_MAX
  std::size_t length = static_cast<std::size_t>(end - digits.begin());
  constexpr std::string_view BLANKS = "                ";
  std::size_t width = format.width > 0 ? static_cast<std::size_t>(format.width) : 0;
  for (std::size_t pad = width > length ? width - length : 0; pad > 0;) {
    std::size_t n = std::min(pad, BLANKS.size());
    text(BLANKS.substr(0, n));
    pad -= n;
  }
  text(std::string_view(digits.data(), length));
}

void TextBuffer::whole(int value) {
  std::array<char, 12> digits;
  auto [end, error] = std::to_chars(digits.begin(), digits.end(), value);
  (void)error;  // an int always fits
  text(std::string_view(digits.data(), static_cast<std::size_t>(end - digits.begin())));
}

void TextBuffer::flush() {
  if (length_ == 0) return;
  plat::text_write(out_, std::string_view(buffer_.data(), length_));
  length_ = 0;
}
