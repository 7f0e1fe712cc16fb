#include "python/waveform_data.h"

#include "convert/curve_rows.h"
#include "convert/curve_values.h"
#include "driver/errors.h"
#include "driver/tool.h"

namespace q57py {

namespace {

void decode(plat::TextFile* in, WaveformData& wave) {
  WaveRecord record = wave.record();
  read_waveform(in, wave.settings, record);
  wave.header_byte = record.header_byte;
  wave.count = record.count;
  wave.trailer_byte = record.trailer_byte;
  wave.channel = record.channel;
}

}  // namespace

WaveRecord WaveformData::record() const {
  auto& self = const_cast<WaveformData&>(*this);
  return {self.preamble.data(), header_byte, count, trailer_byte, self.samples.data(), channel};
}

plat::OwnedTextFile open_waveform_text(const std::string& text) {
  plat::OwnedTextFile file(plat::text_open_string(text));
  if (!file) fatal_error(E_OUT_OF_MEMORY, "");
  return file;
}

WaveformData read_waveform_file(const char* path) {
  plat::OwnedTextFile in(plat::text_open_read(path));
  if (!in) fatal_file_error(E_INPUT_OPEN, path, plat::open_error());
  WaveformData wave;
  decode(in.get(), wave);
  plat::text_rewind(in.get());
  for (int c; wave.text.size() < WAVEFORM_TEXT_MAX && (c = plat::text_getc(in.get())) != plat::TEXT_EOF;)
    wave.text += static_cast<char>(c);
  return wave;
}

WaveformData decode_waveform_text(const std::string& text) {
  WaveformData wave;
  wave.text = text;
  decode(open_waveform_text(text).get(), wave);
  return wave;
}

void compute_rows(const WaveformData& wave, CurveRows& rows) {
  const WaveRecord record = wave.record();
  VoltsBuffer volts(curve_length(record));
  // As the CSV reads an XY curve: no end marker ever stands for a volt.
  CurveRowWalk walk(wave.settings, record, volts.data(), XyEnd::measurement);
  rows.rows = walk.rows();
  for (CurveRow row; walk.next(row);) {
    const auto i = static_cast<std::size_t>(row.number);
    rows.times[i] = row.time;
    rows.y[i] = row.y;
    rows.x[i] = row.x;
  }
}

const char* source_name(const WaveformData& wave) { return curve_source_name(wave.record()); }

}  // namespace q57py
