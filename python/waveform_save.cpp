#include "python/waveform_save.h"

#include <array>

#include "convert/gridwave/gridwave.h"
#include "convert/gridwave/sigrok_session.h"
#include "convert/tagwave/tagwave.h"
#include "driver/output_file.h"
#include "driver/paths.h"

namespace q57py {

namespace {

struct NamedForm {
  std::string_view suffix;
  SavedForm form;
};

constexpr NamedForm NAMED_FORMS[] = {
    {".wfm", SavedForm::waveform}, {".txt", SavedForm::table},  {".csv", SavedForm::csv},
    {".sr", SavedForm::session},   {".adf", SavedForm::tagged},
};

// gridwave's writer of a form: that of its letter in gridwave's table.
const GridFormat& grid_format(SavedForm form) {
  const char letter = form == SavedForm::csv ? 'c' : form == SavedForm::session ? 's' : '\0';
  for (const GridFormat& format : GRID_FORMATS)
    if (format.form.letter == letter) return format;
  return GRID_FORMATS[0];
}

// The writer of each form but the waveform file itself, which is its text:
// gridwave's writers with no option letters, and tagwave over the text as
// its input.
void convert(const WaveformData& wave, plat::TextFile* out, SavedForm form) {
  if (form == SavedForm::tagged) {
    plat::OwnedTextFile in = open_waveform_text(wave.text);
    tagwave_process_file(FileJob{in.get(), out, 0, "", 0});
    return;
  }
  const WaveRecord record = wave.record();
  grid_format(form).write(out, 0, wave.settings, record);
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
  for (const NamedForm& named : NAMED_FORMS)
    if (path.size() > named.suffix.size() &&
        equal_ignoring_case(path.substr(path.size() - named.suffix.size()), named.suffix))
      return named.form;
  return std::nullopt;
}

void save_waveform(const WaveformData& wave, const char* path, SavedForm form) {
  write_output(path, [&](plat::TextFile* out) {
    if (form == SavedForm::waveform)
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
