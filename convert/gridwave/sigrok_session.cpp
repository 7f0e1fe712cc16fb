#include "convert/gridwave/sigrok_session.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <memory>
#include <new>

#include "convert/curve_values.h"
#include "convert/gridwave/gridwave.h"
#include "convert/gridwave/zip_store.h"
#include "driver/errors.h"
#include "driver/paths.h"
#include "driver/tool.h"
#include "platform/bounded_text.h"

namespace {

// The libsigrok release whose session files these follow (Debian 12's).
constexpr std::string_view SIGROK_VERSION = "0.5.2";
constexpr std::string_view FORMAT_VERSION = "2";
constexpr std::string_view VERSION_ENTRY = "version";
constexpr std::string_view METADATA_ENTRY = "metadata";

constexpr std::size_t FLOAT_BYTES = 4;
// A waveform gives MAX_SAMPLES values at most in all its channels (an XY
// curve's two hold a value a pair each): what the session's volts can take.
constexpr std::size_t SESSION_BYTES_MAX = SESSION_WAVES_MAX * MAX_SAMPLES * FLOAT_BYTES;
constexpr std::size_t NUMBER_MAX = 20;                      // the digits of a 64-bit number
constexpr std::size_t CHANNEL_NAME_MAX = 12;                // "X_CH1_10"
constexpr std::size_t ENTRY_NAME_MAX = 9 + NUMBER_MAX + 2;  // "analog-1-" N "-1"
// "[global]", the version, "[device 1]", the rate, the count, and a line
// a channel.
constexpr std::size_t METADATA_HEAD_MAX = 80 + 2 * NUMBER_MAX;
constexpr std::size_t METADATA_LINE_MAX = 10 + CHANNEL_NAME_MAX;  // "analog20=" NAME "\n"
constexpr std::size_t METADATA_MAX = METADATA_HEAD_MAX + SESSION_CHANNELS_MAX * METADATA_LINE_MAX;
// A refusal's two files, each a path, and what it says of them.
constexpr std::size_t REFUSAL_DETAIL_MAX = 2 * MAX_PATH_TEXT + 96;

static_assert(zip_archive_size(2 + SESSION_CHANNELS_MAX,
                               VERSION_ENTRY.size() + METADATA_ENTRY.size() + SESSION_CHANNELS_MAX * ENTRY_NAME_MAX,
                               FORMAT_VERSION.size() + METADATA_MAX + SESSION_BYTES_MAX) <= ZIP_ARCHIVE_MAX &&
                  2 + SESSION_CHANNELS_MAX <= ZIP_ENTRIES_MAX,
              "the largest session fits the archive");

// The table's seconds per division are decimal fractions, which a double
// holds only nearly: a rate this close to a whole number (relative) is it.
constexpr double WHOLE_RATE_TOLERANCE = 1e-9;

using ChannelName = BoundedText<CHANNEL_NAME_MAX>;

// The session's channels: each one's name and its volts as little-endian
// 32-bit floats, all the channels' in one run, one after the other.
struct SessionChannels {
  std::array<ChannelName, SESSION_CHANNELS_MAX> names{};
  std::array<std::size_t, SESSION_CHANNELS_MAX + 1> starts{};  // of each channel's bytes; the last, their end
  std::size_t count = 0;
  std::array<char, SESSION_BYTES_MAX> bytes{};

  // A channel after the others, named name unless an earlier one is: then
  // name_PLACE, with the waveform's place from 1.
  void begin(std::string_view name, std::size_t place) {
    ChannelName& n = names[count];
    n.append(name);
    for (std::size_t i = 0; i < count; ++i)
      if (names[i].view() == name) {
        char digits[NUMBER_MAX + 2];
        std::snprintf(digits, sizeof digits, "_%zu", place);
        n.append(digits);
        break;
      }
    starts[count + 1] = starts[count];
    ++count;
  }
  // Every waveform's values fit SESSION_BYTES_MAX.
  void add(double volts) {
    std::size_t& end = starts[count];
    if (end + FLOAT_BYTES > bytes.size()) return;
    const uint32_t bits = std::bit_cast<uint32_t>(static_cast<float>(volts));
    for (unsigned shift = 0; shift < 32; shift += 8) bytes[end++] = static_cast<char>((bits >> shift) & 0xFF);
  }
  std::string_view samples(std::size_t i) const {
    return std::string_view(bytes.data() + starts[i], starts[i + 1] - starts[i]);
  }
  std::size_t length(std::size_t i) const { return samples(i).size() / FLOAT_BYTES; }
};

// A YT curve: every value. An XY curve: each complete pair, Y then X in the
// curve, up to the first pair that holds the end marker; the lone Y value
// of a curve of odd length is no point of the figure. The channels of the
// waveform at place (from 1) follow those of the waveforms before it.
void fill_channels(const WaveRecord& record, const double* volts, std::size_t place, SessionChannels& ch) {
  const int count = curve_length(record);
  if (record.channel != CHANNEL_XY) {
    ch.begin(curve_source_name(record), place);
    for (int i = 0; i < count; ++i) ch.add(volts[i]);
    return;
  }
  const std::size_t x = ch.count;
  ch.begin(SESSION_X_NAME, place);
  const int pairs = xy_pairs(volts, count, XY_END_MARKER, XyEnd::measurement);
  for (int k = 0; k < 2 * pairs; k += 2) ch.add(volts[k + 1]);
  ch.begin(SESSION_Y_NAME, place);
  for (std::size_t i = 0; i < ch.length(x); ++i) ch.add(volts[2 * i]);
}

// The metadata's pieces are bounded: it always fits.
using MetadataText = BoundedText<METADATA_MAX>;

void add_number(MetadataText& m, uint64_t value) {
  std::array<char, NUMBER_MAX + 1> digits;
  const int n = std::snprintf(digits.data(), digits.size(), "%llu", static_cast<unsigned long long>(value));
  m.append(std::string_view(digits.data(), static_cast<std::size_t>(n)));
}

void write_metadata(MetadataText& m, uint64_t rate, const SessionChannels& ch) {
  m.append("[global]\nsigrok version=");
  m.append(SIGROK_VERSION);
  m.append("\n\n[device 1]\nsamplerate=");
  add_number(m, rate);
  m.append("\ntotal analog=");
  add_number(m, ch.count);
  m.append("\n");
  for (std::size_t i = 0; i < ch.count; ++i) {
    m.append("analog");
    add_number(m, i + 1);
    m.append("=");
    m.append(ch.names[i].view());
    m.append("\n");
  }
}

using RefusalDetail = std::array<char, REFUSAL_DETAIL_MAX>;

// A wave as a refusal names it: its file, else its place from 1.
void describe(const SessionWave& wave, std::size_t place, BoundedText<MAX_PATH_TEXT>& text) {
  if (!wave.file.empty() && text.append(wave.file)) return;
  char words[NUMBER_MAX + 16];
  std::snprintf(words, sizeof words, "waveform %zu", place);
  text.append(words);
}

// A waveform alone is refused as it always was; among several, its file
// comes first.
[[noreturn]] void refuse_time_base(std::span<const SessionWave> waves, std::size_t w) {
  const int time_div = waves[w].settings->time_div;
  const TimeDivEntry& entry = time_div_entry(time_div);
  BoundedText<MAX_PATH_TEXT> which;
  if (waves.size() > 1) {
    describe(waves[w], w + 1, which);
    which.append(": ");
  }
  RefusalDetail detail;
  if (entry.seconds_sample > 0)
    std::snprintf(detail.data(), detail.size(), "%s%s per division is %g samples a second; -c writes a CSV",
                  which.c_str(), entry.name, 1.0 / entry.seconds_sample);
  else
    std::snprintf(detail.data(), detail.size(), "%stime base %d has no table entry; -c writes a CSV", which.c_str(),
                  time_div);
  fatal_error(E_SESSION_RATE, detail.data());
}

// The first wave and the one at w, which is not as the first, as a
// refusal names them.
struct TwoWaves {
  BoundedText<MAX_PATH_TEXT> first, other;
  TwoWaves(std::span<const SessionWave> waves, std::size_t w) {
    describe(waves[0], 1, first);
    describe(waves[w], w + 1, other);
  }
};

[[noreturn]] void refuse_other_rate(std::span<const SessionWave> waves, std::size_t w) {
  const TwoWaves two(waves, w);
  RefusalDetail detail;
  std::snprintf(detail.data(), detail.size(), "%s is at %s per division, %s at %s per division", two.first.c_str(),
                time_div_entry(waves[0].settings->time_div).name, two.other.c_str(),
                time_div_entry(waves[w].settings->time_div).name);
  fatal_error(E_SESSION_MISMATCH, detail.data());
}

[[noreturn]] void refuse_other_length(std::span<const SessionWave> waves, std::size_t w, std::size_t first_length,
                                      std::size_t length) {
  const TwoWaves two(waves, w);
  RefusalDetail detail;
  std::snprintf(detail.data(), detail.size(), "%s has %zu samples a channel, %s %zu", two.first.c_str(), first_length,
                two.other.c_str(), length);
  fatal_error(E_SESSION_MISMATCH, detail.data());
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

void write_session_waves(plat::TextFile* out, std::span<const SessionWave> waves) {
  if (waves.empty() || waves.size() > SESSION_WAVES_MAX) fatal_error(E_TOO_MANY_PARAMETERS, "");
  std::optional<uint64_t> rate;
  for (std::size_t w = 0; w < waves.size(); ++w) {
    const std::optional<uint64_t> own = session_sample_rate(waves[w].settings->time_div);
    if (!own) refuse_time_base(waves, w);
    if (rate && *own != *rate) refuse_other_rate(waves, w);
    rate = own;
  }

  // Both are large for a stack.
  const std::unique_ptr<SessionChannels> own_channels(new (std::nothrow) SessionChannels());
  const std::unique_ptr<ZipStore> own_archive(new (std::nothrow) ZipStore());
  if (!own_channels || !own_archive) fatal_error(E_OUT_OF_MEMORY, "");
  SessionChannels& channels = *own_channels;
  ZipStore& archive = *own_archive;
  for (std::size_t w = 0; w < waves.size(); ++w) {
    const WaveRecord& record = *waves[w].record;
    VoltsBuffer volts(curve_length(record));
    convert_to_volts(*waves[w].settings, record, volts.data());
    const std::size_t first_of_wave = channels.count;
    fill_channels(record, volts.data(), w + 1, channels);
    if (channels.length(first_of_wave) != channels.length(0))
      refuse_other_length(waves, w, channels.length(0), channels.length(first_of_wave));
  }
  MetadataText metadata;
  write_metadata(metadata, *rate, channels);

  bool added = archive.add(VERSION_ENTRY, FORMAT_VERSION) && archive.add(METADATA_ENTRY, metadata.view());
  for (std::size_t i = 0; i < channels.count; ++i) {
    // Device 1, analog channel i + 1, its first and only chunk.
    std::array<char, ENTRY_NAME_MAX + 1> name;
    std::snprintf(name.data(), name.size(), "analog-1-%zu-1", i + 1);
    added = added && archive.add(name.data(), channels.samples(i));
  }
  // The static_assert above makes every session fit.
  if (!added) fatal_error(E_OUT_OF_MEMORY, "");
  plat::binary_write(out, archive.finish());
}

void write_session(plat::TextFile* out, uint16_t, const WaveSettings& settings, const WaveRecord& record) {
  const SessionWave wave{&settings, &record, ""};
  write_session_waves(out, std::span(&wave, 1));
}
