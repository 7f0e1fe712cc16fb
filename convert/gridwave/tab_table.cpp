// The TAB table, gridwave's default form: the settings block, the heading
// row, then the rows, for spreadsheets.
#include "convert/gridwave/gridwave.h"
#include "convert/gridwave/rows.h"

namespace {

// Volts per division, seconds per division, times and volts.
constexpr NumberFormat VALUE_FIXED = number_format("%12.8lf");
constexpr NumberFormat VALUE_EXPONENT = number_format("%le");

RowFormat table_format(uint16_t options) {
  bool quoted = (options & GRID_QUOTED) != 0;
  bool exponent = (options & GRID_EXPONENT) != 0;
  return {quoted ? "\"" : "", quoted ? " " : "\t", exponent ? VALUE_EXPONENT : VALUE_FIXED,
          exponent ? COUNT_EXPONENT : COUNT_FIXED};
}

// Header lines: the quoted label, then a quoted name or a number, each
// followed by the separator.
void name_line(RowWriter& w, std::string_view label, std::string_view name) {
  w.quoted(label);
  w.separator();
  w.quoted(name);
  w.separator();
  w.line_end();
}
void value_line(RowWriter& w, std::string_view label, double v) {
  w.quoted(label);
  w.separator();
  w.value(v);
  w.separator();
  w.line_end();
}
void count_line(RowWriter& w, std::string_view label, double c) {
  w.quoted(label);
  w.separator();
  w.count(c);
  w.separator();
  w.line_end();
}

void channel_lines(RowWriter& w, const ChannelFields& ch, std::string_view volts_label, std::string_view coupling_label,
                   std::string_view invert_label) {
  value_line(w, volts_label, volts_div_entry(ch.volts_div).volts_div);
  name_line(w, coupling_label, coupling_name(ch.coupling));
  name_line(w, invert_label, invert_name(ch.invert));
}

void write_header(RowWriter& w, const WaveSettings& s, const WaveRecord& record) {
  name_line(w, "Channel:", channel_name(record.channel));
  if (record.channel == CHANNEL_XY) channel_lines(w, channel1_fields(s), "Volt Div X:", "Coupling X:", "Invert X:");
  channel_lines(w, y_channel_fields(s, record.channel), "Volt Div Y:", "Coupling Y:", "Invert Y:");
  value_line(w, "Time Base:", time_div_entry(s.time_div).seconds_div);
  name_line(w, "Trig Mode:", trig_mode_name(s.trig_mode));
  name_line(w, "Trig Src:", trig_source_name(s.trig_source));
  name_line(w, "Trig Slope:", trig_slope_name(s.trig_slope));
  name_line(w, "Trig Pos:", trig_position_name(s.trig_position));
  name_line(w, "Acq Mode:", acq_mode_name(s.acq_mode));
  count_line(w, "Byte Count:", curve_length(record));
  w.quoted("SAMPLE #");
  w.separator();
  w.quoted("VALUE");
  w.separator();
  w.quoted("TIME");
  w.separator();
  w.quoted("VOLTS");
  w.line_end();
}

}  // namespace

void write_tab_table(plat::TextFile* out, uint16_t options, const WaveSettings& settings, const WaveRecord& record) {
  VoltsBuffer volts(curve_length(record));
  TextBuffer text(out);
  RowWriter table(text, table_format(options));
  if (!(options & GRID_ROWS_ONLY)) write_header(table, settings, record);
  write_rows(table, settings, record, volts);
}
