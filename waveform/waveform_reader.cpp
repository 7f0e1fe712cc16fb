// Decodes a waveform file: preamble, ":", five settings bytes, header byte,
// count, samples, trailer byte. Whatever follows the trailer is not read.
#include <array>
#include <cstdio>
#include <cstring>

#include "driver/errors.h"
#include "waveform/waveform.h"

namespace {

constexpr int FIRST_SHOWN = 0x20;  // control characters below, DEL and bytes above 0x7E
constexpr int LAST_SHOWN = 0x7E;   // show nothing readable, or break the line
constexpr const char* CHARACTER_CODE_LINE = "(that character is code 0x%02X)";
constexpr std::size_t INVALID_DETAIL_SIZE = 40;

int read_char(plat::TextFile* in) {
  int c = plat::text_getc(in);
  if (c == plat::TEXT_EOF) fatal_error(E_PREMATURE_END, "");
  return c;
}

int read_digit(plat::TextFile* in) {
  int c = read_char(in);
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // The character itself, as the message has it; one that shows nothing
  // readable is named by its code on a line of its own after it.
  std::array<char, INVALID_DETAIL_SIZE> detail{static_cast<char>(c)};
  if (c < FIRST_SHOWN || c > LAST_SHOWN) {
    const std::size_t at = c == '\0' ? 0 : 1;
    std::snprintf(detail.data() + at, detail.size() - at, "\n");
    std::snprintf(detail.data() + at + 1, detail.size() - at - 1, CHARACTER_CODE_LINE, static_cast<unsigned>(c));
  }
  fatal_error(E_INVALID_CHARACTER, detail.data());
}

int16_t read_byte(plat::TextFile* in) {
  int high = read_digit(in);
  return static_cast<int16_t>(16 * high + read_digit(in));
}

int read_count(plat::TextFile* in) {
  int count = 0;
  for (int i = 0; i < 4; ++i) count = 16 * count + read_digit(in);
  return count;
}

void read_preamble(plat::TextFile* in, char* preamble) {
  std::size_t length = 0;
  for (;;) {
    int c = read_char(in);
    if (c == ':') break;
    if (length == MAX_PREAMBLE) fatal_error(E_PREAMBLE_NEVER_ENDS, "");
    preamble[length++] = static_cast<char>(c);
  }
  preamble[length] = '\0';
}

void decode_channel_byte(int16_t b, int16_t& volts_div, int16_t& coupling, int16_t& flag6, int16_t& invert) {
  volts_div = field_of(b, VOLTS_DIV_FIELD);
  coupling = field_of(b, COUPLING_FIELD);
  flag6 = field_of(b, CHANNEL_FLAG6_FIELD);
  invert = field_of(b, INVERT_FIELD);
}

void read_settings(plat::TextFile* in, WaveSettings& s) {
  std::array<int16_t, SETTINGS_BYTES> b{};
  for (int16_t& byte : b) byte = read_byte(in);
  decode_channel_byte(b[CH1_BYTE], s.ch1_volts_div, s.ch1_coupling, s.ch1_flag6, s.ch1_invert);
  decode_channel_byte(b[CH2_BYTE], s.ch2_volts_div, s.ch2_coupling, s.ch2_flag6, s.ch2_invert);
  s.time_div = field_of(b[TIME_BASE_BYTE], TIME_DIV_FIELD);
  s.tb_flag5 = field_of(b[TIME_BASE_BYTE], TB_FLAG5_FIELD);
  s.xy_mode = field_of(b[TIME_BASE_BYTE], XY_MODE_FIELD);
  s.tb_flag7 = field_of(b[TIME_BASE_BYTE], TB_FLAG7_FIELD);
  s.trig_position = field_of(b[TRIGGER_BYTE], TRIG_POSITION_FIELD);
  s.trig_slope = field_of(b[TRIGGER_BYTE], TRIG_SLOPE_FIELD);
  s.trig_source = field_of(b[TRIGGER_BYTE], TRIG_SOURCE_FIELD);
  s.trig_mode = field_of(b[TRIGGER_BYTE], TRIG_MODE_FIELD);
  s.acq_flag7 = field_of(b[ACQUISITION_BYTE], ACQ_FLAG7_FIELD);
  s.ref_from_ch1 = field_of(b[ACQUISITION_BYTE], REF_FROM_CH1_FIELD);
  s.acq_flag5 = field_of(b[ACQUISITION_BYTE], ACQ_FLAG5_FIELD);
  s.acq_flag4 = field_of(b[ACQUISITION_BYTE], ACQ_FLAG4_FIELD);
  s.acq_mode = field_of(b[ACQUISITION_BYTE], ACQ_MODE_FIELD);
  s.acq_flag1 = field_of(b[ACQUISITION_BYTE], ACQ_FLAG1_FIELD);
  s.acq_flag0 = field_of(b[ACQUISITION_BYTE], ACQ_FLAG0_FIELD);
}

bool ends_with(const char* text, std::size_t length, const char* tail) {
  std::size_t n = std::strlen(tail);
  return length >= n && std::memcmp(text + length - n, tail, n) == 0;
}

int16_t find_channel(const WaveSettings& s, const char* preamble) {
  std::size_t length = std::strlen(preamble);
  if (s.xy_mode == 1) return CHANNEL_XY;
  if (ends_with(preamble, length, "CH1")) return CHANNEL_1;
  if (ends_with(preamble, length, "CH2")) return CHANNEL_2;
  if (length >= 4 && std::memcmp(preamble + length - 4, "REF", 3) == 0)
    return s.ref_from_ch1 == 1 ? CHANNEL_1 : CHANNEL_2;
  fatal_error(E_NO_CHANNEL, "");
}

}  // namespace

int16_t read_waveform(plat::TextFile* in, WaveSettings& settings, WaveRecord& record) {
  read_preamble(in, record.preamble);
  read_settings(in, settings);
  record.header_byte = read_byte(in);
  int count = read_count(in);
  // The instrument never sends more than the sample buffer holds; a longer
  // curve is not a waveform this suite can read.
  if (count > static_cast<int>(MAX_SAMPLES)) fatal_error(E_NOT_WAVEFORM, "");
  record.count = static_cast<int16_t>(count);
  for (int i = 0; i < count; ++i) record.samples[i] = read_byte(in);
  record.trailer_byte = read_byte(in);
  record.channel = find_channel(settings, record.preamble);
  return record.channel;
}

Waveform& run_waveform() {
  static char preamble[PREAMBLE_SIZE];
  static int16_t samples[MAX_SAMPLES];
  static Waveform wave{{}, {preamble, 0, 0, 0, samples, 0}};
  return wave;
}
