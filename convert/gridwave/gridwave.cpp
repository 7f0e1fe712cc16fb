#include "convert/gridwave/gridwave.h"

#include "convert/gridwave/session.h"
#include "convert/text_output.h"
#include "convert/curve_values.h"

namespace {

// Volts per division, seconds per division, times and volts.
constexpr NumberFormat VALUE_FIXED = number_format("%12.8lf");
constexpr NumberFormat VALUE_EXPONENT = number_format("%le");
// Sample numbers, raw codes and the byte count.
constexpr NumberFormat COUNT_FIXED = number_format("%4.0f");
constexpr NumberFormat COUNT_EXPONENT = number_format("%e");

// What every line of one table is built from, chosen by the options.
struct FormatSet {
  std::string_view quote;
  std::string_view separator;
  NumberFormat value;
  NumberFormat count;
};

// A CSV field holds the table's digits without the blanks that pad them to
// their width: Python's csv module, for one, would keep the blanks as part of
// the field.
constexpr NumberFormat unpadded(NumberFormat format) {
  format.width = 0;
  return format;
}

bool writes_csv(uint16_t options) { return (options & GRID_CSV) != 0; }

FormatSet choose_formats(uint16_t options) {
  bool quoted = (options & GRID_QUOTED) != 0;
  bool exponent = (options & GRID_EXPONENT) != 0;
  NumberFormat value = exponent ? VALUE_EXPONENT : VALUE_FIXED;
  NumberFormat count = exponent ? COUNT_EXPONENT : COUNT_FIXED;
  // The quotes and blanks of -l have no place in a CSV file, and its times
  // and volts read back exactly: rounded to the table's 8 decimals, the
  // times of a fast time base would run together.
  if (writes_csv(options))
    return {"", CSV_SEPARATOR, exponent ? SHORTEST_EXPONENT_FORM : SHORTEST_ANY_FORM, unpadded(count)};
  return {quoted ? "\"" : "", quoted ? " " : "\t", value, count};
}

class TableWriter {
 public:
  TableWriter(TextBuffer& out, const FormatSet& formats) : out_(out), f_(formats) {}

  void quoted(std::string_view text) {
    out_.text(f_.quote);
    out_.text(text);
    out_.text(f_.quote);
  }
  void separator() { out_.text(f_.separator); }
  void value(double v) { out_.number(f_.value, v); }
  void count(double c) { out_.number(f_.count, c); }
  void line_end() { out_.text("\n"); }

  // Header lines: the quoted label, then a quoted name or a number, each
  // followed by the separator.
  void name_line(std::string_view label, std::string_view name) {
    quoted(label);
    separator();
    quoted(name);
    separator();
    line_end();
  }
  void value_line(std::string_view label, double v) {
    quoted(label);
    separator();
    value(v);
    separator();
    line_end();
  }
  void count_line(std::string_view label, double c) {
    quoted(label);
    separator();
    count(c);
    separator();
    line_end();
  }

 private:
  TextBuffer& out_;
  FormatSet f_;
};

// The settings of one vertical channel.
struct ChannelFields {
  int volts_div;
  int coupling;
  int invert;
};

ChannelFields channel1(const WaveSettings& s) {
  return {s.ch1_volts_div, s.ch1_coupling, s.ch1_invert};
}
ChannelFields channel2(const WaveSettings& s) {
  return {s.ch2_volts_div, s.ch2_coupling, s.ch2_invert};
}

void channel_lines(TableWriter& w, const ChannelFields& ch, std::string_view volts_label,
                   std::string_view coupling_label, std::string_view invert_label) {
  w.value_line(volts_label, volts_div_entry(ch.volts_div).volts_div);
  w.name_line(coupling_label, coupling_name(ch.coupling));
  w.name_line(invert_label, invert_name(ch.invert));
}

void write_header(TableWriter& w, const WaveSettings& s, const WaveRecord& record) {
  w.name_line("Channel:", channel_name(record.channel));
  if (record.channel == CHANNEL_XY)
    channel_lines(w, channel1(s), "Volt Div X:", "Coupling X:", "Invert X:");
  // Y is channel 2 in an XY display.
  ChannelFields y = record.channel == CHANNEL_1 ? channel1(s) : channel2(s);
  channel_lines(w, y, "Volt Div Y:", "Coupling Y:", "Invert Y:");
  w.value_line("Time Base:", time_div_entry(s.time_div).seconds_div);
  w.name_line("Trig Mode:", trig_mode_name(s.trig_mode));
  w.name_line("Trig Src:", trig_source_name(s.trig_source));
  w.name_line("Trig Slope:", trig_slope_name(s.trig_slope));
  w.name_line("Trig Pos:", trig_position_name(s.trig_position));
  w.name_line("Acq Mode:", acq_mode_name(s.acq_mode));
  w.count_line("Byte Count:", curve_length(record));
  w.quoted("SAMPLE #");
  w.separator();
  w.quoted("VALUE");
  w.separator();
  w.quoted("TIME");
  w.separator();
  w.quoted("VOLTS");
  w.line_end();
}

// Sample number, raw code, time, volts. The time is accumulated row by row.
void write_yt_rows(TableWriter& w, const WaveRecord& record, const double* volts,
                   TimeAxis axis) {
  int count = curve_length(record);
  double t = axis.first_time;
  for (int i = 0; i < count; ++i) {
    w.count(i + 1.0);
    w.separator();
    w.count(record.samples[i]);
    w.separator();
    w.value(t);
    w.separator();
    w.value(volts[i]);
    w.line_end();
    t += axis.seconds_sample;
  }
}

// One row per complete pair: raw X, raw Y, X volts, Y volts, time. The lone Y
// value that ends a curve of odd length is no point of the figure and gets no
// row.
void write_xy_rows(TableWriter& w, const WaveRecord& record, const double* volts,
                   TimeAxis axis) {
  int count = curve_length(record);
  const int16_t* raw = record.samples;
  double t = axis.first_time;
  for (int k = 0; k + 1 < count; k += 2) {
    w.count(raw[k + 1]);
    w.separator();
    w.count(raw[k]);
    w.separator();
    w.value(volts[k + 1]);
    w.separator();
    w.value(volts[k]);
    w.separator();
    w.value(t);
    w.line_end();
    t += axis.seconds_sample;
    if (xy_curve_stops_after(volts, count, k + 1, XY_END_MARKER)) break;
  }
}

}  // namespace

void gridwave_process_file(const FileJob& job) {
  Waveform& wave = run_waveform();
  WaveSettings& settings = wave.settings;
  WaveRecord& record = wave.record;
  read_waveform(job.in, settings, record);
  if (job.options & GRID_SESSION) {
    write_session(job.out, settings, record);
    return;
  }
  VoltsBuffer volts(curve_length(record));
  TextBuffer text(job.out);
  TableWriter table(text, choose_formats(job.options));
  if (!(job.options & GRID_ROWS_ONLY)) {
    if (writes_csv(job.options))
      write_csv_heading(text, record.channel);
    else
      write_header(table, settings, record);
  }
  convert_to_volts(settings, record, volts.data());
  TimeAxis axis = time_axis(settings);
  if (record.channel == CHANNEL_XY)
    write_xy_rows(table, record, volts.data(), axis);
  else
    write_yt_rows(table, record, volts.data(), axis);
}
