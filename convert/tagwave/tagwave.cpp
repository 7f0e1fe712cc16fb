#include "convert/tagwave/tagwave.h"

#include "convert/curve_values.h"
#include "convert/text_output.h"

namespace {

constexpr NumberFormat AXIS_NUMBER = number_format("%12.6e");  // SCALE and OFFSET of T
constexpr NumberFormat DATA_VALUE = number_format("%10.6le");

void write_header(TextBuffer& out, const WaveRecord& record) {
  out.text("ADIF=");
  out.text(channel_name(record.channel));
  out.text(" (\n");
  out.text("\tSTD ( VERSION 1.0 )\n");
}

void size_line(TextBuffer& out, int size) {
  out.text("\t\tSIZE ");
  out.whole(size);
  out.text("\n");
}

// The Y block ends with a blank before its line end; the others do not.
constexpr std::string_view AXIS_CLOSING = " )\n";
constexpr std::string_view Y_AXIS_CLOSING = " ) \n";

// An explicit axis lists its values in the data block, in volts.
void explicit_axis(TextBuffer& out, std::string_view name, int size, std::string_view closing) {
  out.text("\tDIM=");
  out.text(name);
  out.text(" (\n");
  out.text("\t\tTYPE EXPLICIT\n");
  size_line(out, size);
  out.text("\t\tSCALE 1.0\n");
  out.text("\t\tOFFSET 0.0\n");
  out.text("\t\tUNITS \"V\"");
  out.text(closing);
}

void write_axes(TextBuffer& out, const WaveSettings& settings, int count, TimeAxis axis) {
  if (settings.xy_mode) {
    int pairs = count / 2;
    explicit_axis(out, "X", pairs, AXIS_CLOSING);
    explicit_axis(out, "Y", pairs, Y_AXIS_CLOSING);
    return;
  }
  out.text("\tDIM=T (\n");
  out.text("\t\tTYPE IMPLICIT\n");
  size_line(out, count);
  out.text("\t\tSCALE ");
  out.number(AXIS_NUMBER, axis.seconds_sample);
  out.text("\n\t\tOFFSET ");
  out.number(AXIS_NUMBER, axis.first_time);
  out.text("\n\t\tUNITS \"s\"");
  out.text(AXIS_CLOSING);
  explicit_axis(out, "Y", count, Y_AXIS_CLOSING);
}

// All values stand on one line. The separator depends only on a value's place
// among all of them, so a list cut short at the end markers keeps its ", ".
void write_data(TextBuffer& out, const WaveSettings& settings, int count, const double* values) {
  out.text("\tDATA=");
  out.text(settings.xy_mode ? "XY" : "YT");
  out.text(" (\n");
  out.text("\t\tCUR (\n");
  out.text("\t\t\tVAL ");
  for (int i = 0; i < count; ++i) {
    out.number(DATA_VALUE, values[i]);
    out.text(i < count - 1 ? ", " : " ");
    if (xy_curve_stops_after(values, count, i, XY_END_MARKER)) break;
  }
  out.text("))");
}

}  // namespace

void tagwave_process_file(const FileJob& job) {
  Waveform& wave = run_waveform();
  const WaveSettings& settings = wave.settings;
  const WaveRecord& record = wave.record;
  read_waveform(job.in, wave.settings, wave.record);
  int count = curve_length(record);
  VoltsBuffer values(count);
  TimeAxis axis = time_axis(settings);
  TextBuffer text(job.out);
  write_header(text, record);
  write_axes(text, settings, count, axis);
  convert_to_volts(settings, record, values.data());
  write_data(text, settings, count, values.data());
  text.text(")");  // closes the block opened after "ADIF="; no line end follows
}
