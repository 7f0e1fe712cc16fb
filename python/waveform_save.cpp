#include "python/waveform_save.h"

#include <algorithm>
#include <array>

#include "convert/gridwave/gridwave.h"
#include "convert/gridwave/sigrok_session.h"
#include "convert/tagwave/tagwave.h"
#include "driver/output_file.h"
#include "driver/paths.h"
#include "transfer/pullwave/pullwave.h"

namespace q57py {

namespace {

// The waveform file is what pullwave writes; tagwave's text is the only
// form tagwave writes.
constexpr std::string_view WAVEFORM_SUFFIX = PULLWAVE_TOOL.default_extension;
constexpr std::string_view TAGGED_SUFFIX = TAGWAVE_TOOL.default_extension;

// The name ends in the suffix and is more than the suffix alone.
bool has_suffix(std::string_view path, std::string_view suffix) {
  return path.size() > suffix.size() && ends_with_ignoring_case(path, suffix);
}

// The writer of each form but the waveform file itself, which is its text:
// gridwave's writers with no option letters, and tagwave over the text as
// its input.
void convert(const WaveformData& wave, plat::TextFile* out, SavedForm form) {
  if (form.writer == SavedWriter::tagwave) {
    plat::OwnedTextFile in = open_waveform_text(wave.text);
    tagwave_process_file(FileJob{in.get(), out, 0, "", 0});
    return;
  }
  const WaveRecord record = wave.record();
  form.grid->write(out, 0, wave.settings, record);
}

// An output at path as the programs make one: whole once write has filled
// it, or not there; every failure ends as a program's output fails.
template <typename Write>
void write_output(const char* path, Write write) {
  plat::OwnedTextFile out = create_output(path);
  write(out.get());
  commit_output_file(out.get(), path);
}

}  // namespace

std::optional<SavedForm> form_of_name(std::string_view path) {
  if (has_suffix(path, WAVEFORM_SUFFIX)) return SavedForm{SavedWriter::waveform_text};
  for (const GridFormat& format : GRID_FORMATS)
    if (has_suffix(path, format.form.extension)) return SavedForm{SavedWriter::gridwave, &format};
  if (has_suffix(path, TAGGED_SUFFIX)) return SavedForm{SavedWriter::tagwave};
  return std::nullopt;
}

std::string saved_suffixes() {
  std::string text(WAVEFORM_SUFFIX);
  for (const GridFormat& format : GRID_FORMATS) (text += ", ") += format.form.extension;
  (text += ", ") += TAGGED_SUFFIX;
  return text;
}

void save_waveform(const WaveformData& wave, const char* path, SavedForm form) {
  write_output(path, [&](plat::TextFile* out) {
    if (form.writer == SavedWriter::waveform_text)
      plat::text_write(out, wave.text);
    else
      convert(wave, out, form);
  });
}

void save_session(std::span<const WaveformData* const> waves, const char* path) {
  // More waveforms than a session holds are refused by its writer, as
  // gridwave refuses them; one more is enough to be told so.
  const std::size_t count = std::min(waves.size(), SESSION_WAVES_MAX + 1);
  std::array<WaveRecord, SESSION_WAVES_MAX + 1> records{};
  std::array<SessionWave, SESSION_WAVES_MAX + 1> session{};
  for (std::size_t i = 0; i < count; ++i) {
    records[i] = waves[i]->record();
    session[i] = {&waves[i]->settings, &records[i], ""};
  }
  write_output(path, [&](plat::TextFile* out) { write_session_waves(out, std::span(session.data(), count)); });
}

}  // namespace q57py
