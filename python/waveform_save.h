// A waveform written to a file by the form its name ends in, through the
// programs' own writers and the same whole-or-nothing output.
#pragma once
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "python/waveform_data.h"

// gridwave's form and its writer.
struct GridFormat;

namespace q57py {

// What a file is saved with, by the suffix of its name: the waveform file's
// own text, a form of gridwave's (grid), or tagwave's tagged text.
enum class SavedWriter { waveform_text, gridwave, tagwave };
struct SavedForm {
  SavedWriter writer;
  const GridFormat* grid = nullptr;
};

// The form of a file name's suffix, in any case: the waveform file's, then
// gridwave's forms, then tagwave's.
std::optional<SavedForm> form_of_name(std::string_view path);

// Those suffixes in that order, a comma and a blank between two.
std::string saved_suffixes();

// Writes wave to path in the form; every failure ends as a program's output
// fails (fatal_error), and the file of that name is then as it was.
void save_waveform(const WaveformData& wave, const char* path, SavedForm form);

// Writes one sigrok session with a channel for each waveform, in order, as
// gridwave -s does of several files; waveforms of other rates or lengths
// are refused, and nothing is written.
void save_session(std::span<const WaveformData* const> waves, const char* path);

}  // namespace q57py
