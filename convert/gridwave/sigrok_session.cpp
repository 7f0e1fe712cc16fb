#include "convert/gridwave/sigrok_session.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdio>

#include "convert/curve_values.h"
#include "convert/gridwave/gridwave.h"
#include "convert/gridwave/zip_store.h"
#include "driver/errors.h"
#include "driver/tool.h"
#include "platform/bounded_text.h"

namespace {

// The libsigrok release whose session files these follow (Debian 12's).
constexpr std::string_view SIGROK_VERSION = "0.5.2";
constexpr std::string_view FORMAT_VERSION = "2";
constexpr std::string_view VERSION_ENTRY = "version";
constexpr std::string_view METADATA_ENTRY = "metadata";

constexpr std::size_t CHANNELS_MAX = 2;
constexpr std::size_t FLOAT_BYTES = 4;
// A channel holds a value per sample (YT) or per pair (XY): never more than
// the sample buffer's count.
constexpr std::size_t CHANNEL_BYTES_MAX = MAX_SAMPLES * FLOAT_BYTES;
constexpr std::size_t METADATA_MAX = 256;
constexpr std::size_t ENTRY_NAME_MAX = 16;  // "analog-1-N-1"
constexpr std::size_t REFUSAL_DETAIL_MAX = 96;

static_assert(zip_archive_size(2 + CHANNELS_MAX, VERSION_ENTRY.size() + METADATA_ENTRY.size() + CHANNELS_MAX * ENTRY_NAME_MAX,
                               FORMAT_VERSION.size() + METADATA_MAX + CHANNELS_MAX * CHANNEL_BYTES_MAX) <= ZIP_ARCHIVE_MAX,
              "the largest session fits the archive");

// The table's seconds per division are decimal fractions, which a double
// holds only nearly: a rate this close to a whole number (relative) is it.
constexpr double WHOLE_RATE_TOLERANCE = 1e-9;

// One channel's name and its samples as little-endian 32-bit floats.
struct SessionChannel {
  std::string_view name;
  std::array<char, CHANNEL_BYTES_MAX> bytes{};
  std::size_t used = 0;

  void add(double volts) {
    const uint32_t bits = std::bit_cast<uint32_t>(static_cast<float>(volts));
    for (unsigned shift = 0; shift < 32; shift += 8) bytes[used++] = static_cast<char>((bits >> shift) & 0xFF);
  }
  std::string_view samples() const { return std::string_view(bytes.data(), used); }
};

// The source as the preamble names it ("CURV REF2" gives REF2).
std::string_view source_name(const WaveRecord& record) {
  const std::string_view preamble(record.preamble);
  for (const char* location : LOCATION_NAMES)
    if (preamble.ends_with(location)) return location;
  return channel_name(record.channel);
}

// A YT curve: every value. An XY curve: each complete pair, Y then X in the
// curve, up to the first pair that holds the end marker; the lone Y value
// of a curve of odd length is no point of the figure.
std::size_t fill_channels(const WaveRecord& record, const double* volts, std::array<SessionChannel, CHANNELS_MAX>& ch) {
  const int count = curve_length(record);
  if (record.channel != CHANNEL_XY) {
    ch[0].name = source_name(record);
    for (int i = 0; i < count; ++i) ch[0].add(volts[i]);
    return 1;
  }
  SessionChannel& x = ch[0];
  SessionChannel& y = ch[1];
  x.name = SESSION_X_NAME;
  y.name = SESSION_Y_NAME;
  for (int k = 0; k + 1 < count; k += 2) {
    if (volts[k] == XY_END_MARKER || volts[k + 1] == XY_END_MARKER) break;
    y.add(volts[k]);
    x.add(volts[k + 1]);
  }
  return 2;
}

// The metadata's pieces are bounded: it always fits.
using MetadataText = BoundedText<METADATA_MAX>;

void add_number(MetadataText& m, uint64_t value) {
  std::array<char, 24> digits;
  const int n = std::snprintf(digits.data(), digits.size(), "%llu", static_cast<unsigned long long>(value));
  m.append(std::string_view(digits.data(), static_cast<std::size_t>(n)));
}

void write_metadata(MetadataText& m, uint64_t rate, const std::array<SessionChannel, CHANNELS_MAX>& ch,
                    std::size_t channels) {
  m.append("[global]\nsigrok version=");
  m.append(SIGROK_VERSION);
  m.append("\n\n[device 1]\nsamplerate=");
  add_number(m, rate);
  m.append("\ntotal analog=");
  add_number(m, channels);
  m.append("\n");
  for (std::size_t i = 0; i < channels; ++i) {
    m.append("analog");
    add_number(m, i + 1);
    m.append("=");
    m.append(ch[i].name);
    m.append("\n");
  }
}

[[noreturn]] void refuse_time_base(int time_div) {
  const TimeDivEntry& entry = time_div_entry(time_div);
  std::array<char, REFUSAL_DETAIL_MAX> detail;
  if (entry.seconds_sample > 0)
    std::snprintf(detail.data(), detail.size(), "%s per division is %g samples a second; -c writes a CSV", entry.name,
                  1.0 / entry.seconds_sample);
  else
    std::snprintf(detail.data(), detail.size(), "time base %d has no table entry; -c writes a CSV", time_div);
  fatal_error(E_SESSION_RATE, detail.data());
}

}  // namespace

std::optional<uint64_t> session_sample_rate(int time_div) {
  const TimeDivEntry& entry = time_div_entry(time_div);
  if (!(entry.seconds_sample > 0)) return std::nullopt;
  const double rate = 1.0 / entry.seconds_sample;
  const double whole = std::round(rate);
  if (whole < 1 || std::fabs(rate - whole) > WHOLE_RATE_TOLERANCE * whole) return std::nullopt;
  return static_cast<uint64_t>(whole);
}

void write_session(plat::TextFile* out, uint16_t, const WaveSettings& settings, const WaveRecord& record) {
  const std::optional<uint64_t> rate = session_sample_rate(settings.time_div);
  if (!rate) refuse_time_base(settings.time_div);
  VoltsBuffer volts(curve_length(record));
  convert_to_volts(settings, record, volts.data());

  std::array<SessionChannel, CHANNELS_MAX> channels;
  const std::size_t count = fill_channels(record, volts.data(), channels);
  MetadataText metadata;
  write_metadata(metadata, *rate, channels, count);

  ZipStore archive;
  bool added = archive.add(VERSION_ENTRY, FORMAT_VERSION) && archive.add(METADATA_ENTRY, metadata.view());
  for (std::size_t i = 0; i < count; ++i) {
    // Device 1, analog channel i + 1, its first and only chunk.
    std::array<char, ENTRY_NAME_MAX + 1> name;
    std::snprintf(name.data(), name.size(), "analog-1-%zu-1", i + 1);
    added = added && archive.add(name.data(), channels[i].samples());
  }
  // The static_assert above makes every session fit.
  if (!added) fatal_error(E_OUT_OF_MEMORY, "");
  plat::binary_write(out, archive.finish());
}
