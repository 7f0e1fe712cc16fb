#include "convert/tagwave/tagwave.h"

#include "convert/text_output.h"
#include "convert/time_axis.h"
#include "convert/volts.h"

namespace {

void write_header(plat::TextFile* out, const WaveRecord& record) {
  write_format(out, "ADIF=%s (\n", channel_name(record.channel));
  write_format(out, "\tSTD ( VERSION 1.0 )\n");
}

// An explicit axis lists its values in the data block, in volts.
void explicit_axis(plat::TextFile* out, const char* name, int size, const char* closing) {
  write_format(out, "\tDIM=%s (\n", name);
  write_format(out, "\t\tTYPE EXPLICIT\n");
  write_format(out, "\t\tSIZE %d\n", size);
  write_format(out, "\t\tSCALE 1.0\n");
  write_format(out, "\t\tOFFSET 0.0\n");
  write_format(out, "\t\tUNITS \"V\"%s", closing);
}

// The Y block ends with a blank before its line end; the others do not.
constexpr const char* AXIS_CLOSING = " )\n";
constexpr const char* Y_AXIS_CLOSING = " ) \n";

void write_axes(plat::TextFile* out, const WaveSettings& settings, int count, TimeAxis axis) {
  if (settings.xy_mode) {
    int pairs = count / 2;
    explicit_axis(out, "X", pairs, AXIS_CLOSING);
    explicit_axis(out, "Y", pairs, Y_AXIS_CLOSING);
    return;
  }
  write_format(out, "\tDIM=T (\n");
  write_format(out, "\t\tTYPE IMPLICIT\n");
  write_format(out, "\t\tSIZE %d\n", count);
  write_format(out, "\t\tSCALE %12.6e\n", axis.seconds_sample);
  write_format(out, "\t\tOFFSET %12.6e\n", axis.first_time);
  write_format(out, "\t\tUNITS \"s\"%s", AXIS_CLOSING);
  explicit_axis(out, "Y", count, Y_AXIS_CLOSING);
}

// All values stand on one line. The separator depends only on a value's place
// among all of them, so a list cut short at the end markers keeps its ", ".
void write_data(plat::TextFile* out, const WaveSettings& settings, int count,
                const double* values) {
  write_format(out, "\tDATA=%s (\n", settings.xy_mode ? "XY" : "YT");
  write_format(out, "\t\tCUR (\n");
  write_format(out, "\t\t\tVAL ");
  for (int i = 0; i < count; ++i) {
    write_format(out, "%10.6le%s", values[i], i < count - 1 ? ", " : " ");
    bool rest_ended = i + 2 < count && values[i + 1] == XY_END_MARKER &&
                      values[i + 2] == XY_END_MARKER;
    if (i >= XY_END_CHECK_FROM && rest_ended) break;
  }
  write_format(out, "))");
}

}  // namespace

void tagwave_process_file(WaveSettings& settings, WaveRecord& record, plat::TextFile* in,
                          plat::TextFile* out, uint16_t, const char*, int) {
  read_waveform(in, settings, record);
  int count = curve_length(record);
  VoltsBuffer values(count);
  TimeAxis axis = time_axis(settings);
  write_header(out, record);
  write_axes(out, settings, count, axis);
  convert_to_volts(settings, record, values.data());
  write_data(out, settings, count, values.data());
  write_format(out, ")");  // closes the block opened after "ADIF="; no line end follows
}
