#include "convert/gridwave/gridwave.h"

#include <array>
#include <cstdio>

#include "convert/text_output.h"
#include "convert/time_axis.h"
#include "convert/volts.h"

namespace {

// What every line of one table is built from, chosen by the options.
struct FormatSet {
  const char* quote;
  const char* separator;
  const char* value;  // volts, seconds, times
  const char* count;  // sample numbers, raw codes, the byte count
};

FormatSet choose_formats(uint16_t options) {
  bool quoted = (options & GRID_OPT_QUOTED) != 0;
  bool exponent = (options & GRID_OPT_EXPONENT) != 0;
  return {quoted ? "\"" : "", quoted ? " " : "\t", exponent ? "%le" : "%12.8lf",
          exponent ? "%e" : "%4.0f"};
}

// A row's format, made once per table from the format set.
constexpr std::size_t ROW_FORMAT_SIZE = 64;
using RowFormat = std::array<char, ROW_FORMAT_SIZE>;

RowFormat yt_row_format(const FormatSet& f) {
  RowFormat row{};
  std::snprintf(row.data(), row.size(), "%s%s%s%s%s%s%s\n", f.count, f.separator, f.count,
                f.separator, f.value, f.separator, f.value);
  return row;
}

RowFormat xy_row_format(const FormatSet& f) {
  RowFormat row{};
  std::snprintf(row.data(), row.size(), "%s%s%s%s%s%s%s%s%s\n", f.count, f.separator, f.count,
                f.separator, f.value, f.separator, f.value, f.separator, f.value);
  return row;
}

// Header lines: a quoted label, then a quoted name or a number, each followed
// by the separator.
void name_line(plat::TextFile* out, const FormatSet& f, const char* label, const char* name) {
  write_format(out, "%s%s%s%s%s%s%s%s\n", f.quote, label, f.quote, f.separator, f.quote, name,
               f.quote, f.separator);
}

void number_line(plat::TextFile* out, const FormatSet& f, const char* label, const char* format,
                 double number) {
  write_format(out, "%s%s%s%s", f.quote, label, f.quote, f.separator);
  write_format(out, format, number);
  write_format(out, "%s\n", f.separator);
}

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

void channel_lines(plat::TextFile* out, const FormatSet& f, const ChannelFields& ch,
                   const char* volts_label, const char* coupling_label, const char* invert_label) {
  number_line(out, f, volts_label, f.value, volts_div_entry(ch.volts_div).volts_div);
  name_line(out, f, coupling_label, coupling_name(ch.coupling));
  name_line(out, f, invert_label, invert_name(ch.invert));
}

void write_header(plat::TextFile* out, const FormatSet& f, const WaveSettings& s,
                  const WaveRecord& record) {
  name_line(out, f, "Channel:", channel_name(record.channel));
  if (record.channel == CHANNEL_XY)
    channel_lines(out, f, channel1(s), "Volt Div X:", "Coupling X:", "Invert X:");
  // Y is channel 2 in an XY display.
  ChannelFields y = record.channel == CHANNEL_1 ? channel1(s) : channel2(s);
  channel_lines(out, f, y, "Volt Div Y:", "Coupling Y:", "Invert Y:");
  number_line(out, f, "Time Base:", f.value, time_div_entry(s.time_div).seconds_div);
  name_line(out, f, "Trig Mode:", trig_mode_name(s.trig_mode));
  name_line(out, f, "Trig Src:", trig_source_name(s.trig_source));
  name_line(out, f, "Trig Slope:", trig_slope_name(s.trig_slope));
  name_line(out, f, "Trig Pos:", trig_position_name(s.trig_position));
  name_line(out, f, "Acq Mode:", acq_mode_name(s.acq_mode));
  number_line(out, f, "Byte Count:", f.count, curve_length(record));
  const char* q = f.quote;
  const char* t = f.separator;
  write_format(out, "%sSAMPLE #%s%s%sVALUE%s%s%sTIME%s%s%sVOLTS%s\n", q, q, t, q, q, t, q, q, t,
               q, q);
}

// The time is accumulated row by row, as the instrument's own tables are.
void write_yt_rows(plat::TextFile* out, const FormatSet& f, const WaveRecord& record,
                   const double* volts, TimeAxis axis) {
  RowFormat row = yt_row_format(f);
  int count = curve_length(record);
  double t = axis.first_time;
  for (int i = 0; i < count; ++i) {
    write_format(out, row.data(), i + 1.0, static_cast<double>(record.samples[i]), t, volts[i]);
    t += axis.seconds_sample;
  }
}

// One row per complete pair: raw X, raw Y, X volts, Y volts, time. The lone Y
// value that ends a curve of odd length is no point of the figure and gets no
// row.
void write_xy_rows(plat::TextFile* out, const FormatSet& f, const WaveRecord& record,
                   const double* volts, TimeAxis axis) {
  RowFormat row = xy_row_format(f);
  int count = curve_length(record);
  const int16_t* raw = record.samples;
  double t = axis.first_time;
  for (int k = 0; k + 1 < count; k += 2) {
    write_format(out, row.data(), static_cast<double>(raw[k + 1]), static_cast<double>(raw[k]),
                 volts[k + 1], volts[k], t);
    t += axis.seconds_sample;
    bool next_pair_ended = k + 3 < count && volts[k + 2] == XY_END_MARKER &&
                           volts[k + 3] == XY_END_MARKER;
    if (k >= XY_END_CHECK_FROM && next_pair_ended) break;
  }
}

}  // namespace

void gridwave_process_file(WaveSettings& settings, WaveRecord& record, plat::TextFile* in,
                           plat::TextFile* out, uint16_t options, const char*, int) {
  read_waveform(in, settings, record);
  VoltsBuffer volts(curve_length(record));
  FormatSet formats = choose_formats(options);
  if (!(options & GRID_OPT_NO_HEADER)) write_header(out, formats, settings, record);
  convert_to_volts(settings, record, volts.data());
  TimeAxis axis = time_axis(settings);
  if (record.channel == CHANNEL_XY)
    write_xy_rows(out, formats, record, volts.data(), axis);
  else
    write_yt_rows(out, formats, record, volts.data(), axis);
}
