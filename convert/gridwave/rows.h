// The rows of samples that the TAB table and the CSV both write: one row a
// sample (YT) or a pair (XY), its fields put in by the form's quotes,
// separator and number formats.
#pragma once
#include <string_view>

#include "convert/curve_values.h"
#include "convert/text_output.h"
#include "waveform/waveform.h"

// Sample numbers, raw codes and the byte count, in either form.
constexpr NumberFormat COUNT_FIXED = number_format("%4.0f");
constexpr NumberFormat COUNT_EXPONENT = number_format("%e");

// What every line of one output is built from, chosen by its form and the
// options.
struct RowFormat {
  std::string_view quote;
  std::string_view separator;
  NumberFormat value;  // times and volts
  NumberFormat count;
  XyEnd xy_end = XyEnd::file_format;
};

// Puts a line's fields into the output in one form.
class RowWriter {
 public:
  RowWriter(TextBuffer& out, const RowFormat& format) : out_(out), f_(format) {}

  void quoted(std::string_view text) {
    out_.text(f_.quote);
    out_.text(text);
    out_.text(f_.quote);
  }
  void separator() { out_.text(f_.separator); }
  void value(double v) { out_.number(f_.value, v); }
  void count(double c) { out_.number(f_.count, c); }
  XyEnd xy_end() const { return f_.xy_end; }
  void line_end() { out_.text("\n"); }

 private:
  TextBuffer& out_;
  RowFormat f_;
};

// YT: sample number, raw code, time, volts. XY: raw X, raw Y, X volts,
// Y volts, time, a row a complete pair up to the curve's end. The volts go
// into volts, got by the caller before it wrote anything.
void write_rows(RowWriter& w, const WaveSettings& settings, const WaveRecord& record, VoltsBuffer& volts);
