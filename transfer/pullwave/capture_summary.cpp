#include "transfer/pullwave/capture_summary.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "convert/curve_values.h"
#include "driver/tool.h"
#include "link/link_report.h"
#include "platform/process.h"
#include "waveform/waveform.h"

namespace {

constexpr std::size_t SUMMARY_SIZE = 160;
constexpr const char* SUMMARY_FORMAT = "%s: %d samples, %s/div, %s/div, %.3f V to %.3f V";
constexpr const char* WRITTEN_FORMAT = ", written to %s\n";

std::array<char, SUMMARY_SIZE> summary{};

// The lowest and highest volts of the curve; an XY curve's end markers are
// no values.
void describe(const WaveSettings& settings, const WaveRecord& record) {
  const int count = curve_length(record);
  VoltsBuffer volts(count);
  convert_to_volts(settings, record, volts.data());
  double low = 0;
  double high = 0;
  bool any = false;
  for (int i = 0; i < count; ++i) {
    const double v = volts.data()[i];
    if (v == XY_END_MARKER) continue;
    low = any ? std::min(low, v) : v;
    high = any ? std::max(high, v) : v;
    any = true;
  }
  const int y_volts_div = y_channel_fields(settings, record.channel).volts_div;
  std::snprintf(summary.data(), summary.size(), SUMMARY_FORMAT, curve_source_name(record), count,
                volts_div_entry(y_volts_div).name, time_div_entry(settings.time_div).name, low, high);
}

}  // namespace

void note_capture(const ReplyBuffer& reply) {
  summary[0] = '\0';
  if (!plat::err_is_terminal()) return;
  // A reply that the converters would refuse is written all the same; it
  // gets no summary, and what the reader would have said of it is not told.
  std::string refusal;
  plat::err_to_text(&refusal);
  try {
    plat::OwnedTextFile text(plat::text_open_string(reply.data()));
    if (text) {
      Waveform& wave = run_waveform();
      read_waveform(text.get(), wave.settings, wave.record);
      describe(wave.settings, wave.record);
    }
  } catch (const plat::ProcessEnd&) {
    summary[0] = '\0';
  }
  plat::err_to_text(nullptr);
}

int pullwave_run_end(int status) {
  if (status == 0 && summary[0] != '\0' && output_written()[0] != '\0') {
    std::array<char, SUMMARY_SIZE + plat::DEVICE_PATH_MAX> line{};
    const int n = std::snprintf(line.data(), line.size(), "%s", summary.data());
    std::snprintf(line.data() + n, line.size() - static_cast<std::size_t>(n), WRITTEN_FORMAT, output_written());
    plat::err_write(line.data());
  }
  return link_run_end(status);
}
