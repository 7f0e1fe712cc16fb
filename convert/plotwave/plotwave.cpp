// plotwave's hooks: the pens from the settings file, then each plot begun
// with its title, drawn trace by trace and finished.
#include "convert/plotwave/plotwave.h"

#include <memory>
#include <new>

#include "convert/curve_values.h"
#include "convert/plotwave/drawing.h"
#include "convert/plotwave/plot_writer.h"
#include "driver/errors.h"
#include "settings/settings.h"

namespace {

constexpr int PENS_MIN_FIELDS = 3;

int16_t trace_pen(int slot) {
  if (slot < 0 || slot >= MAX_TRACES) slot = MAX_TRACES - 1;
  return pen_table[FIRST_TRACE_PEN + slot];
}

// The same options give every hook of a run the same writer.
Plot plot_of(plat::TextFile* out, uint16_t options) { return {(options & PLOT_SVG) ? SVG_WRITER : HPGL_WRITER, out}; }

}  // namespace

PenTable pen_table = [] {
  PenTable pens;
  pens.fill(DEFAULT_PEN);
  return pens;
}();

// Whatever the lookup found is used; every slot it left empty gives pen 1,
// so no settings file at all means all pens 1.
void plotwave_on_start() {
  SettingSlots slots;
  get_setting("PLOTPENS=", slots, PENS_MIN_FIELDS, PEN_COUNT);
  for (int i = 0; i < PEN_COUNT; ++i)
    pen_table[i] = slots[i][0] == '\0' ? DEFAULT_PEN : static_cast<int16_t>(slot_number(slots[i]));
}

void plotwave_on_output_begin(plat::TextFile* out, uint16_t options, const char* title) {
  const Plot plot = plot_of(out, options);
  plot_scale(plot, PLOT_EXTENT);
  if (title == nullptr || title[0] == '\0') title = DEFAULT_TITLE;
  if (options & PLOT_BARE) return;
  plot_pen(plot, pen_table[TITLE_PEN]);
  plot_label(plot, TITLE_X, TITLE_Y, title);
}

void plotwave_on_output_before_commit(plat::TextFile* out, uint16_t options) { plot_finish(plot_of(out, options)); }

// XY: X axis below, Y axis above. YT: time below, the channel's volts above.
void draw_trace_labels(const Plot& plot, const WaveSettings& settings, const WaveRecord& record, int slot) {
  float x = LABEL_COLUMN_FIRST + LABEL_COLUMN_STEP * static_cast<float>(slot);
  plot_pen(plot, trace_pen(slot));
  if (record.channel == CHANNEL_XY) {
    plot_label(plot, x, LOWER_LABEL_Y, volts_div_entry(settings.ch1_volts_div).name);
    plot_label(plot, x, UPPER_LABEL_Y, volts_div_entry(settings.ch2_volts_div).name);
    return;
  }
  const int volts = y_channel_fields(settings, record.channel).volts_div;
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
  if (!(job.options & PLOT_BARE) && index < LABELLED_TRACES) draw_trace_labels(plot, settings, record, index);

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
