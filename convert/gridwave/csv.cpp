#include "convert/gridwave/csv.h"

#include <array>
#include <span>

#include "convert/gridwave/gridwave.h"
#include "convert/gridwave/rows.h"
#include "waveform/waveform.h"

namespace {

// A field holds the digits without the blanks that pad them to a width:
// Python's csv module, for one, would keep the blanks as part of the field.
constexpr NumberFormat unpadded(NumberFormat format) {
  format.width = 0;
  return format;
}

// No quotes and blanks as -l gives the TAB table, and times and volts that
// read back exactly: rounded to the table's 8 decimals, the times of a fast
// time base would run together.
RowFormat csv_format(uint16_t options) {
  const bool exponent = (options & GRID_EXPONENT) != 0;
  return {"", CSV_SEPARATOR, exponent ? SHORTEST_EXPONENT_FORM : SHORTEST_ANY_FORM,
          unpadded(exponent ? COUNT_EXPONENT : COUNT_FIXED), XyEnd::measurement};
}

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

void write_csv(plat::TextFile* out, uint16_t options, const WaveSettings& settings, const WaveRecord& record) {
  VoltsBuffer volts(curve_length(record));
  TextBuffer text(out);
  RowWriter table(text, csv_format(options));
  if (!(options & GRID_ROWS_ONLY)) write_csv_heading(text, record.channel);
  write_rows(table, settings, record, volts);
}
