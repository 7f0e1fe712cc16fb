// gridwave's session form (-s, or an output named *.sr): the waveform as a
// sigrok session of format version 2, which PulseView and sigrok-cli open.
// A ZIP archive of "version", "metadata" (an INI text naming the sample rate
// and the channels) and each channel's volts as little-endian 32-bit floats.
// A session has no field for the time of the first sample: it starts at
// sample 1, and the table and the CSV keep the time axis.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

#include "waveform/waveform.h"

// The samples a second of a time base, when that is a whole number of hertz
// (50 ns to 0.2 s per division); none for a slower time base, whose rate a
// session would hold cut to whole hertz, or one without a table entry.
std::optional<uint64_t> session_sample_rate(int time_div);

// The channels' names: the source the preamble names (CH1, CH2, REF1 to
// REF4, else the channel the curve was taken on); an XY curve's two are
// these, X from channel 1 and Y from channel 2.
constexpr std::string_view SESSION_X_NAME = "X_CH1";
constexpr std::string_view SESSION_Y_NAME = "Y_CH2";

// write_session (gridwave.h) ends the program with E_SESSION_RATE before
// anything is written when the time base has no whole sample rate.
