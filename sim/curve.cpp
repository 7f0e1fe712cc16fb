#include "sim/curve.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr char HEX_DIGITS[] = "0123456789ABCDEF";

// Settings bytes of a plausible front panel: CH1 at 1 V/div DC, CH2 at
// 2 V/div DC, 1 ms/div, trigger NORM on the channel shown, slope +, MID,
// acquisition NORM with acq_flag1 set. Bit 6 of byte 5 tells, once the curve
// sits in a reference memory, that it was acquired on channel 1.
constexpr uint8_t CH1_SETTINGS = 0x07;
constexpr uint8_t CH2_SETTINGS = 0x08;
constexpr uint8_t TIME_BASE_1MS = 0x0D;
constexpr uint8_t TRIGGER_NORM_MID = 0x40;
constexpr uint8_t TRIGGER_SOURCE_CH1 = 0x08;
constexpr uint8_t TRIGGER_SOURCE_CH2 = 0x10;
constexpr uint8_t ACQ_NORM_FLAG1 = 0x02;
constexpr uint8_t ACQ_FROM_CH1 = 0x40;

constexpr double CENTRE_CODE = 128.0;
constexpr double SINE_AMPLITUDE = 64.0;    // 2.5 divisions at 25.6 codes per division
constexpr double SQUARE_AMPLITUDE = 51.0;  // 2 divisions
constexpr int PERIOD_SAMPLES = 256;        // two periods over ten divisions
constexpr int PHASE_STEP = 7;              // samples the trace drifts per acquisition
constexpr int NOISE_CODES = 3;             // noise of -1, 0 or +1 code

uint8_t clamp_code(double value) { return static_cast<uint8_t>(std::clamp(std::lround(value), 0L, 255L)); }

}  // namespace

std::string hex_byte(uint8_t value) { return {HEX_DIGITS[value >> 4], HEX_DIGITS[value & 0x0F]}; }

LiveCurve acquire_live(int channel, int count, uint32_t frame, Rng& rng) {
  count = std::clamp(count, 0, MAX_SIM_SAMPLES);
  bool ch1 = channel == 1;
  LiveCurve curve{};
  curve.settings = {CH1_SETTINGS, CH2_SETTINGS, TIME_BASE_1MS,
                    static_cast<uint8_t>(TRIGGER_NORM_MID | (ch1 ? TRIGGER_SOURCE_CH1 : TRIGGER_SOURCE_CH2)),
                    static_cast<uint8_t>(ACQ_NORM_FLAG1 | (ch1 ? ACQ_FROM_CH1 : 0))};
  curve.header_byte = 0;
  curve.trailer_byte = 0;
  curve.samples.resize(static_cast<std::size_t>(count));
  uint32_t phase = frame * PHASE_STEP;
  for (int i = 0; i < count; ++i) {
    uint32_t position = (static_cast<uint32_t>(i) + phase) % PERIOD_SAMPLES;
    double noise = static_cast<double>(rng_below(rng, NOISE_CODES)) - 1.0;
    double value;
    if (ch1)
      value = CENTRE_CODE + SINE_AMPLITUDE * std::sin(2.0 * std::numbers::pi * position / PERIOD_SAMPLES);
    else
      value = CENTRE_CODE + (position < PERIOD_SAMPLES / 2 ? SQUARE_AMPLITUDE : -SQUARE_AMPLITUDE);
    curve.samples[static_cast<std::size_t>(i)] = clamp_code(value + noise);
  }
  return curve;
}

CurveText curve_text(const LiveCurve& curve) {
  CurveText text;
  for (uint8_t b : curve.settings) text.settings += hex_byte(b);
  text.header = hex_byte(curve.header_byte);
  std::size_t count = curve.samples.size();
  text.count = hex_byte(static_cast<uint8_t>(count >> 8)) + hex_byte(static_cast<uint8_t>(count & 0xFF));
  text.samples.reserve(2 * count);
  for (uint8_t s : curve.samples) text.samples += hex_byte(s);
  text.trailer = hex_byte(curve.trailer_byte);
  return text;
}

std::string joined_curve_data(const CurveText& text) {
  return text.settings + text.header + text.count + text.samples + text.trailer;
}

bool curve_data_from_file(std::string_view contents, std::string& data) {
  std::string_view line = contents.substr(0, contents.find('\n'));
  std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return false;
  std::string_view rest = line.substr(colon + 1);
  rest = rest.substr(0, rest.find_first_of(";\r"));
  data.assign(rest);
  return true;
}
