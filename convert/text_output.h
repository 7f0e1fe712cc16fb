// Text for the converters' output files: pieces gathered in a buffer and
// written with plat::text_write (a line end goes to disk as CR LF), numbers
// converted as printf would.
#pragma once
#include <array>
#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <string_view>

#include "platform/files.h"

// A printf conversion of one double: "%[width][.precision][l]f" or the same
// with "e"; the precision is 6 when left out. SHORTEST_DIGITS in place of a
// precision asks for as many digits as the value needs to read back as the
// same double, in fixed or exponent form, whichever is shorter (exponent
// form always when exponent is set).
struct NumberFormat {
  int width;
  int precision;
  bool exponent;
};

constexpr int SHORTEST_DIGITS = -1;
constexpr NumberFormat SHORTEST_ANY_FORM = {0, SHORTEST_DIGITS, false};
constexpr NumberFormat SHORTEST_EXPONENT_FORM = {0, SHORTEST_DIGITS, true};

// Made at compile time from the printf text; any other text does not compile.
consteval NumberFormat number_format(std::string_view printf_format) {
  NumberFormat f{0, 6, false};
  std::size_t i = 0;
  auto digits = [&] {
    int n = 0;
    while (i < printf_format.size() && printf_format[i] >= '0' && printf_format[i] <= '9')
      n = n * 10 + (printf_format[i++] - '0');
    return n;
  };
  if (printf_format.empty() || printf_format[i++] != '%') throw std::logic_error("not a conversion");
  f.width = digits();
  if (i < printf_format.size() && printf_format[i] == '.') {
    ++i;
    f.precision = digits();
  }
  if (i < printf_format.size() && printf_format[i] == 'l') ++i;
  if (i + 1 != printf_format.size()) throw std::logic_error("not one conversion");
  if (printf_format[i] == 'e')
    f.exponent = true;
  else if (printf_format[i] != 'f')
    throw std::logic_error("not a conversion of a double");
  return f;
}

// Room for any double in any of the converters' formats.
constexpr std::size_t NUMBER_TEXT_MAX = 400;
constexpr std::size_t TEXT_BUFFER_SIZE = 4096;

class TextBuffer {
 public:
  explicit TextBuffer(plat::TextFile* out) : out_(out) {}
  ~TextBuffer() { flush(); }
  TextBuffer(const TextBuffer&) = delete;
  TextBuffer& operator=(const TextBuffer&) = delete;

  void text(std::string_view piece) {
    if (piece.size() > buffer_.size() - length_) {
      long_text(piece);
      return;
    }
    std::memcpy(buffer_.data() + length_, piece.data(), piece.size());
    length_ += piece.size();
  }
  void number(const NumberFormat& format, double value);
  void whole(int value);
  void flush();

 private:
  void long_text(std::string_view piece);

  plat::TextFile* out_;
  std::array<char, TEXT_BUFFER_SIZE> buffer_;
  std::size_t length_ = 0;
};
