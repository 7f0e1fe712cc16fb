#include "convert/gridwave/gridwave.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "convert/curve_values.h"
#include "driver/paths.h"

namespace {

// The form whose letter the options hold (the driver lets at most one
// through), else the TAB table.
const GridFormat& chosen_format(uint16_t options) {
  for (const GridFormat& format : GRID_FORMATS)
    if (format.form.letter != '\0' && (options & letter_bit(GRIDWAVE_OPTIONS, format.form.letter))) return format;
  return GRID_FORMATS[0];
}

// One input's waveform kept for its output: the run's one waveform is read
// anew from the next input.
struct KeptWave {
  WaveSettings settings{};
  std::array<char, PREAMBLE_SIZE> preamble{};
  std::array<int16_t, MAX_SAMPLES> samples{};
  WaveRecord record{};
  std::array<char, PATH_SIZE> file{};
};

// The waveforms of the output being written, in the order of its inputs.
struct Gathered {
  std::array<KeptWave, SESSION_WAVES_MAX> waves{};
  std::size_t count = 0;
};

Gathered& gathered() {
  static Gathered g;
  return g;
}

// The first input of an output begins its waveforms anew: a run that ended
// before its output was written leaves none behind for the next run of the
// same process.
void keep(const WaveSettings& settings, const WaveRecord& record, const char* file, int index) {
  Gathered& g = gathered();
  if (index == 0) g.count = 0;
  // The driver hands an output no more inputs than the form gathers.
  if (g.count == g.waves.size()) return;
  KeptWave& kept = g.waves[g.count++];
  kept.settings = settings;
  kept.record = record;
  // The reader's preamble always fits its PREAMBLE_SIZE; the slot may hold
  // a longer one of an earlier output, so the copy ends where it does.
  const std::size_t length = std::string_view(record.preamble).copy(kept.preamble.data(), kept.preamble.size() - 1);
  kept.preamble[length] = '\0';
  for (int i = 0; i < curve_length(record); ++i) kept.samples[static_cast<std::size_t>(i)] = record.samples[i];
  kept.record.preamble = kept.preamble.data();
  kept.record.samples = kept.samples.data();
  copy_path(file, kept.file);
}

}  // namespace

void gridwave_process_file(const FileJob& job) {
  Waveform& wave = run_waveform();
  read_waveform(job.in, wave.settings, wave.record);
  const GridFormat& format = chosen_format(job.options);
  if (format.write_gathered)
    keep(wave.settings, wave.record, input_being_read(), job.index);
  else
    format.write(job.out, job.options, wave.settings, wave.record);
}

void gridwave_on_output_before_commit(plat::TextFile* out, uint16_t options) {
  const GridFormat& format = chosen_format(options);
  Gathered& g = gathered();
  if (!format.write_gathered || g.count == 0) return;
  std::array<SessionWave, SESSION_WAVES_MAX> waves{};
  for (std::size_t i = 0; i < g.count; ++i)
    waves[i] = {&g.waves[i].settings, &g.waves[i].record, g.waves[i].file.data()};
  const std::size_t count = g.count;
  g.count = 0;
  format.write_gathered(out, std::span(waves.data(), count));
}
