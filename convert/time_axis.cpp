#include "convert/time_axis.h"

#include <array>

namespace {

// Indexed by trig_position: POST, MID, PRE.
constexpr std::array<float, 3> FIRST_TIME_BY_POSITION = {FIRST_TIME_POST, FIRST_TIME_MID,
                                                         FIRST_TIME_PRE};

}  // namespace

float first_time_factor(const WaveSettings& settings) {
  if (settings.acq_flag1 != 1) return FIRST_TIME_UNTRIGGERED;
  if (settings.trig_position < 0 ||
      settings.trig_position >= static_cast<int>(FIRST_TIME_BY_POSITION.size()))
    return FIRST_TIME_UNTRIGGERED;
  return FIRST_TIME_BY_POSITION[settings.trig_position];
}

TimeAxis time_axis(const WaveSettings& settings) {
  double dt = time_div_entry(settings.time_div).seconds_sample;
  // Without seconds per sample every time is 0, never "-0".
  if (dt == 0.0) return {0.0, 0.0};
  return {dt, dt * first_time_factor(settings)};
}
