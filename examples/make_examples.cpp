// Writes the sample waveform files, each exactly as pullwave stores the
// instrument's curve message: preamble, ":", settings bytes, header byte,
// count, samples, trailer byte, the closing ";" and no line end.
//
//   make_examples [directory]
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr int SETTINGS_BYTES = 5;
constexpr int YT_SAMPLES = 512;
constexpr int LONG_SAMPLES = 1024;
constexpr int XY_SAMPLES = 1024;
constexpr int XY_PAIRS = 256;  // the figure; raw zeros after it end the curve
constexpr int ZERO_CODE = 128;

// Settings byte fields.
constexpr uint8_t COUPLING_AC = 0x10;
constexpr uint8_t TIME_BASE_XY = 0x40;
constexpr uint8_t TRIG_SOURCE_CH1 = 0x08;
constexpr uint8_t TRIG_SOURCE_CH2 = 0x10;
constexpr uint8_t TRIG_SLOPE_MINUS = 0x20;
constexpr uint8_t TRIG_MODE_AUTOLVL = 0x01;
constexpr uint8_t TRIG_POS_POST = 0x00;
constexpr uint8_t TRIG_POS_MID = 0x40;
constexpr uint8_t TRIG_POS_PRE = 0x80;
constexpr uint8_t ACQ_FLAG1 = 0x02;
constexpr uint8_t ACQ_MODE_AVG = 0x08;
constexpr uint8_t REF_FROM_CH1 = 0x40;

// Volts and time per division indexes.
constexpr uint8_t VOLTS_0_2 = 5;
constexpr uint8_t VOLTS_0_5 = 6;
constexpr uint8_t VOLTS_1 = 7;
constexpr uint8_t VOLTS_2 = 8;
constexpr uint8_t TIME_0_2MS = 11;
constexpr uint8_t TIME_0_5MS = 12;
constexpr uint8_t TIME_1MS = 13;

struct Waveform {
  const char* file_name;
  const char* location;
  std::array<uint8_t, SETTINGS_BYTES> settings;
  std::vector<uint8_t> samples;
};

void append_byte(std::string& text, unsigned byte) {
  constexpr const char* DIGITS = "0123456789ABCDEF";
  text += DIGITS[(byte >> 4) & 0xF];
  text += DIGITS[byte & 0xF];
}

std::string curve_message(const Waveform& w) {
  std::string text = std::string("CURV ") + w.location + ":";
  for (uint8_t b : w.settings) append_byte(text, b);
  append_byte(text, 0);  // header byte
  append_byte(text, (w.samples.size() >> 8) & 0xFF);
  append_byte(text, w.samples.size() & 0xFF);
  for (uint8_t s : w.samples) append_byte(text, s);
  append_byte(text, 0);  // trailer byte
  return text + ";";
}

uint8_t code(double value) {
  long c = std::lround(value);
  return static_cast<uint8_t>(c < 1 ? 1 : (c > 255 ? 255 : c));
}

constexpr double TWO_PI = 2 * std::numbers::pi;

// Five periods over the record.
std::vector<uint8_t> sine(int count) {
  std::vector<uint8_t> s;
  for (int i = 0; i < count; ++i) s.push_back(code(ZERO_CODE + 90 * std::sin(TWO_PI * 5 * i / count)));
  return s;
}

// A 1 kHz square at 0.5 ms per division, with a two-sample edge.
std::vector<uint8_t> square(int count) {
  constexpr double PERIOD = 102.4;
  std::vector<uint8_t> s;
  for (int i = 0; i < count; ++i) {
    double phase = std::fmod(i, PERIOD) / PERIOD;
    double level = phase < 0.5 ? 60 : -60;
    if (phase < 0.02 || (phase >= 0.5 && phase < 0.52)) level /= 2;
    s.push_back(code(ZERO_CODE + level));
  }
  return s;
}

// A ringing step, as a reference memory keeps it.
std::vector<uint8_t> damped(int count) {
  std::vector<uint8_t> s;
  for (int i = 0; i < count; ++i) s.push_back(code(ZERO_CODE + 100 * std::exp(-i / 120.0) * std::cos(TWO_PI * i / 40)));
  return s;
}

// Y then X for every pair, a 3:2 figure; the rest of the record is raw zeros.
std::vector<uint8_t> lissajous() {
  std::vector<uint8_t> s;
  for (int j = 0; j < XY_PAIRS; ++j) {
    double theta = TWO_PI * j / XY_PAIRS;
    s.push_back(code(ZERO_CODE + 100 * std::sin(3 * theta)));
    s.push_back(code(ZERO_CODE + 100 * std::sin(2 * theta + std::numbers::pi / 4)));
  }
  s.resize(XY_SAMPLES, 0);
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  std::string directory = argc > 1 ? argv[1] : ".";
  const std::array<Waveform, 4> waveforms = {{
      {"sine_ch1.wfm",
       "CH1",
       {VOLTS_0_5, VOLTS_1, TIME_1MS, TRIG_POS_MID | TRIG_SOURCE_CH1, ACQ_FLAG1},
       sine(LONG_SAMPLES)},
      {"square_ch2.wfm",
       "CH2",
       {VOLTS_1, VOLTS_2 | COUPLING_AC, TIME_0_5MS,
        TRIG_POS_PRE | TRIG_SLOPE_MINUS | TRIG_SOURCE_CH2 | TRIG_MODE_AUTOLVL, ACQ_MODE_AVG | ACQ_FLAG1},
       square(YT_SAMPLES)},
      {"ref1_from_ch1.wfm",
       "REF1",
       {VOLTS_0_2, VOLTS_1, TIME_0_2MS, TRIG_POS_POST | TRIG_SOURCE_CH1, REF_FROM_CH1 | ACQ_FLAG1},
       damped(YT_SAMPLES)},
      {"lissajous_xy.wfm",
       "CH1",
       {VOLTS_1, VOLTS_1, TIME_1MS | TIME_BASE_XY, TRIG_POS_MID | TRIG_SOURCE_CH1, ACQ_FLAG1},
       lissajous()},
  }};
  for (const Waveform& w : waveforms) {
    std::string path = directory + "/" + w.file_name;
    std::ofstream file(path, std::ios::binary);
    file << curve_message(w);
    if (!file) {
      std::fprintf(stderr, "make_examples: cannot write %s\n", path.c_str());
      return 1;
    }
    std::printf("%s\n", path.c_str());
  }
  return 0;
}
