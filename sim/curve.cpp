#include "sim/curve.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "waveform/waveform.h"

namespace {

constexpr char HEX_DIGITS[] = "0123456789ABCDEF";

// Acquisition flag 1 is set as a plausible front panel has it.
constexpr int ACQ_FLAG1_SET = 1;

constexpr std::string_view GROUND_NAME = "GND";  // of the coupling names

constexpr double CENTRE_CODE = 128.0;
// Each shape's amplitude in codes, at 25.6 codes per division.
constexpr double SINE_AMPLITUDE = 64.0;           // 2.5 divisions
constexpr double SQUARE_AMPLITUDE = 51.0;         // 2 divisions
constexpr double TRIANGLE_AMPLITUDE = 64.0;       // 2.5 divisions
constexpr uint32_t NOISE_SPREAD = 129;            // any of 64 codes either side of the centre
constexpr double DEFAULT_PERIOD_SAMPLES = 256.0;  // two periods over ten divisions
constexpr int PHASE_STEP = 7;                     // samples the trace drifts per acquisition
constexpr int NOISE_CODES = 3;                    // noise of -1, 0 or +1 code

uint8_t channel_byte(const ChannelPanel& channel) {
  return field_bits(channel.volts_div, VOLTS_DIV_FIELD) | field_bits(channel.coupling, COUPLING_FIELD) |
         field_bits(channel.invert, INVERT_FIELD);
}

// The source is the channel shown unless the panel names one; once the
// curve sits in a reference memory, the acquisition byte tells that it was
// acquired on channel 1.
std::array<uint8_t, SETTINGS_BYTES> settings_bytes(const FrontPanel& panel, int channel) {
  int source = panel.trig_source == TRIGGER_ON_CHANNEL_SHOWN ? channel : panel.trig_source;
  std::array<uint8_t, SETTINGS_BYTES> b{};
  b[CH1_BYTE] = channel_byte(panel.channels[0]);
  b[CH2_BYTE] = channel_byte(panel.channels[1]);
  b[TIME_BASE_BYTE] = field_bits(panel.time_div, TIME_DIV_FIELD);
  b[TRIGGER_BYTE] = field_bits(panel.trig_mode, TRIG_MODE_FIELD) | field_bits(source, TRIG_SOURCE_FIELD) |
                    field_bits(panel.trig_slope, TRIG_SLOPE_FIELD) |
                    field_bits(panel.trig_position, TRIG_POSITION_FIELD);
  b[ACQUISITION_BYTE] = field_bits(panel.acq_mode, ACQ_MODE_FIELD) | field_bits(ACQ_FLAG1_SET, ACQ_FLAG1_FIELD) |
                        field_bits(channel == 1 ? 1 : 0, REF_FROM_CH1_FIELD);
  return b;
}

// Samples per period: a frequency in hertz at the time base's seconds per
// sample, or the default two periods on the screen.
double period_samples(const FrontPanel& panel, const ChannelPanel& channel) {
  if (channel.frequency <= 0.0) return DEFAULT_PERIOD_SAMPLES;
  return 1.0 / (channel.frequency * time_div_entry(panel.time_div).seconds_sample);
}

// The shape's value about the centre, in codes, at `fraction` (0 to 1) of
// its period.
double shape_value(Shape shape, double fraction, Rng& rng) {
  switch (shape) {
    case Shape::Sine:
      return SINE_AMPLITUDE * std::sin(2.0 * std::numbers::pi * fraction);
    case Shape::Square:
      return fraction < 0.5 ? SQUARE_AMPLITUDE : -SQUARE_AMPLITUDE;
    case Shape::Triangle:
      if (fraction < 0.25) return TRIANGLE_AMPLITUDE * 4.0 * fraction;
      if (fraction < 0.75) return TRIANGLE_AMPLITUDE * (2.0 - 4.0 * fraction);
      return TRIANGLE_AMPLITUDE * (4.0 * fraction - 4.0);
    case Shape::Noise:
      break;
  }
  return static_cast<double>(rng_below(rng, NOISE_SPREAD)) - static_cast<double>(NOISE_SPREAD / 2);
}

uint8_t clamp_code(double value) { return static_cast<uint8_t>(std::clamp(std::lround(value), 0L, 255L)); }

}  // namespace

std::string hex_byte(uint8_t value) { return {HEX_DIGITS[value >> 4], HEX_DIGITS[value & 0x0F]}; }

LiveCurve acquire_live(const FrontPanel& panel, int channel, int count, uint32_t frame, Rng& rng) {
  count = std::clamp(count, 0, MAX_SIM_SAMPLES);
  const ChannelPanel& input = panel.channels[channel == 1 ? 0 : 1];
  // A grounded input shows the centre line, whatever it is fed.
  const bool grounded = std::string_view(coupling_name(input.coupling)) == GROUND_NAME;
  const double period = period_samples(panel, input);
  LiveCurve curve{};
  curve.settings = settings_bytes(panel, channel);
  curve.header_byte = 0;
  curve.trailer_byte = 0;
  curve.samples.resize(static_cast<std::size_t>(count));
  uint32_t phase = frame * PHASE_STEP;
  for (int i = 0; i < count; ++i) {
    double position = std::fmod(static_cast<double>(static_cast<uint32_t>(i) + phase), period);
    double noise = static_cast<double>(rng_below(rng, NOISE_CODES)) - 1.0;
    double value = grounded ? 0.0 : shape_value(input.shape, position / period, rng);
    if (input.invert != 0) value = -value;
    curve.samples[static_cast<std::size_t>(i)] = clamp_code(CENTRE_CODE + value + noise);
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
