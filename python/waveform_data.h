// One waveform held in memory for Python: its curve message as a waveform
// file holds it, decoded by the suite's reader, and its values as the
// converters compute them.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "link/link.h"
#include "platform/files.h"
#include "waveform/waveform.h"

namespace q57py {

// The text kept of a waveform file: as much as a curve message can hold,
// which is all that the reader and a store ever read of it.
constexpr std::size_t WAVEFORM_TEXT_MAX = MAX_REPLY;

struct WaveformData {
  std::string text;
  WaveSettings settings{};
  std::array<char, PREAMBLE_SIZE> preamble{};
  std::array<int16_t, MAX_SAMPLES> samples{};
  int16_t header_byte = 0;
  int16_t count = 0;
  int16_t trailer_byte = 0;
  int16_t channel = 0;

  // The record as the suite's code takes it, over this waveform's buffers.
  WaveRecord record() const;
};

// The rows of the curve as gridwave writes them: one per value (YT), or one
// per pair up to the end marker (XY), with the time of each.
struct CurveRows {
  int rows = 0;
  std::array<double, MAX_SAMPLES> times{};
  std::array<double, MAX_SAMPLES> y{};  // the volts of a YT curve
  std::array<double, MAX_SAMPLES> x{};  // XY only
};

// The waveform file at path; every fault ends as the converters' reading
// ends (fatal_error).
WaveformData read_waveform_file(const char* path);
// A curve message (a reply of the instrument).
WaveformData decode_waveform_text(const std::string& text);

// The text as a file to read, for the reader and the writers.
plat::OwnedTextFile open_waveform_text(const std::string& text);

void compute_rows(const WaveformData& wave, CurveRows& rows);

// The location the preamble names (CURV REF2: REF2), else the channel.
const char* source_name(const WaveformData& wave);

}  // namespace q57py
