#include <memory>
#include <new>

#include "driver/errors.h"
#include "convert/plotwave/hpgl.h"
#include "convert/plotwave/plot_parts.h"
#include "convert/plotwave/plot_writer.h"
#include "convert/plotwave/plotwave.h"
#include "convert/plotwave/svg.h"
#include "convert/volts.h"

namespace {

// The title sits above the graticule, centred.
constexpr float TITLE_X = 250;
constexpr float TITLE_Y = 420;

// Trace labels: one column per pair of divisions below the graticule.
constexpr float LABEL_COLUMN_FIRST = 50;
constexpr float LABEL_COLUMN_STEP = 100;
constexpr float LOWER_LABEL_Y = -35;
constexpr float UPPER_LABEL_Y = -16;

int16_t trace_pen(int slot) {
  if (slot < 0 || slot >= MAX_TRACES) slot = MAX_TRACES - 1;
  return pen_table[FIRST_TRACE_PEN + slot];
}

// The same options give every hook of a run the same writer.
Plot plot_of(plat::TextFile* out, uint16_t options) {
  return {(options & option_bit(PLOTWAVE_TOOL, 'v')) ? SVG_WRITER : HPGL_WRITER, out};
}

}  // namespace

void plotwave_on_output_begin(plat::TextFile* out, uint16_t options, const char* title) {
  const Plot plot = plot_of(out, options);
  plot_scale(plot);
  if (title == nullptr || title[0] == '\0') title = DEFAULT_TITLE;
  if (options & option_bit(PLOTWAVE_TOOL, 's')) return;
  plot_pen(plot, pen_table[TITLE_PEN]);
  plot_label(plot, TITLE_X, TITLE_Y, title);
}

void plotwave_on_output_finish(plat::TextFile* out, uint16_t options) { plot_finish(plot_of(out, options)); }

// XY: X axis below, Y axis above. YT: time below, the channel's volts above.
void draw_trace_labels(const Plot& plot, const WaveSettings& settings, const WaveRecord& record, int slot) {
  float x = LABEL_COLUMN_FIRST + LABEL_COLUMN_STEP * static_cast<float>(slot);
  plot_pen(plot, trace_pen(slot));
  if (record.channel == CHANNEL_XY) {
    plot_label(plot, x, LOWER_LABEL_Y, volts_div_entry(settings.ch1_volts_div).name);
    plot_label(plot, x, UPPER_LABEL_Y, volts_div_entry(settings.ch2_volts_div).name);
    return;
  }
  int volts = record.channel == CHANNEL_1 ? settings.ch1_volts_div : settings.ch2_volts_div;
  plot_label(plot, x, LOWER_LABEL_Y, time_div_entry(settings.time_div).name);
  plot_label(plot, x, UPPER_LABEL_Y, volts_div_entry(volts).name);
}

void plotwave_process_file(const FileJob& job) {
  Waveform& wave = run_waveform();
  const WaveSettings& settings = wave.settings;
  const WaveRecord& record = wave.record;
  const Plot plot = plot_of(job.out, job.options);
  const int index = job.index;
  read_waveform(job.in, wave.settings, wave.record);
  if (index == 0) draw_graticule(plot, job.options, pen_table[GRATICULE_PEN]);
  if (!(job.options & option_bit(PLOTWAVE_TOOL, 's')) && index < LABELLED_TRACES) draw_trace_labels(plot, settings, record, index);

  int length = curve_length(record);
  std::unique_ptr<double[]> coords(new (std::nothrow) double[static_cast<std::size_t>(length)]);
  if (!coords) fatal_error(E_OUT_OF_MEMORY, "");
  if (record.channel == CHANNEL_XY) {
    convert_xy(record, coords.get());
    draw_xy_trace(plot, coords.get(), length, trace_pen(index));
  } else {
    convert_yt(record, coords.get());
    draw_yt_trace(plot, coords.get(), length, trace_pen(index));
  }
}
