// A waveform file of arbitrary bytes read, then through each of the three
// converters on the fake platform, hook by hook as the driver calls them for
// one input and one output. A fatal error is an ordinary end for a file that is no
// waveform; a crash, a sanitizer's report, a file left open or an input that
// was written to is a fault.
#include <string>
#include <string_view>
#include <vector>

#include "convert/gridwave/gridwave.h"
#include "convert/plotwave/plotwave.h"
#include "convert/tagwave/tagwave.h"
#include "driver/tool.h"
#include "tests/fuzz/fuzz_target.h"
#include "tests/support/fake/fake.h"
#include "waveform/waveform.h"

namespace {

constexpr const char* INPUT_PATH = "in.wfm";
constexpr const char* OUTPUT_PATH = "out";

struct ConverterRun {
  const ToolDescriptor* tool;
  uint16_t options;
};

// Each converter in its plain form, in its second form, and with the options
// that change how the values are written.
constexpr ConverterRun RUNS[] = {
    {&GRIDWAVE_TOOL, 0},
    {&GRIDWAVE_TOOL, option_bit(GRIDWAVE_TOOL, 'l') | option_bit(GRIDWAVE_TOOL, 'e')},
    {&GRIDWAVE_TOOL, option_bit(GRIDWAVE_TOOL, 'c') | option_bit(GRIDWAVE_TOOL, 'h')},
    {&TAGWAVE_TOOL, 0},
    {&PLOTWAVE_TOOL, 0},
    {&PLOTWAVE_TOOL, option_bit(PLOTWAVE_TOOL, 'v') | option_bit(PLOTWAVE_TOOL, 'g')},
    {&PLOTWAVE_TOOL, option_bit(PLOTWAVE_TOOL, 's') | option_bit(PLOTWAVE_TOOL, 'x')},
};

// The reader's buffers, of their exact sizes and new for every run, so that
// a write past either is caught.
struct WaveBuffers {
  std::vector<char> preamble = std::vector<char>(PREAMBLE_SIZE);
  std::vector<int16_t> samples = std::vector<int16_t>(MAX_SAMPLES);
  WaveSettings settings{};
  WaveRecord record{preamble.data(), 0, 0, 0, samples.data(), 0};
};

// True when the input reads as a waveform. Every converter reads it first
// and ends where the reading ends, so one that does not read is converted
// by none.
bool reads_as_waveform() {
  WaveBuffers buffers;
  plat::TextFile* in = plat::text_open_read(INPUT_PATH);
  require(in != nullptr, "the fake opens the input");
  bool read = true;
  try {
    read_waveform(in, buffers.settings, buffers.record);
  } catch (const plat::ProcessEnd&) {
    read = false;  // fatal_error: not a waveform this suite reads
  }
  plat::text_close(in);
  return read;
}

void convert(const ConverterRun& run) {
  const ToolDescriptor& tool = *run.tool;
  plat::TextFile* in = plat::text_open_read(INPUT_PATH);
  plat::TextFile* out = plat::text_create(OUTPUT_PATH);
  require(in != nullptr && out != nullptr, "the fake opens the input and creates the output");
  try {
    if (tool.on_start) tool.on_start();
    if (tool.on_output_begin) tool.on_output_begin(out, run.options, "");
    tool.process_file({in, out, run.options, "", 0});
    if (tool.on_output_before_commit) tool.on_output_before_commit(out, run.options);
  } catch (const plat::ProcessEnd&) {
    // A fatal error is an ordinary end here too.
  }
  plat::text_close(in);
  plat::text_close(out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  fake::reset();
  fake::set_file(INPUT_PATH, bytes);
  if (!reads_as_waveform()) return 0;
  for (const ConverterRun& run : RUNS) {
    fake::reset();
    fake::set_file(INPUT_PATH, bytes);
    convert(run);
    require(fake::open_file_count() == 0, "every file the converter had open is closed");
    require(fake::file(INPUT_PATH) == bytes, "the input is unchanged");
  }
  return 0;
}
