#include "python/waveform_save.h"

#include "convert/gridwave/gridwave.h"
#include "convert/tagwave/tagwave.h"
#include "driver/errors.h"
#include "driver/paths.h"

namespace q57py {

namespace {

struct NamedForm {
  std::string_view suffix;
  SavedForm form;
};

constexpr NamedForm NAMED_FORMS[] = {
    {".wfm", SavedForm::waveform}, {".txt", SavedForm::table}, {".csv", SavedForm::csv},
    {".sr", SavedForm::session},   {".adf", SavedForm::tagged},
};

// The writer of each form but the waveform file itself, which is its text:
// the converter's process_file over the text as its input, with the option
// bits that choose the form.
void convert(const WaveformData& wave, plat::TextFile* out, SavedForm form) {
  plat::OwnedTextFile in = open_waveform_text(wave.text);
  FileJob job{in.get(), out, 0, "", 0};
  switch (form) {
    case SavedForm::tagged:
      tagwave_process_file(job);
      return;
    case SavedForm::csv:
      job.options = GRID_CSV;
      break;
    case SavedForm::session:
      job.options = GRID_SESSION;
      break;
    default:
      break;
  }
  gridwave_process_file(job);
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
  plat::OwnedTextFile out(plat::text_create(path));
  if (!out) fatal_file_error(E_OUTPUT_OPEN, path, plat::open_error(), plat::open_error_note());
  // A replacement that is refused already fails before the work.
  if (plat::text_failed(out.get())) fatal_file_error(E_OUTPUT_WRITE, path, plat::text_error(out.get()));
  if (form == SavedForm::waveform)
    plat::text_write(out.get(), wave.text);
  else
    convert(wave, out.get(), form);
  if (!plat::text_commit(out.get())) fatal_file_error(E_OUTPUT_WRITE, path, plat::text_error(out.get()));
}

}  // namespace q57py
