// The curve message: generating the live channels' waveforms, writing them
// as upper-case hexadecimal text, and taking curve data out of a .wfm file.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sim/panel.h"
#include "sim/rng.h"
#include "waveform/waveform.h"

constexpr int DEFAULT_SAMPLES = 1024;
// More than the suite's 1024, so tests can provoke over-long replies; the
// count field holds four hexadecimal digits.
constexpr int MAX_SIM_SAMPLES = 4096;
// Hexadecimal characters from the first settings byte to the trailer byte,
// not counting the samples: 5 settings bytes, header byte, count, trailer.
constexpr std::size_t CURVE_FRAME_CHARS = 2 * SETTINGS_BYTES + 2 + 4 + 2;
// Curve data of the longest curve the simulator makes.
constexpr std::size_t CURVE_DATA_LIMIT = CURVE_FRAME_CHARS + 2 * MAX_SIM_SAMPLES;

// One curve message after its ":", in its fields.
struct CurveText {
  std::string settings;  // 10 hexadecimal digits
  std::string header;    // 2
  std::string count;     // 4
  std::string samples;   // 2 per sample
  std::string trailer;   // 2
};

struct LiveCurve {
  std::array<uint8_t, SETTINGS_BYTES> settings;
  uint8_t header_byte;
  uint8_t trailer_byte;
  std::vector<uint8_t> samples;
};

// Two upper-case hexadecimal digits, high digit first.
std::string hex_byte(uint8_t value);

// The waveform the live channel shows at acquisition number `frame`, as
// `panel` sets it (by default a sine on CH1, a square wave on CH2;
// `channel` 1 or 2), with a little noise from `rng`. `count` is clamped to
// 0..MAX_SIM_SAMPLES.
LiveCurve acquire_live(const FrontPanel& panel, int channel, int count, uint32_t frame, Rng& rng);

CurveText curve_text(const LiveCurve& curve);
// The fields of `text` one after the other: what follows the ":".
std::string joined_curve_data(const CurveText& text);

// The curve data of a waveform file: everything after the first ":" up to
// the ";" (or the line end, or the end of the file). False when there is
// no ":" in the first line.
bool curve_data_from_file(std::string_view contents, std::string& data);
