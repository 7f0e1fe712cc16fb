#include "convert/gridwave/gridwave.h"

#include <array>
#include <span>

#include "waveform/waveform.h"

namespace {

// Lower-case words that numpy's names=True and a spreadsheet keep as they
// are. XY: raw X, raw Y, X volts, Y volts, time.
constexpr std::array<std::string_view, 4> YT_COLUMNS = {"sample", "value", "time", "volts"};
constexpr std::array<std::string_view, 5> XY_COLUMNS = {"x_value", "y_value", "x_volts", "y_volts", "time"};

constexpr std::string_view MUST_QUOTE = ",\"\r\n";

void write_names(TextBuffer& out, std::span<const std::string_view> names) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out.text(CSV_SEPARATOR);
    write_csv_field(out, names[i]);
  }
  out.text("\n");
}

}  // namespace

void write_csv_field(TextBuffer& out, std::string_view text) {
  if (text.find_first_of(MUST_QUOTE) == std::string_view::npos) {
    out.text(text);
    return;
  }
  out.text("\"");
  for (std::size_t quote; (quote = text.find('"')) != std::string_view::npos; text.remove_prefix(quote + 1)) {
    out.text(text.substr(0, quote + 1));
    out.text("\"");
  }
  out.text(text);
  out.text("\"");
}

void write_csv_heading(TextBuffer& out, int channel) {
  if (channel == CHANNEL_XY)
    write_names(out, XY_COLUMNS);
  else
    write_names(out, YT_COLUMNS);
}
