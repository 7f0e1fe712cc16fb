// gridwave's session form (-s, or an output named *.sr): one waveform, or
// several laid over each other, as a sigrok session of format version 2,
// which PulseView and sigrok-cli open.
// A ZIP archive of "version", "metadata" (an INI text naming the sample rate
// and the channels) and each channel's volts as little-endian 32-bit floats.
// A session has no field for the time of the first sample: it starts at
// sample 1, and the table and the CSV keep the time axis.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "platform/files.h"
#include "waveform/waveform.h"

// The most waveforms one session holds, as many as plotwave lays over one
// graticule; an XY waveform gives two channels.
constexpr std::size_t SESSION_WAVES_MAX = 10;
constexpr std::size_t SESSION_CHANNELS_MAX = 2 * SESSION_WAVES_MAX;

// One waveform of a session and the file it was read from, which a refusal
// names ("" when it has no file).
struct SessionWave {
  const WaveSettings* settings;
  const WaveRecord* record;
  std::string_view file;
};

// The samples a second of a time base, when that is a whole number of hertz
// (50 ns to 0.2 s per division); none for a slower time base, whose rate a
// session would hold cut to whole hertz, or one without a table entry.
std::optional<uint64_t> session_sample_rate(int time_div);

// The channels' names: the source the preamble names (CH1, CH2, REF1 to
// REF4, else the channel the curve was taken on); an XY curve's two are
// these, X from channel 1 and Y from channel 2. A name an earlier waveform
// of the session took gets "_" and the waveform's place, from 1 ("CH1_2"),
// so that each channel has a name of its own.
constexpr std::string_view SESSION_X_NAME = "X_CH1";
constexpr std::string_view SESSION_Y_NAME = "Y_CH2";

// Writes one session of the waves, in their order, a channel each (two for
// an XY waveform): the session that gridwave -s IN1 IN2 ... writes. Before
// anything is written it ends the program with E_SESSION_RATE when a time
// base has no whole sample rate, with E_SESSION_MISMATCH when the waves'
// rates or channel lengths differ (naming the first wave's file and the
// other's), and with E_TOO_MANY_PARAMETERS for none or more than
// SESSION_WAVES_MAX. write_session (gridwave.h) is this for one waveform.
void write_session_waves(plat::TextFile* out, std::span<const SessionWave> waves);
