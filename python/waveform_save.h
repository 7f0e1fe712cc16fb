// A waveform written to a file by the form its name ends in, through the
// programs' own writers and the same whole-or-nothing output.
#pragma once
#include <optional>
#include <span>
#include <string_view>

#include "python/waveform_data.h"

namespace q57py {

enum class SavedForm { waveform, table, csv, session, tagged };

// The form of a file name's suffix, in any case: .wfm, .txt, .csv, .sr, .adf.
std::optional<SavedForm> form_of_name(std::string_view path);

// Writes wave to path in the form; every failure ends as a program's output
// fails (fatal_error), and the file of that name is then as it was.
void save_waveform(const WaveformData& wave, const char* path, SavedForm form);

// Writes one sigrok session with a channel for each waveform, in order, as
// gridwave -s does of several files; waveforms of other rates or lengths
// are refused, and nothing is written.
void save_session(std::span<const WaveformData* const> waves, const char* path);

}  // namespace q57py
