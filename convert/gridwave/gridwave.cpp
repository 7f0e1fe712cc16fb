#include "convert/gridwave/gridwave.h"

namespace {

// The form whose letter the options hold (the driver lets at most one
// through), else the TAB table.
const GridFormat& chosen_format(uint16_t options) {
  for (const GridFormat& format : GRID_FORMATS)
    if (format.form.letter != '\0' && (options & letter_bit(GRIDWAVE_OPTIONS, format.form.letter)))
      return format;
  return GRID_FORMATS[0];
}

}  // namespace

void gridwave_process_file(const FileJob& job) {
  Waveform& wave = run_waveform();
  read_waveform(job.in, wave.settings, wave.record);
  chosen_format(job.options).write(job.out, job.options, wave.settings, wave.record);
}
